// The designs that the tank model describes. Each limit keeps an equation that the parameter enters
// within what it means: outside them the equations have no solution, or one that no tank has. A
// tank is held only to the limits of the parameters that its equations read.
#pragma once

#include <optional>
#include <string_view>

#include "model/functions/hydrogen/data.h"
#include "model/variable_table.h"

namespace tarnwick::model {

enum class Comparison { kAbove, kAtLeast, kAtMost, kBelow };

struct ComparisonTexts {
  const char* words;
  const char* modelica;
};

inline constexpr ComparisonTexts kComparisonTexts[] = {
    {"above", ">"}, {"at least", ">="}, {"at most", "<="}, {"below", "<"}};

// NaN admits nothing.
constexpr bool admits(Comparison comparison, double value, double bound) {
  switch (comparison) {
    case Comparison::kAbove:
      return value > bound;
    case Comparison::kAtLeast:
      return value >= bound;
    case Comparison::kAtMost:
      return value <= bound;
    case Comparison::kBelow:
      return value < bound;
  }
  return false;
}

// Whether the variable's numbers are printed without a unit.
constexpr bool is_ratio(const Variable& variable) {
  return std::string_view(variable.unit) == "1" || *variable.unit == '\0';
}

// What a parameter is compared with: a number, or another parameter of the same tank.
struct Bound {
  constexpr Bound(double number, const char* number_meaning = "")
      : value(number), meaning(number_meaning) {}
  constexpr explicit Bound(VariableRef parameter) : other(parameter) {}

  double value = 0;
  const char* meaning = "";  // What the number is, where that is not plain.
  std::optional<VariableRef> other;
};

struct Limit {
  VariableRef parameter;
  Comparison comparison;
  Bound bound;
};

// The property functions take no pressure below 7902.54 Pa, and the pressure of the filling state,
// computed back from its density and saturation temperature, comes out a relative 1.3e-9 lower.
inline constexpr double kLowestFillingPressure = 7902.541;  // Pa

// The fit of the air's thermal diffusivity, 1.679e-10 T^2 + 3.541e-08 T - 3.119e-06 m2/s, has its
// larger root at 66.876086141872412 K, and evaluates to 0 at this double, the nearest; that of its
// kinematic viscosity lies lower, at 60.6 K. Below them the Rayleigh number of the natural
// convection is negative or meaningless.
inline constexpr double kLowestAmbientTemperature = 66.87608614187242;  // K

using enum Comparison;

// Tank by tank, the first limit that a design misses is the one reported.
inline constexpr Limit kLimits[] = {
    // The inner radius, at least 0, gives the volume: pi r^2 L + 4/3 pi r^3 = V_inner.
    {"V", kAbove, 0},
    {"massHyd", kAbove, 0},
    {"length", kAtLeast, 0},
    {"radius", kAbove, 0},

    // Saturated liquid and vapour at p_filling, which fill V_i and 1 - V_i of the volume. The
    // dormancy ends as the pressure has risen to p_max, and a hold beyond it boils off hydrogen.
    {"p_filling", kAtLeast, kLowestFillingPressure},
    {"p_filling",
     kBelow,
     {hydrogen::kEosCriticalPressure, "the critical pressure of the equation of state"}},
    {"V_i", kAtLeast, 0},
    {"V_i", kAtMost, 1},
    {"p_max", kAtLeast, Bound(VariableRef("p_filling"))},
    {"t_hold", kAtLeast, 0},
    {"accessoriesPerVolume", kAtLeast, 0},

    // Heat flows from the air, over radiation and natural convection, through the layers into
    // the hydrogen: Q_flow = (T_surf - T) / (R1 + R2 + R3), and the dormancy divides by T_surf - T.
    {"T_ambient",
     kAbove,
     {kLowestAmbientTemperature, "where the fitted thermal diffusivity of the air turns positive"}},
    {"T", kAbove, 0},
    {"T", kBelow, Bound(VariableRef("T_ambient"))},
    {"Pr", kAbove, 0},
    {"emissivity", kAtLeast, 0},
    {"emissivity", kAtMost, 1},

    // The pressure wall is 0.86 p_max r_inner sf / sigma_yield thick on a cylinder, and half of
    // p_max r_inner sf / sigma_yield on a sphere. A layer of thickness t and conductivity lambda
    // has the resistance t / (lambda A) and the mass rho V.
    {"sf", kAbove, 0},
    {"layer1.material.sigma_yield", kAbove, 0},
    {"thickness_ins", kAtLeast, 0},
    {"thickness_ext", kAtLeast, 0},
    {"layer1.material.rho", kAtLeast, 0},
    {"layer2.material.rho", kAtLeast, 0},
    {"layer3.material.rho", kAtLeast, 0},
    {"layer1.material.lambda", kAbove, 0},
    {"layer2.material.lambda", kAbove, 0},
    {"layer3.material.lambda", kAbove, 0},

    // The dormancy table's pressures and densities must rise, and its unit dormancies be positive.
    {"tableScaleRow", kAbove, 0},
    {"tableScaleColumn", kAbove, 0},
    {"tableScaleData", kAbove, 0},
};

class Tank;

// Fails an assertion that names the tank, the parameter, its value and the limit, unless the
// tank's parameters are within all their limits.
void assert_within_limits(const Tank& tank);

// Fails an assertion that names the tank, T and T_ambient unless the wall takes up more than a
// rounding of T of the difference T_ambient - T. The surface temperature lies between the two; with
// T within an ulp of T_ambient, or a wall too thin to take up an ulp, it rounds to T or to its
// neighbour, so that the heat leak (T_surf - T) / R has no significant digit, and the dormancy,
// which divides by T_surf - T, is not finite wherever the surface rounds to T.
void assert_heat_leak_is_resolved(const Tank& tank);

// Fails an assertion that names the first result of the tank that is not finite.
void assert_results_are_finite(const Tank& tank);

}  // namespace tarnwick::model

// Measures, by filling pressure, how far the saturated states that the unit takes from its splines
// lie from the saturation line of the equation of state itself, and what that does to the unit:
//
//   build/tools/saturation_accuracy [PRESSURE_IN_PA ...]
//
// At a pressure it takes the relative errors of the saturation temperature, the saturated densities
// and the latent heat, and then sizes the four tanks of the default design at that filling
// pressure, with the maximum pressure raised to it where the default lies below, at each vapour
// fraction V_i of kVapourFractions, from 0 to 0.999, twice: once as the unit does, and once with
// splines that give the exact saturated states there. Every error is relative to the exact value,
// |found - exact| / |exact|. It counts the computed reals that then err by more than 1e-6, and
// takes the largest error among the outputs and the V_i of the design where it is largest. Without
// arguments it prints the largest of each over bands of pressure, sampled evenly in its logarithm;
// with them, each pressure given.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/Tarnwick.h"
#include "model/functions/globals.h"
#include "model/functions/hydrogen/helmholtz_relations.h"
#include "model/functions/hydrogen/properties.h"
#include "model/functions/hydrogen/saturation.h"
#include "model/variable_table.h"
#include "tools/linked_unit.h"
#include "tools/number_arguments.h"
#include "tools/saturation_line.h"

namespace tarnwick::hydrogen {
namespace {

// The bounds of the bands, from the lowest filling pressure that the unit accepts to just below
// the critical pressure of the equation of state. Pa.
constexpr double kBandBounds[] = {7902.541, 8.7e5,  9.5e5,  1e6,    1.1e6,
                                  1.2e6,    1.25e6, 1.27e6, 1.28e6, 1.2837e6};
constexpr int kSamplesPerBand = 100;

// A state of the gas. The saturated states that a record carries do not depend on its enthalpy.
constexpr double kGasEnthalpy = 3861774.6119896322;  // J/kg

// A computed value has moved when it errs by more than this.
constexpr double kMoved = 1e-6;

// Designs from liquid-full to nearly full of vapour. Full of vapour, a tank holds no available
// hydrogen, and against an exact 0 what rounding leaves has no relative error. The tanks of a
// given hydrogen mass leave their residual vapour in the tank, so nearly full of vapour they need
// a volume without bound, and do not size near the critical pressure: above this V_i they keep
// their default.
constexpr double kVapourFractions[] = {0, 0.05, 0.25, 0.5, 0.75, 0.95, 0.99, 0.995, 0.999};
constexpr double kLargestVapourFractionOfAGivenMass = 0.99;
constexpr double kDefaultVapourFraction = 0.05;

double relative_error(double found, double exact) { return std::abs(found / exact - 1); }

// The same, but 0 where the two are equal, zeros and infinities included.
double error_of(double found, double exact) {
  return found == exact ? 0 : std::abs(found - exact) / std::abs(exact);
}

double latent_heat(const Site& site) { return enthalpy(site.vap) - enthalpy(site.liq); }

struct SplineErrors {
  double T, d_liq, d_vap, latent_heat;
};

SplineErrors spline_errors(double p, const Site& exact) {
  const HydrogenMbwrProperties found = props_phX(kHydrogen, p, kGasEnthalpy);
  return {.T = relative_error(saturation_temperature(kSaturationSplines, p), exact.liq.T),
          .d_liq = relative_error(found.d_liq, exact.liq.d),
          .d_vap = relative_error(found.d_vap, exact.vap.d),
          .latent_heat = relative_error(found.h_vap - found.h_liq, latent_heat(exact))};
}

// Splines that hold the exact saturated states of one pressure wherever they are looked up: the
// unit reads the saturation line only at its filling pressure. The knots stay; every control point
// is the same, so the curves are constant.
class ExactSplines {
 public:
  explicit ExactSplines(const Site& exact) : splines_(kSaturationSplines) {
    hold(kLiquidDensityOfT, square(exact.liq.delta - 1));
    hold(kVapourDensityOfT, std::log(exact.vap.delta));
    hold(kPressureOfT, std::log(exact.p));
    hold(kTemperatureOfLogP, exact.liq.T / kCriticalTemperature);
  }
  ExactSplines(const ExactSplines&) = delete;
  ExactSplines& operator=(const ExactSplines&) = delete;

  const SaturationSplines& splines() const { return splines_; }

 private:
  void hold(SaturationCurve curve, double value) {
    std::vector<double>& points = points_[curve];
    points.assign(splines_[curve].control_points.size(), value);
    splines_[curve].control_points = points;
  }

  SaturationSplines splines_;
  std::array<std::vector<double>, kSaturationCurveCount> points_;
};

// The computed reals of the description, in its order, and whether each is an output.
struct Computed {
  std::vector<fmi2ValueReference> references;
  std::vector<bool> is_output;
};

Computed computed_reals() {
  Computed computed;
  model::for_each_variable([&](const model::Variable& variable, model::TankId tank) {
    const model::Kind kind = variable.kind(tank);
    if (variable.type.base != RTE_REAL) return;
    if (kind != model::Kind::kDependent && kind != model::Kind::kAlgebraic) return;
    computed.references.push_back(variable.value_reference(tank));
    computed.is_output.push_back(variable.attributes.is_result && kind == model::Kind::kAlgebraic);
  });
  return computed;
}

// The unit, linked in, sizes the four tanks filled at p with vapour fraction V_i from the given
// splines. Nothing when it cannot.
std::optional<std::vector<double>> sized_design(double p, double V_i,
                                                const SaturationSplines& splines,
                                                const Computed& computed) {
  const LinkedInstance instance("accuracy");
  globals_of(&static_cast<fmi2_me_t*>(instance.component())->rte).h2_spline_tables = &splines;

  std::vector<fmi2ValueReference> given;
  std::vector<double> values;
  model::for_each_variable([&](const model::Variable& variable, model::TankId tank) {
    const std::string_view name = variable.name;
    if (name == "V_i" && (V_i <= kLargestVapourFractionOfAGivenMass || !model::kMassGiven[tank])) {
      given.push_back(variable.value_reference(tank));
      values.push_back(V_i);
    }
    if (name != "p_filling" && name != "p_max") return;
    given.push_back(variable.value_reference(tank));
    values.push_back(name == "p_filling" ? p : std::max(p, variable.start.of[tank]));
  });
  std::vector<double> results(computed.references.size());
  if (!instance.size(given, values, computed.references, results)) return std::nullopt;
  return results;
}

struct UnitChange {
  int moved = 0;              // Computed reals.
  double largest_output = 0;  // Relative.
  double V_i = 0;             // Of the design whose output errs most.
  double default_output = 0;  // The largest error of an output of the default design.

  void include(const UnitChange& other) {
    moved = std::max(moved, other.moved);
    default_output = std::max(default_output, other.default_output);
    if (other.largest_output > largest_output) {
      largest_output = other.largest_output;
      V_i = other.V_i;
    }
  }
};

struct Measurement {
  SplineErrors errors;
  UnitChange change;

  // The larger of each figure.
  void include(const Measurement& other) {
    errors = {.T = std::max(errors.T, other.errors.T),
              .d_liq = std::max(errors.d_liq, other.errors.d_liq),
              .d_vap = std::max(errors.d_vap, other.errors.d_vap),
              .latent_heat = std::max(errors.latent_heat, other.errors.latent_heat)};
    change.include(other.change);
  }
};

UnitChange unit_change(double p, double V_i, const ExactSplines& exact, const Computed& computed) {
  const auto found = sized_design(p, V_i, kSaturationSplines, computed);
  const auto reference = sized_design(p, V_i, exact.splines(), computed);
  if (!found || !reference) {
    throw std::runtime_error("the design cannot be sized at " + std::to_string(p) + " Pa and V_i " +
                             std::to_string(V_i));
  }
  UnitChange change{.V_i = V_i};
  for (std::size_t i = 0; i < found->size(); ++i) {
    const double error = error_of((*found)[i], (*reference)[i]);
    if (error > kMoved) ++change.moved;
    if (computed.is_output[i]) change.largest_output = std::max(change.largest_output, error);
  }
  if (V_i == kDefaultVapourFraction) change.default_output = change.largest_output;
  return change;
}

UnitChange unit_change(double p, const Site& exact, const Computed& computed) {
  const ExactSplines exact_splines(exact);
  UnitChange change;
  for (const double V_i : kVapourFractions) {
    change.include(unit_change(p, V_i, exact_splines, computed));
  }
  return change;
}

Measurement measure(double p, const Computed& computed) {
  const Site exact = equilibrium_at_pressure(p);
  return {spline_errors(p, exact), unit_change(p, exact, computed)};
}

// A relative figure rounded up to two digits, so that it bounds what was measured.
std::string rounded_up(double value) {
  std::array<char, 16> text{};
  if (value == 0) return "0";
  const int exponent = static_cast<int>(std::floor(std::log10(value)));
  const double tenths = std::ceil(value / std::pow(10.0, exponent - 1));
  std::snprintf(text.data(), text.size(), "%.1fe%d", tenths / 10, exponent);
  return text.data();
}

// Pressures in MPa, then the measured figures.
std::string row(const std::string& pressures, const Measurement& m) {
  std::array<char, 128> text{};
  std::snprintf(text.data(), text.size(), "%-20s %8s %8s %8s %8s %6d %8s %8s %6g",
                pressures.c_str(), rounded_up(m.errors.T).c_str(),
                rounded_up(m.errors.d_liq).c_str(), rounded_up(m.errors.d_vap).c_str(),
                rounded_up(m.errors.latent_heat).c_str(), m.change.moved,
                rounded_up(m.change.default_output).c_str(),
                rounded_up(m.change.largest_output).c_str(), m.change.V_i);
  return text.data();
}

std::string megapascals(double p) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.7g", p / 1e6);
  return text.data();
}

void print_header(const Computed& computed) {
  std::cout
      << "Errors, relative to the exact values, of the saturated states that the splines give,"
         " and their effect on\nthe unit over designs of V_i from 0 to 0.999: moved counts the "
         "unit's "
      << computed.references.size() << " computed reals that err by more than " << kMoved
      << ",\ndefault is the largest error of an output of the default design, of V_i "
      << kDefaultVapourFraction
      << ", outputs that over all designs,\nand V_i that of the design where it is largest. "
         "Figures "
         "are rounded up.\n\n";
  std::array<char, 128> heading{};
  std::snprintf(heading.data(), heading.size(), "%-20s %8s %8s %8s %8s %6s %8s %8s %6s", "p [MPa]",
                "T_sat", "d_liq", "d_vap", "latent", "moved", "default", "outputs", "V_i");
  std::cout << heading.data() << '\n';
}

void print_bands(const Computed& computed) {
  print_header(computed);
  for (std::size_t band = 0; band + 1 < std::size(kBandBounds); ++band) {
    const double from = kBandBounds[band];
    const double to = kBandBounds[band + 1];
    Measurement largest = measure(from, computed);
    for (int i = 1; i <= kSamplesPerBand; ++i) {
      largest.include(measure(from * std::pow(to / from, 1.0 * i / kSamplesPerBand), computed));
    }
    std::cout << row(megapascals(from) + " to " + megapascals(to), largest) << '\n';
  }
}

void print_pressures(const std::vector<double>& pressures, const Computed& computed) {
  print_header(computed);
  for (const double p : pressures) std::cout << row(megapascals(p), measure(p, computed)) << '\n';
}

}  // namespace
}  // namespace tarnwick::hydrogen

int main(int argc, char** argv) try {
  using namespace tarnwick::hydrogen;
  const Computed computed = computed_reals();
  if (argc < 2) {
    print_bands(computed);
  } else {
    print_pressures(tarnwick::number_arguments(argc, argv, "a pressure in Pa"), computed);
  }
  return std::cout.flush() ? 0 : 1;
} catch (const std::exception& error) {
  std::cerr << "saturation_accuracy: " << error.what() << '\n';
  return 1;
}

// Measures how far the dormancy that the unit interpolates in its workbook lies from the exact
// dormancy of the hydrogen, over the vapour fraction at filling:
//
//   build/tools/dormancy_accuracy [V_I ...]
//
// A closed tank keeps its mean density rho while the heat leak Q raises its pressure from p_filling
// to p_max, so its exact dormancy is V (E(p_max, rho) - E(p_filling, rho)) / Q, with E = rho u the
// internal energy per volume. Here E comes from the equation of state itself, with the exact phase
// equilibrium at each pressure and, where the hydrogen is of one phase at p_max, the temperature at
// which that density has that pressure; rho is that of the exact saturated states at the filling.
// The unit's dormancy divides 3600 (ud_max - ud_filling), read from its table, by the same heat
// leak, so the two dormancies are in the ratio of the two energy differences.
//
// It sizes the default design with V_i of tank_vl set, with either workbook. Without arguments it
// prints the largest relative error, (unit - exact) / exact, over bands of V_i sampled in steps of
// 0.001; with them, the dormancies at each V_i given.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/Tarnwick.h"
#include "model/functions/hydrogen/data.h"
#include "model/functions/hydrogen/equation_of_state.h"
#include "model/functions/hydrogen/helmholtz_relations.h"
#include "model/variable_table.h"
#include "tools/linked_unit.h"
#include "tools/number_arguments.h"
#include "tools/saturation_line.h"

namespace tarnwick::hydrogen {
namespace {

constexpr double kJoulesPerWattHour = 3600;
constexpr double kBandBounds[] = {0, 0.01, 0.05, 0.2, 0.5, 0.8, 0.95, 0.99, 1};
constexpr int kStepsPerUnit = 1000;

// At constant density the pressure is almost linear in the temperature.
constexpr int kMaxNewtonSteps = 50;
constexpr double kLastNewtonStep = 1e-10;  // K

// The internal energy per volume of hydrogen of mean density rho at pressure p. J/m3.
double energy_per_volume(double p, double rho) {
  const Site site = equilibrium_at_pressure(p);
  if (site.vap.d < rho && rho < site.liq.d) {
    const double x = (1 / rho - 1 / site.liq.d) / (1 / site.vap.d - 1 / site.liq.d);
    return rho * mix(internal_energy(site.liq), internal_energy(site.vap), x);
  }
  double T = site.liq.T;
  for (int step = 0; step < kMaxNewtonSteps; ++step) {
    const HelmholtzDerivatives f = unclamped_helmholtz(kMbwrCoefficients, rho, T);
    const double dT = (p - pressure(f)) / dp_dT(f);
    T += dT;
    if (std::abs(dT) < kLastNewtonStep) {
      return rho * internal_energy(unclamped_helmholtz(kMbwrCoefficients, rho, T));
    }
  }
  throw std::runtime_error("no state of " + std::to_string(rho) + " kg/m3 at " + std::to_string(p) +
                           " Pa");
}

struct Dormancies {
  double unit, exact;

  double relative_error() const { return unit / exact - 1; }
};

// The default design, tank_vl filled with vapour fraction V_i, as the unit sizes it and as the
// hydrogen's energy has it.
Dormancies dormancies(double V_i, bool dense_table) {
  const LinkedInstance instance("dormancy");
  const auto reference = [](model::VariableRef variable) {
    return variable->value_reference(model::kTankVl);
  };
  using model::VariableRef;
  const fmi2ValueReference given[] = {reference(VariableRef("V_i"))};
  const fmi2ValueReference table[] = {reference(VariableRef("useRange40to75"))};
  const fmi2ValueReference results[] = {
      reference(VariableRef("t_dormancy")), reference(VariableRef("ud_filling")),
      reference(VariableRef("ud_max")), reference(VariableRef("p_filling")),
      reference(VariableRef("p_max"))};
  const fmi2Boolean dense = dense_table ? fmi2True : fmi2False;
  std::array<double, std::size(results)> values{};
  const bool sized = fmi2SetBoolean(instance.component(), table, 1, &dense) == fmi2OK &&
                     instance.size(given, std::span(&V_i, 1), results, values);
  if (!sized) throw std::runtime_error("the design cannot be sized at V_i " + std::to_string(V_i));

  const auto [t_dormancy, ud_filling, ud_max, p_filling, p_max] = values;
  const Site filling = equilibrium_at_pressure(p_filling);
  const double rho = V_i * filling.vap.d + (1 - V_i) * filling.liq.d;
  const double energy = energy_per_volume(p_max, rho) - energy_per_volume(p_filling, rho);
  return {.unit = t_dormancy,
          .exact = t_dormancy * energy / (kJoulesPerWattHour * (ud_max - ud_filling))};
}

std::string percent(double relative) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%+.3g %%", 100 * relative);
  return text.data();
}

// The error of largest magnitude in each band, for either table.
void print_bands() {
  std::cout << "Largest relative error of the dormancy of the default design, (unit - exact) / "
               "exact, over V_i in steps of 1/"
            << kStepsPerUnit << ":\n\n";
  std::array<char, 128> line{};
  std::snprintf(line.data(), line.size(), "%-14s %12s %12s", "V_i", "40 to 75", "5 to 70");
  std::cout << line.data() << '\n';
  for (std::size_t band = 0; band + 1 < std::size(kBandBounds); ++band) {
    const int first = static_cast<int>(std::lround(kBandBounds[band] * kStepsPerUnit));
    const int last = static_cast<int>(std::lround(kBandBounds[band + 1] * kStepsPerUnit));
    std::array<double, 2> largest{};
    for (int i = first; i <= last; ++i) {
      for (const bool dense : {true, false}) {
        const double error = dormancies(1.0 * i / kStepsPerUnit, dense).relative_error();
        double& kept = largest[dense ? 0 : 1];
        if (std::abs(error) > std::abs(kept)) kept = error;
      }
    }
    std::snprintf(line.data(), line.size(), "%-14s %12s %12s",
                  (std::to_string(kBandBounds[band]).substr(0, 4) + " to " +
                   std::to_string(kBandBounds[band + 1]).substr(0, 4))
                      .c_str(),
                  percent(largest[0]).c_str(), percent(largest[1]).c_str());
    std::cout << line.data() << '\n';
  }
}

void print_fractions(const std::vector<double>& fractions) {
  std::array<char, 160> line{};
  std::snprintf(line.data(), line.size(), "%-8s %-9s %12s %12s %9s", "V_i", "table", "unit [s]",
                "exact [s]", "error");
  std::cout << line.data() << '\n';
  for (const double V_i : fractions) {
    for (const bool dense : {true, false}) {
      const Dormancies d = dormancies(V_i, dense);
      std::snprintf(line.data(), line.size(), "%-8g %-9s %12.6g %12.6g %9s", V_i,
                    dense ? "40 to 75" : "5 to 70", d.unit, d.exact,
                    percent(d.relative_error()).c_str());
      std::cout << line.data() << '\n';
    }
  }
}

}  // namespace
}  // namespace tarnwick::hydrogen

int main(int argc, char** argv) try {
  using namespace tarnwick::hydrogen;
  if (argc < 2) {
    print_bands();
  } else {
    print_fractions(tarnwick::number_arguments(argc, argv, "a vapour fraction"));
  }
  return std::cout.flush() ? 0 : 1;
} catch (const std::exception& error) {
  std::cerr << "dormancy_accuracy: " << error.what() << '\n';
  return 1;
}

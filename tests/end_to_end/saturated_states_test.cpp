// Holds the hydrogen that the built archive fills its tanks with to the equation of state itself,
// evaluated here without the unit's code, within the accuracy that the README gives by pressure.
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "host/readable_log.h"
#include "tests/end_to_end/parahydrogen.h"
#include "tests/end_to_end/reference_tank.h"

namespace tarnwick::test {
namespace {

constexpr std::array<const char*, 4> kTanks = {"tank_vl", "tank_vr", "tank_ml", "tank_mr"};

// The README's accuracy table: the largest relative errors of the saturated states by band of
// filling pressure, and the largest relative change they make to a result. The saturation
// temperature and the liquid density err less than the vapour density.
struct Band {
  double up_to;  // Pa
  double vapour_density;
  double latent_heat;
  double results;
};
constexpr Band kBands[] = {
    {0.87e6, 1.7e-8, 3.2e-9, 5.4e-9}, {0.95e6, 1.2e-7, 7.4e-8, 1.3e-7},
    {1e6, 6.4e-7, 4.5e-7, 7.7e-7},    {1.1e6, 2.0e-5, 2.1e-5, 3.5e-5},
    {1.2e6, 1.1e-4, 2.3e-4, 4.5e-4},  {1.25e6, 7.9e-4, 2.7e-3, 5.3e-3},
    {1.27e6, 1.2e-2, 5.3e-2, 9.2e-2}, {1.28e6, 4.7e-2, 0.45, 0.52},
    {1.2837e6, 9.9e-2, 7.1, 16},
};

const Band& band_of(double p) {
  return *std::ranges::find_if(kBands, [&](const Band& band) { return p <= band.up_to; });
}

// This evaluation and the unit's differ in the last digits of the coefficients, which the unit
// holds converted to its reduced form, and in the order of their sums. Against the exact equilibria
// of the unit's own equation of state, its saturated states differ by at most 2.3e-11 up to
// 1.28 MPa, and 2.6e-9 at 1.2837 MPa, where the band's figures are far larger.
constexpr double kCoefficientRounding = 1e-10;

// Filling pressures at the ends and in the middle of each band, from the lowest that the unit
// takes, and the default maximum pressure, to the critical pressure of the equation of state.
constexpr double kPressures[] = {
    7902.541, 20e3,   101325, 163500, 404000, 0.87e6, 0.91e6, 0.95e6,  0.975e6, 1e6,     1.05e6,
    1.1e6,    1.15e6, 1.2e6,  1.22e6, 1.25e6, 1.26e6, 1.27e6, 1.275e6, 1.28e6,  1.282e6, 1.2837e6,
};

double relative_error(double found, double exact) {
  return found == exact ? 0 : std::abs(found / exact - 1);
}

class SaturatedStates : public testing::Test {
 protected:
  // Fills every tank at p, with the maximum pressure raised to it where the default lies below.
  void fill_at(double p, double V_i) {
    ASSERT_EQ(instance.reset(), fmi2OK);
    for (const std::string tank : kTanks) {
      ASSERT_EQ(instance.set(tank + ".p_filling", p), fmi2OK);
      ASSERT_EQ(instance.set(tank + ".p_max", std::max(p, kDefaultMaximumPressure)), fmi2OK);
      ASSERT_EQ(instance.set(tank + ".V_i", V_i), fmi2OK);
    }
    ASSERT_EQ(instance.initialize(), fmi2OK)
        << testing::PrintToString(host::problems_in(instance.log(), unit.description()));
  }

  void expect_relative(const std::string& name, double exact, double tolerance) {
    EXPECT_LE(relative_error(instance.get(name), exact), tolerance)
        << name << " = " << instance.get(name) << ", exact " << exact;
  }

  static constexpr double kDefaultMaximumPressure = 404000;  // Pa

  host::Unit unit{TARNWICK_ARCHIVE};
  host::Instance instance{unit};
};

TEST_F(SaturatedStates, AreThoseOfThePhaseEquilibriumWithinTheirStatedAccuracy) {
  for (const double p : kPressures) {
    SCOPED_TRACE(testing::Message() << "p_filling = " << p << " Pa");
    const SaturatedHydrogen exact = saturated_hydrogen(p);
    const Band& band = band_of(p);
    const double density_tolerance = band.vapour_density + kCoefficientRounding;
    fill_at(p, 0.05);
    expect_relative("tank_vl.T_sat", exact.T, density_tolerance);
    expect_relative("tank_vl.d_liq_start", exact.d_liq, density_tolerance);
    expect_relative("tank_vl.d_vap_start", exact.d_vap, density_tolerance);
    expect_relative("tank_vl.h_fg", exact.latent_heat, band.latent_heat + kCoefficientRounding);
  }
}

// A tank of vapour volume fraction V_i holds V_i d_vap + (1 - V_i) d_liq, of quality
// V_i d_vap / that. Fed with the exact saturated states instead of the unit's, the sizing of the
// default design moves each result by no more than the table says, relative to the result from the
// exact states.
TEST_F(SaturatedStates, FillTheTanksAsTheExactStatesWould) {
  constexpr double kDefaultVapourFraction = 0.05;
  constexpr double kReferenceTolerance = 1e-7;  // Of the reference's bisections.
  for (const double p : kPressures) {
    const SaturatedHydrogen exact = saturated_hydrogen(p);
    const Band& band = band_of(p);
    for (const double V_i : {0.0, kDefaultVapourFraction, 0.6}) {
      SCOPED_TRACE(testing::Message() << "p_filling = " << p << " Pa, V_i = " << V_i);
      fill_at(p, V_i);
      const double density = V_i * exact.d_vap + (1 - V_i) * exact.d_liq;
      const double density_tolerance = band.vapour_density + kCoefficientRounding;
      for (const std::string tank : kTanks) {
        expect_relative(tank + ".rho_computed", density, density_tolerance);
        if (V_i > 0) {
          expect_relative(tank + ".x_start", V_i * exact.d_vap / density, 2 * density_tolerance);
        }
        if (V_i != kDefaultVapourFraction) continue;
        const auto of_tank = [&](const std::string& name) {
          return instance.get(std::string(tank).append(".").append(name));
        };
        const auto given = [&](const std::string& name) {
          if (name == "rho_computed") return density;
          if (name == "d_vap_start") return exact.d_vap;
          if (name == "h_fg") return exact.latent_heat;
          return of_tank(name);
        };
        for (const auto& [name, expected] : reference_results(tank, given)) {
          const double found = of_tank(name);
          EXPECT_LE(relative_error(found, expected), band.results + kReferenceTolerance)
              << tank << '.' << name << " = " << found << ", from the exact states " << expected;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tarnwick::test

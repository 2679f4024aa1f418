/*
 * Tests the hydrogen equation of state without trusting a single derivative formula: each is
 * compared with a numerical difference of the quantity it derives from. The Helmholtz function and
 * its derivatives come first, then the pressures, enthalpies and heat capacities computed from
 * them, then fixed values and limits. The later tests cover the critical point implied by the
 * equation itself, the clamping of inputs and the behaviour at zero density or an unstable state.
 */
#include "model/functions/hydrogen/equation_of_state.h"

#include <cmath>

#include "model/functions/hydrogen/helmholtz_relations.h"
#include "tests/model/functions/function_fixture.h"

namespace tarnwick::test {
namespace {

using namespace hydrogen;

using EquationOfState = ModelFunction;

// Density and temperature are clamped inside the call, so differences are taken well within the
// limits.
HelmholtzDerivatives at(double d, double T) { return aMBWR_dT(kMbwrCoefficients, d, T); }

// A central difference of the fourth order.
template <class Function>
double derivative(const Function& f, double x) {
  // The step is relative, so `x` must not be zero. The error is h^4 / 30 times the fifth
  // derivative, so polynomials up to degree four are differentiated exactly but for rounding.
  const double h = 1e-3 * x;
  return (8 * (f(x + h) - f(x - h)) - (f(x + 2 * h) - f(x - 2 * h))) / (12 * h);
}

constexpr struct {
  double d, T;
} kStates[] = {{0.08, 293}, {1.3, 21}, {30, 40}, {71, 20}, {95, 120}};

TEST_F(EquationOfState, HelmholtzDerivativesMatchDifferences) {
  for (const auto& state : kStates) {
    SCOPED_TRACE(state.d);
    const HelmholtzDerivatives f = at(state.d, state.T);
    using Member = double HelmholtzDerivatives::*;
    // Varies the density at fixed temperature and differentiates the chosen member.
    const auto by_delta = [&](Member m) {
      return derivative([&](double delta) { return at(delta * kCriticalDensity, f.T).*m; },
                        f.delta);
    };
    // Since tau = Tc / T, a step in tau at fixed density is made by passing Tc / tau as the
    // temperature.
    const auto by_tau = [&](Member m) {
      return derivative([&](double tau) { return at(f.d, kCriticalTemperature / tau).*m; }, f.tau);
    };
    // The ideal part alone contributes 1 / delta, so the error is measured against that. In a
    // liquid the residual part has the opposite sign, and the sum can be too small for a relative
    // tolerance.
    EXPECT_NEAR(f.fdelta, by_delta(&HelmholtzDerivatives::f), 1e-8 / f.delta);
    EXPECT_THAT(f.fdeltadelta, Near(by_delta(&HelmholtzDerivatives::fdelta), 1e-7));
    EXPECT_THAT(f.ftau, Near(by_tau(&HelmholtzDerivatives::f), 1e-9));
    EXPECT_THAT(f.ftautau, Near(by_tau(&HelmholtzDerivatives::ftau), 1e-7));
    EXPECT_THAT(f.fdeltatau, Near(by_tau(&HelmholtzDerivatives::fdelta), 1e-7));
  }
}

TEST_F(EquationOfState, PropertiesObeyTheThermodynamicIdentities) {
  for (const auto& state : kStates) {
    SCOPED_TRACE(state.d);
    const HelmholtzDerivatives f = at(state.d, state.T);
    // Derivative of a property with respect to density at constant temperature; `by_T` does the
    // opposite.
    const auto by_d = [&](auto property) {
      return derivative([&](double d) { return property(at(d, f.T)); }, f.d);
    };
    const auto by_T = [&](auto property) {
      return derivative([&](double T) { return property(at(f.d, T)); }, f.T);
    };
    const NewtonDerivatives n = newton_derivatives(f);
    EXPECT_THAT(n.pd, Near(by_d(pressure), 1e-7));
    EXPECT_THAT(n.pt, Near(by_T(pressure), 1e-7));
    EXPECT_THAT(n.hd, Near(by_d(enthalpy), 1e-6));
    EXPECT_THAT(n.ht, Near(by_T(enthalpy), 1e-7));

    const BoundaryProperties b = boundary_properties(f, 0, 0);
    EXPECT_THAT(b.h, Near(b.u + n.p / f.d, 1e-15));
    // At constant density, cv is T * ds/dT.
    EXPECT_THAT(b.cv, Near(f.T * by_T(entropy), 1e-7));
    // Along an isobar the density changes by -pt / pd per kelvin, which adds -hd * pt / pd to the
    // enthalpy slope at constant density.
    EXPECT_THAT(b.cp, Near(n.ht - n.hd * n.pt / n.pd, 1e-12));
  }
}

TEST_F(EquationOfState, MatchesTheCriticalValuesAndTheIdealGasLimit) {
  const HelmholtzDerivatives critical = at(kCriticalDensity, kCriticalTemperature);
  EXPECT_NEAR(enthalpy(critical), 132356239.08278, 1e-5);
  EXPECT_NEAR(entropy(critical), 412617.611571, 1e-6);

  // At zero density the residual part vanishes, but its slope does not: it must be the finite
  // limit of f / delta.
  const HelmholtzDerivatives vacuum = residual_part(kMbwrCoefficients, 0, 1.5);
  EXPECT_EQ(vacuum.f, 0);
  EXPECT_THAT(vacuum.fdelta, Near(residual_part(kMbwrCoefficients, 1e-7, 1.5).f / 1e-7, 1e-5));
}

// The critical point is where an isotherm has a horizontal inflection. Colder isotherms fall over
// a range of densities, where two phases coexist, and warmer ones rise at every density.
TEST_F(EquationOfState, HasItsOwnCriticalPointAtTheCriticalPressureOfTheLimits) {
  // The least slope dp/dd of an isotherm, by golden section, and the density where it lies.
  const auto least_slope = [](double T) {
    const auto slope = [T](double d) { return dp_dd(at(d, T)); };
    // The golden ratio, about 0.618. The search relies on the slope having a single minimum
    // between 20 and 45, and 100 steps shrink that interval below the resolution of a double.
    const double shrink = (std::sqrt(5.0) - 1) / 2;
    double low = 20;
    double high = 45;
    for (int step = 0; step < 100; ++step) {
      const double left = high - shrink * (high - low);
      const double right = low + shrink * (high - low);
      if (slope(left) < slope(right)) {
        high = right;
      } else {
        low = left;
      }
    }
    const double d = (low + high) / 2;
    return std::pair(slope(d), d);
  };
  double colder = 32.9;
  double warmer = 33.0;
  // These signs start the bisection, which keeps them: `colder` has a falling stretch and `warmer`
  // has none, so the critical isotherm stays between the two.
  ASSERT_LT(least_slope(colder).first, 0);
  ASSERT_GT(least_slope(warmer).first, 0);
  for (int step = 0; step < 60; ++step) {
    const double T = (colder + warmer) / 2;
    (least_slope(T).first < 0 ? colder : warmer) = T;
  }
  const double d = least_slope(colder).second;
  // Close to, but not equal to, the 33.19 K and 30.1181436 kg/m3 by which the equation scales its
  // inputs.
  EXPECT_NEAR(colder, 32.938, 5e-4);
  EXPECT_NEAR(d, 31.36, 0.01);
  EXPECT_NEAR(pressure(at(d, colder)), kEosCriticalPressure, 0.05);
}

TEST_F(EquationOfState, ClampsItsInputsSilently) {
  // Each row is the input d and T, then the values used. NaN ends at the lower limits, like a
  // value that is too small.
  const double cases[][4] = {
      {0, 10, 1e-6, 14.001}, {200, 600, 109.501, 500}, {NAN, NAN, 1e-6, 14.001}};
  run_quietly([&] {
    for (const auto& [d, T, valid_d, valid_T] : cases) {
      HelmholtzDerivatives f;
      func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_aMBWR_dT_def15(rte, d, T, nullptr,
                                                                                 &f);
      // The scaled variables must follow from the clamped values, not from the arguments.
      EXPECT_THAT((std::array{f.d, f.T, f.delta, f.tau}),
                  ElementsAre(valid_d, valid_T, valid_d / 30.1181436, 33.19 / valid_T));
    }
  });
}

TEST_F(EquationOfState, PartsLeaveTheOtherMembersAndWarnAtZero) {
  // The members set here act as markers. The ideal part keeps all three, while the residual part
  // keeps `d` and `T` but sets the gas constant.
  HelmholtzDerivatives f{.d = 1, .T = 2, .R_s = 3};
  EXPECT_THAT(
      log_of([&] { func_Quellmark_Media_Data_HydrogenYounglove1982_a0_def17(rte, 0, 1, &f); }),
      AllOf(HasSubstr("Quellmark.Media.Data.HydrogenYounglove1982.a0"), HasSubstr("1 / delta")));
  EXPECT_THAT((std::array{f.d, f.T, f.R_s, f.fdelta}), ElementsAre(1, 2, 3, INFINITY));
  EXPECT_THAT(log_of([&] {
                func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_ar_def16(rte, 1, 0, &f);
              }),
              HasSubstr("1 / o[113]"));
  EXPECT_THAT((std::array{f.d, f.T, f.R_s}), ElementsAre(1, 2, kGasConstant));
}

TEST_F(EquationOfState, CapsCpWhereThePhaseIsUnstable) {
  // At 30 kg/m3 and 32 K the pressure falls with density. The formula for cp divides by that
  // slope, which passes through zero at the edge of the region, so the result is replaced by a
  // fixed ceiling.
  EXPECT_DOUBLE_EQ(boundary_properties(at(30, 32), 0, 0).cp, 500000);
}

}  // namespace
}  // namespace tarnwick::test

#include "model/functions/hydrogen/saturation.h"

#include <cmath>
#include <limits>

#include "model/functions/hydrogen/equation_of_state.h"
#include "model/functions/hydrogen/helmholtz_relations.h"
#include "model/functions/hydrogen/phase_equilibrium.h"
#include "model/functions/hydrogen/properties.h"
#include "tests/model/functions/function_fixture.h"
#include "tools/saturation_line.h"

namespace tarnwick::test {
namespace {

using namespace hydrogen;
using ::testing::Each;
using ::testing::Le;

constexpr const SaturationSplines& kSplines = kSaturationSplines;
constexpr const MbwrCoefficients& kEos = kMbwrCoefficients;

using Saturation = ModelFunction;

Equilibrium equilibrium_at(double T, double tolerance = 1e-8) {
  return psat_t(kEos, T, bubble_density(kSplines, T), dew_density(kSplines, T), tolerance,
                tolerance);
}

TEST_F(Saturation, SplinesHaveTheReferenceKnots) {
  const struct {
    SaturationCurve curve;
    std::array<double, 6> knots;  // The first three and the last three that differ.
  } cases[] = {{kPressureOfT,
                {0.42181379933715, 0.436268454353721, 0.44205031636035, 0.973981620970172,
                 0.9797634829768, 1}},
               {kTemperatureOfLogP,
                {8.973806516511234, 9.235789024091037, 9.336854738682499, 13.974490879065755,
                 14.002982688795754, 14.089347223594002}},
               {kLiquidDensityOfP,
                {7893.591577285974, 10324.84632797461, 11419.418817733918, 1172910.0083388058,
                 1206807.3351881106, 1315000}}};
  for (const auto& [curve, knots] : cases) {
    const auto k = kSplines[curve].knots;
    ASSERT_EQ(k.size(), 105u);
    const std::array found{k[4], k[5], k[6], k[98], k[99], k[100]};
    for (int i = 0; i < 6; ++i) EXPECT_THAT(found[i], Near(knots[i], 1e-11)) << curve;
  }
  EXPECT_NEAR(kSplines[kLiquidEnthalpyOfAngle].knots[0], -0.135351456344228, 1e-15);
}

TEST_F(Saturation, SplinesHaveTheReferenceControlPoints) {
  // The last but one hangs on the equilibrium at 32.8 K, which is ill-conditioned. The reference's
  // own rounding shows there, by up to 4e-10; `exact` is the same fit in 60-digit arithmetic.
  const struct {
    double first, last, last_but_one, exact;
  } cases[kSaturationCurveCount] = {
      {2.409240445293418, 0, -0.031602250505994, -0.0316022504903291},
      {-5.377428761278946, 0, 0.039158327152862, 0.0391583272006838},
      {0.997292066655338, 1, 1.000367524196617, 1.00036752419635},
      {1.000685622791378, 1, 0.999338817429304, 0.999338817428545},
      {0.9688481978155, 1, 1.003577404077753, 1.00357740407536},
      {3.37204065e-07, 7.2992869803e-05, 0.00010179840979, 0.00010179840981688},
      {8.973806516511234, 14.089347223594002, 14.080099971320545, 14.0800999713263},
      {0.42181379933715, 1, 0.992291273528052, 0.992291273527361},
      {2.552172814248896, 1, 1.142620304603662, 1.14262030472836},
      {0.004619684984998, 1, 0.955034593520189, 0.955034593631939},
      {0.997292066655338, 1, 0.9997440958736, 0.999744095873585},
      {1.000685622791378, 1, 1.000036960575363, 1.00003696057535},
      {0.9688481978155, 1, 0.997633963863871, 0.997633963863711},
      {3.37204065e-07, 7.2992869803e-05, 6.9153194842e-05, 6.91531948421785e-05}};
  for (int curve = 0; curve < kSaturationCurveCount; ++curve) {
    SCOPED_TRACE(curve);
    const auto& [first, last, last_but_one, exact] = cases[curve];
    const auto points = kSplines[curve].control_points;
    ASSERT_EQ(points.size(), 100u);
    const double scale = std::max(std::abs(first), std::abs(last));
    EXPECT_NEAR(points[0], first, 2e-11 * scale);
    EXPECT_NEAR(points[99], last, 2e-11 * scale);
    EXPECT_NEAR(points[98], exact, 2e-11 * scale);
    EXPECT_NEAR(points[98], last_but_one, 5e-10 * scale);
  }
}

TEST_F(Saturation, CurvesAgreeWithOneAnotherAtTheirSites) {
  const HelmholtzDerivatives critical = aMBWR_dT(kEos, kCriticalDensity, kCriticalTemperature);
  for (int site = 1; site < 99; ++site) {
    const double T = 14 + 0.1919 * site;
    SCOPED_TRACE(T);
    const double p = saturation_pressure(kSplines, T);
    const HelmholtzDerivatives liq = aMBWR_dT(kEos, bubble_density(kSplines, T), T);
    const HelmholtzDerivatives vap = aMBWR_dT(kEos, dew_density(kSplines, T), T);
    const auto expect = [&](int curve, double x, double y) {
      EXPECT_THAT(bspline::value_at(kSplines[curve], x), Near(y, 1e-12)) << curve;
    };
    expect(kTemperatureOfLogP, std::log(p), T / kCriticalTemperature);
    expect(kLiquidDensityOfP, p, liq.delta);
    expect(kVapourDensityOfP, p, vap.delta);
    const std::array reduced{enthalpy(liq) / enthalpy(critical), enthalpy(vap) / enthalpy(critical),
                             entropy(liq) / entropy(critical), vap.d / entropy(critical)};
    for (int i = 0; i < 4; ++i) {
      expect(kLiquidEnthalpyOfLogP + i, std::log(p), reduced[i]);
      expect(kLiquidEnthalpyOfAngle + i, 1 - std::acos(T / kCriticalTemperature), reduced[i]);
    }
  }
}

TEST_F(Saturation, PhasesAlongTheSplinesAreInEquilibrium) {
  for (double T = 16; T <= 30; T += 0.13) {
    SCOPED_TRACE(T);
    const double p = saturation_pressure(kSplines, T);
    const HelmholtzDerivatives liq = aMBWR_dT(kEos, bubble_density(kSplines, T), T);
    const HelmholtzDerivatives vap = aMBWR_dT(kEos, dew_density(kSplines, T), T);
    // A pressure error over the bulk modulus is an error of density.
    EXPECT_NEAR(pressure(liq), p, 3e-9 * liq.d * dp_dd(liq));
    EXPECT_THAT(pressure(vap), Near(p, 3e-9));
    EXPECT_NEAR(enthalpy(liq) - T * entropy(liq), enthalpy(vap) - T * entropy(vap),
                3e-9 * kGasConstant * T);
    EXPECT_THAT(saturation_temperature(kSplines, p), Near(T, 3e-9));
  }
}

double gibbs_energy(const HelmholtzDerivatives& f) {
  return helmholtz_energy(f) + pressure(f) / f.d;
}

TEST_F(Saturation, LineOfTheEquationOfStateIsInEquilibriumUpToItsCriticalPoint) {
  for (const double p : {7902.541, 1e5, 1.2e6, 1.28e6}) {
    SCOPED_TRACE(p);
    const Site exact = equilibrium_at_pressure(p);
    // The liquid is stiff: its pressure errs also by the bulk modulus times an error of density.
    EXPECT_NEAR(pressure(exact.liq), p, 1e-12 * p + 1e-13 * exact.liq.d * dp_dd(exact.liq));
    EXPECT_THAT(pressure(exact.vap), Near(p, 1e-12));
    EXPECT_NEAR(gibbs_energy(exact.liq), gibbs_energy(exact.vap),
                1e-10 * kGasConstant * exact.liq.T);
    EXPECT_GT(exact.liq.d, exact.vap.d);
  }
  EXPECT_NEAR(equilibrium_at_pressure(1.2837e6).liq.T, 32.938, 5e-4);
  EXPECT_THROW(equilibrium_at_pressure(1.2839e6), std::runtime_error);
}

// What the unit takes from a saturated record, against the line of the equation of state itself.
// Each band holds the largest relative errors that the unit's documentation states for it; the
// saturation temperature and the liquid density err less than the vapour density.
TEST_F(Saturation, SaturatedStatesHaveTheirStatedAccuracyByPressure) {
  constexpr double kGasEnthalpy = 3861774.6119896322;  // The saturated states do not depend on it.
  const struct {
    double from, to;  // Pa
    double d_vap, latent_heat;
  } bands[] = {{7902.541, 8.7e5, 1.7e-8, 3.2e-9}, {8.7e5, 9.5e5, 1.2e-7, 7.4e-8},
               {9.5e5, 1e6, 6.4e-7, 4.5e-7},      {1e6, 1.1e6, 2.0e-5, 2.1e-5},
               {1.1e6, 1.2e6, 1.1e-4, 2.3e-4},    {1.2e6, 1.25e6, 7.9e-4, 2.7e-3},
               {1.25e6, 1.27e6, 1.2e-2, 5.3e-2},  {1.27e6, 1.28e6, 4.7e-2, 0.45},
               {1.28e6, 1.2837e6, 9.9e-2, 7.1}};
  constexpr int kSamples = 100;  // Evenly in ln p.
  for (const auto& [from, to, d_vap, latent_heat] : bands) {
    for (int i = 0; i <= kSamples; ++i) {
      const double p = from * std::pow(to / from, 1.0 * i / kSamples);
      SCOPED_TRACE(p);
      const Site exact = equilibrium_at_pressure(p);
      const HydrogenMbwrProperties found = props_phX(kHydrogen, p, kGasEnthalpy);
      EXPECT_THAT(found.d_vap, Near(exact.vap.d, d_vap));
      EXPECT_THAT(found.h_vap - found.h_liq,
                  Near(enthalpy(exact.vap) - enthalpy(exact.liq), latent_heat));
      EXPECT_THAT(found.d_liq, Near(exact.liq.d, d_vap));
      EXPECT_THAT(saturation_temperature(kSplines, p), Near(exact.liq.T, d_vap));
    }
  }
}

// The saturated states that a record carries, as logarithms: liquid density, vapour density and
// latent heat.
std::array<double, 3> saturated_logs(const HydrogenMbwrProperties& state) {
  return {std::log(state.d_liq), std::log(state.d_vap), std::log(state.h_vap - state.h_liq)};
}

std::array<double, 3> saturated_logs(const Site& site) {
  return {std::log(site.liq.d), std::log(site.vap.d),
          std::log(enthalpy(site.vap) - enthalpy(site.liq))};
}

// How far a state may move from one double to the next, relative to itself. Along the line of the
// equation of state it moves by its slope d ln y / d ln p times the pressure's relative step, and
// the splines' slopes differ from the line's by less than a factor of 4. On top comes the rounding
// of a single evaluation: near the critical point the equation of state sums its pressure from
// nearly cancelling terms, to about 1e-13 of it, and a density found from a pressure carries that
// times its compressibility p / (d dp/dd). The latent heat carries the vapour's, and the digits
// that its two enthalpies lose to the offset subtracted from each.
std::array<double, 3> largest_steps(double p, double relative_step) {
  constexpr double kSlopeMultiple = 4;
  constexpr double kPressureRounding = 1e-13;
  constexpr double kFactor = 1.001;
  const auto above = saturated_logs(equilibrium_at_pressure(p * kFactor));
  const auto below = saturated_logs(equilibrium_at_pressure(p / kFactor));
  const Site line = equilibrium_at_pressure(p);
  const auto rounding = [&](const HelmholtzDerivatives& f) {
    return kPressureRounding * (1 + pressure(f) / (f.d * dp_dd(f)));
  };
  const double offset_rounding = 2 * std::numeric_limits<double>::epsilon() *
                                 std::abs(kEnthalpyOffset) /
                                 (enthalpy(line.vap) - enthalpy(line.liq));
  const std::array<double, 3> roundings{rounding(line.liq), rounding(line.vap),
                                        rounding(line.vap) + offset_rounding};
  std::array<double, 3> largest{};
  for (int i = 0; i < 3; ++i) {
    const double slope = (above[i] - below[i]) / (2 * std::log(kFactor));
    largest[i] = kSlopeMultiple * std::abs(slope) * relative_step + roundings[i];
  }
  return largest;
}

// Sweeps where the sources of the saturated densities used to change (about 1117752 and 1262238
// Pa, where rounding decided), where they now blend, and between. A step of 0 Pa is one double.
TEST_F(Saturation, SaturatedStatesFollowThePressureFromOneDoubleToTheNext) {
  constexpr double kGasEnthalpy = 3861774.6119896322;
  const struct {
    double from, step;  // Pa
    int steps;
  } sweeps[] = {{1117751.980313426, 0, 500},
                {1117740, 0.01, 2500},
                {1.12e6, 0, 500},
                {1.13e6, 0, 500},
                {1.2e6, 0, 500},
                {1.25e6, 0, 500},
                {1.26e6, 0, 500},
                {1262238.3545206, 0, 500},
                {1262220, 0.01, 4000}};
  for (const auto& [from, step, steps] : sweeps) {
    SCOPED_TRACE(testing::Message() << from << " Pa in steps of " << step);
    const auto next = [&](double p) { return step > 0 ? p + step : std::nextafter(p, 2 * p); };
    const auto bound = largest_steps(from, (next(from) - from) / from);
    // The largest step of each state over its bound.
    std::array<double, 3> largest{};
    double p = from;
    auto last = saturated_logs(props_phX(kHydrogen, p, kGasEnthalpy));
    for (int i = 0; i < steps; ++i) {
      p = next(p);
      const auto logs = saturated_logs(props_phX(kHydrogen, p, kGasEnthalpy));
      for (int k = 0; k < 3; ++k) {
        largest[k] = std::max(largest[k], std::abs(logs[k] - last[k]) / bound[k]);
      }
      last = logs;
    }
    EXPECT_THAT(largest, Each(Le(1.0)));
  }
}

TEST_F(Saturation, LookupsKeepTheirEndValues) {
  run_quietly([&] {
    for (const double p : {1315000.0, 1e9, std::nan("")}) {
      EXPECT_NEAR(saturation_temperature(kSplines, p), 33.19, 1e-7);
      EXPECT_EQ(dew_density_slope(kSplines, p), dew_density_slope(kSplines, 1315000));
    }
    EXPECT_NEAR(saturation_temperature(kSplines, -1), 14, 1e-7);
    EXPECT_NEAR(saturation_pressure(kSplines, 40), 1315000, 0.01);
    EXPECT_NEAR(bubble_density(kSplines, 33.19), kCriticalDensity, 1e-6);
    EXPECT_NEAR(dew_density(kSplines, 33.19), kCriticalDensity, 1e-6);
  });
  EXPECT_THAT(log_of([&] { dew_enthalpy_slope(kSplines, 0); }),
              AllOf(HasSubstr("dewEnthalpy_pX_der"), HasSubstr("der_hvn[1] / p")));
}

TEST_F(Saturation, ModelicaNamesReachTheRightCurves) {
  double y = 0;
  func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_saturationTemperature_def7(
      rte, 1e5, nullptr, &y);
  EXPECT_NEAR(y, 20.2330, 5e-5);
  const SaturationProperties sat{.Tsat = y};
  func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_saturationPressure_def51(
      rte, sat.Tsat, nullptr, &y);
  EXPECT_NEAR(y, 1e5, 1e-3);
  func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_bubbleDensity_def12(rte, &sat, &y);
  EXPECT_NEAR(y, 70.8472, 5e-5);
  func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_dewDensity_def13(rte, &sat, &y);
  EXPECT_NEAR(y, 1.32363, 5e-6);

  const std::pair<
      decltype(&func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_dewDensity_pX_der_def0),
      decltype(&dew_density_slope)>
      slopes[] = {
          {func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_dewDensity_pX_der_def0,
           dew_density_slope},
          {func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_dewEnthalpy_pX_der_def25,
           dew_enthalpy_slope},
          {func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_bubbleEnthalpy_pX_der_def26,
           bubble_enthalpy_slope},
          {func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_bubbleDensity_pX_der_def27,
           bubble_density_slope}};
  for (const auto& [named, slope] : slopes) {
    named(rte, nullptr, 1e5, 0, 3, &y);
    EXPECT_EQ(y, 3 * slope(kSplines, 1e5));
  }
}

TEST_F(Saturation, EquilibriumRefinesTheDensitiesOnlyInOneBand) {
  // The pressure spline loses accuracy as it nears the span that bridges to the critical point.
  for (const auto& [T, spline_error] : {std::pair{20.0, 1e-8}, {31.95, 1e-5}, {33.0, 1e-2}}) {
    const Equilibrium found = equilibrium_at(T);
    EXPECT_EQ(found.dl, bubble_density(kSplines, T)) << T;
    EXPECT_EQ(found.dv, dew_density(kSplines, T)) << T;
    EXPECT_THAT(found.psat, Near(saturation_pressure(kSplines, T), spline_error));
    EXPECT_EQ(found.e == 0, T == 33) << T;
  }
  // In it they lie on the isobar of the equilibrium to rounding, whichever pass of the density
  // iteration met its tolerance.
  for (double T = 32.01; T < 32.82; T += 0.01) {
    SCOPED_TRACE(T);
    const Equilibrium refined = equilibrium_at(T);
    EXPECT_NE(refined.dl, bubble_density(kSplines, T));
    EXPECT_THAT(pressure(aMBWR_dT(kEos, refined.dl, T)), Near(refined.psat, 1e-13));
    EXPECT_THAT(pressure(aMBWR_dT(kEos, refined.dv, T)), Near(refined.psat, 1e-13));
  }
}

TEST_F(Saturation, EquilibriumConvergesFromRoughDensities) {
  double psat = 0;
  func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_PhaseEquilibrium_psat_t_def14(
      rte, 25, 66, 3, 0, 1e-9, 1e-8, 1e-8, &psat, nullptr, nullptr, nullptr);
  EXPECT_NEAR(psat, 328177.2, 0.05);
}

TEST_F(Saturation, IterationsThatCannotConvergeSaySo) {
  EXPECT_THAT(error_of([&] { equilibrium_at(20.25, 0); }),
              HasSubstr("too many iterations. Failure at T = 20.25"));
  EXPECT_THAT(error_of([&] { equilibrium_at(32.5, -1); }),
              HasSubstr("error in vapor density iteration"));

  const DensityResult trapped = dofpt_internal(kEos, 1e5, 40, kCriticalDensity, 1e-8);
  EXPECT_TRUE(trapped.failed);
  EXPECT_EQ(trapped.d, 1.01 * kCriticalDensity);
}

TEST_F(Saturation, DensityIterationHasALowestPressure) {
  const DensityResult thin = dofpt_internal(kEos, 1, 300, 1, 1e-10);
  EXPECT_FALSE(thin.failed);
  EXPECT_THAT(pressure(aMBWR_dT(kEos, thin.d, 300)), Near(7112.286, 1e-10));
}

}  // namespace
}  // namespace tarnwick::test

/*
 * Finds the density and temperature that give a pressure and an enthalpy, by Newton's method in
 * both unknowns at once. The start comes from a saturated state and the tangent of the isobar
 * there, or from a fixed point above the critical pressure. If the passes run out or a linear
 * system is not solved, the last point is returned with `failed` set.
 */
#include "model/functions/hydrogen/inverse.h"

#include <array>

#include "model/functions/checks.h"
#include "model/functions/hydrogen/equation_of_state.h"
#include "model/functions/hydrogen/helmholtz_relations.h"
#include "model/functions/linear_solve.h"

namespace tarnwick::hydrogen {
namespace {

constexpr CheckedMath kMath{
    "Quellmark.Media.Naturals.HydrogenMbwr.EquationsOfState.Inverses.dtofph"};

constexpr int kMaxPasses = 300;

struct Point {
  double d;
  double T;
};

struct Box {
  Point lower;
  Point upper;

  Point nearest_to(const Point& point) const {
    return {clamped(point.d, lower.d, upper.d), clamped(point.T, lower.T, upper.T)};
  }
};

constexpr Box kValidStates{{kMinDensity, kMinTemperature}, {kMaxDensity, kMaxTemperature}};
// Wider than the valid range: from a hundredth of the lowest temperature to three times the
// highest, and up to 1.1 times the highest density. The equation of state is still evaluated at
// the nearest valid state.
constexpr Box kIterates{{1e-14, 0.14001}, {120.4511, 1500.0}};
// 2.5 times the nominal critical density, and 50 K above the nominal critical temperature.
constexpr Point kSupercriticalStart{75.295359, 83.19};

// In J/kg. The first margin shrinks linearly to zero at the critical pressure; the second ends
// where the equation of state has two phases no longer.
constexpr double kTaperedMargin = 1000.0;
constexpr double kFixedMargin = 100.0;

// The source texts of the divisions in along_isobar.
struct StartTexts {
  const char *cp, *beta, *dh_dd, *density_step, *temperature_step;
};
constexpr StartTexts kLiquidTexts{
    "(dl * dl * dpd_T * cv + Tbubble * dpT_d * dpT_d) / (dl * dl * dpd_T)", "dpT_d / (dl * dpd_T)",
    "(- cp) / (beta * dl)", "(h - hl) / dhdd", "(h - hl) / cp"};
constexpr StartTexts kVapourTexts{
    "(dv * dv * dpd_T * cv + Tdew * dpT_d * dpT_d) / (dv * dv * dpd_T)", "dpT_d / (dv * dpd_T)",
    "(- cp) / (beta * dv)", "(h - hv) / dhdd", "(h - hv) / cp"};

// Follows the tangent of the isobar from a saturated state to the enthalpy h.
Point along_isobar(const MbwrCoefficients& eos, const SaturatedState& from, double h,
                   const StartTexts& texts) {
  const HelmholtzDerivatives f = helmholtz_at(eos, from.d, from.T);
  const double pt = dp_dT(f);
  const double stiffness = square(f.d) * dp_dd(f);
  const double cp =
      kMath.divide(stiffness * isochoric_heat_capacity(f) + f.T * pt * pt, stiffness, texts.cp);
  const double expansivity = kMath.divide(pt, f.d * dp_dd(f), texts.beta);
  // On an isobar dT/dd is -1 / (beta d), so dh/dd is cp times that.
  const double dh_dd = kMath.divide(-cp, expansivity * f.d, texts.dh_dd);
  return {from.d + kMath.divide(h - from.h, dh_dd, texts.density_step),
          from.T + kMath.divide(h - from.h, cp, texts.temperature_step)};
}

// How far above the saturated liquid's enthalpy a state still starts from that liquid.
double liquid_margin(double p) {
  // At 657500 Pa this is 500 + 100 = 600 J/kg; at 1300000 Pa only the tapered part is left, about
  // 11.4 J/kg.
  return kTaperedMargin * (1 - p / kCriticalPressure) +
         (p < kEquilibriumPressureLimit ? kFixedMargin : 0);
}

Point start_value(const MbwrCoefficients& eos, double p, double h, const SaturatedState& liquid,
                  const SaturatedState& vapour) {
  // The saturated states are not read in this case.
  if (p > kCriticalPressure) return kSupercriticalStart;
  return h < liquid.h + liquid_margin(p) ? along_isobar(eos, liquid, h, kLiquidTexts)
                                         : along_isobar(eos, vapour, h, kVapourTexts);
}

}  // namespace

InverseResult dtofph(const MbwrCoefficients& eos, double p, double h, const SaturatedState& liquid,
                     const SaturatedState& vapour, const InverseTolerance& tolerance) {
  const double h_without_offset = h - kEnthalpyOffset;
  // The start takes h with its offset, because it is compared with the enthalpies of `liquid` and
  // `vapour`, which must carry the same offset.
  Point point = kValidStates.nearest_to(start_value(eos, p, h, liquid, vapour));

  for (int pass = 0; pass < kMaxPasses; ++pass) {
    const NewtonDerivatives at = newton_derivatives(aMBWR_dT(eos, point.d, point.T));
    const std::array residual{at.p - p, at.h - h_without_offset};

    std::array jacobian{at.pd, at.hd, at.pt, at.ht};  // Column by column.
    // The solver works in place, so `residual` stays separate for the test below.
    std::array step = residual;
    std::array<int, 2> pivots{};
    if (!assert_solved(solve_in_place(jacobian, step, pivots))) break;
    point = kIterates.nearest_to({point.d - step[0], point.T - step[1]});

    // The residuals are those from before the step, so the point returned is one Newton step
    // beyond the one that met the tolerances.
    if (rte_abs(residual[0]) <= tolerance.p && rte_abs(residual[1]) <= tolerance.h) {
      return {.d = point.d, .T = point.T};
    }
  }
  return {.d = point.d, .T = point.T, .failed = true};
}

}  // namespace tarnwick::hydrogen

/*
 * Turns Helmholtz records into the quantities that a Newton iteration or a phase boundary needs.
 * The first three functions each work on a single record through the relations in the header,
 * while two_phase_cv combines the boundary records of both phases, which must belong to the same
 * temperature and pressure. No state is kept between calls.
 */
#include "model/functions/hydrogen/helmholtz_relations.h"

#include "model/functions/smoothing.h"

namespace tarnwick::hydrogen {
namespace {

constexpr double kCpCapStart = 450000.0;  // J/(kg K)
constexpr double kCpCap = 500000.0;

// The reduced dp/dd vanishes at the critical point, and is negative where a phase is unstable.
constexpr double kSmallestStiffness = 1e-5;

}  // namespace

double isobaric_heat_capacity(const HelmholtzDerivatives& f, const CheckedMath& math) {
  // This is dp/dd divided by R_s T. For an ideal gas it is 1, as is the expansion term below,
  // which leaves cp = R_s + cv.
  const double stiffness = 2 * f.delta * f.fdelta + square(f.delta) * f.fdeltadelta;
  const double expansion =
      math.divide(square(f.delta * f.fdelta - f.delta * f.tau * f.fdeltatau),
                  rte_max(stiffness, kSmallestStiffness),
                  "(f.delta * f.fdelta - f.delta * f.tau * f.fdeltatau) ^ 2 / "
                  "max(2 * f.delta * f.fdelta + f.delta * f.delta * f.fdeltadelta, 1.0E-5)");
  const double cp = f.R_s * (expansion - square(f.tau) * f.ftautau);
  return smooth_below(rte_abs(cp), kCpCapStart, kCpCap);
}

NewtonDerivatives newton_derivatives(const HelmholtzDerivatives& f) {
  static constexpr CheckedMath kMath{"Modelica.Media.Common.Helmholtz_ph"};
  const double pd = dp_dd(f);
  const double pt = dp_dT(f);
  // For an ideal gas this equals pd, both being R_s T, so hd is zero and enthalpy depends on
  // temperature alone.
  const double thermal = kMath.divide(f.T * pt, f.d, "f.T * nderivs.pt / f.d");
  return {.p = pressure(f),
          .h = enthalpy(f),
          .pd = pd,
          .pt = pt,
          .hd = kMath.divide(pd - thermal, f.d, "(nderivs.pd - f.T * nderivs.pt / f.d) / f.d"),
          .ht = kMath.divide(pt, f.d, "nderivs.pt / f.d") + isochoric_heat_capacity(f)};
}

BoundaryProperties boundary_properties(const HelmholtzDerivatives& f, double enthalpy_offset,
                                       double entropy_offset) {
  static constexpr CheckedMath kMath{
      "Quellmark.Media.Naturals.HydrogenMbwr.EquationsOfState.HelmholtzSupportFunctions."
      "helmholtzToBoundaryProps"};
  // Only h and s take an offset; u stays on the scale of the equation of state.
  return {.d = f.d,
          .h = enthalpy_offset + enthalpy(f),
          .u = internal_energy(f),
          .s = entropy_offset + entropy(f),
          .cp = isobaric_heat_capacity(f, kMath),
          .cv = isochoric_heat_capacity(f),
          .pt = dp_dT(f),
          .pd = dp_dd(f)};
}

double two_phase_cv(const BoundaryProperties& liq, const BoundaryProperties& vap, double x,
                    double T, double p) {
  static constexpr CheckedMath kMath{"Modelica.Media.Common.cv2Phase"};
  // The reciprocal of the volume gained in evaporation: densities 50 and 10 give 500 / 40 = 12.5,
  // which is 1 / (0.1 - 0.02). Where the phases coincide, zero avoids the division and drops the
  // evaporation term.
  const double dx_dv = liq.d == vap.d ? 0.0
                                      : kMath.divide(liq.d * vap.d, liq.d - vap.d,
                                                     "liq.d * vap.d / (liq.d - vap.d)");
  const double dpT = (vap.s - liq.s) * dx_dv;  // Clausius-Clapeyron.

  // How the specific volume and the internal energy of each phase move along the saturation line.
  const auto dv_dT = [&](const BoundaryProperties& side, const char* by_pd, const char* by_d,
                         const char* by_d_again) {
    // Along the saturation line dd/dT is (dpT - pt) / pd, and dv = -dd / d^2 reverses the sign.
    const double expansion = kMath.divide(side.pt - dpT, side.pd, by_pd);
    return kMath.divide(kMath.divide(expansion, side.d, by_d), side.d, by_d_again);
  };
  const double dv_liq = dv_dT(liq, "(liq.pt - dpT) / liq.pd", "(liq.pt - dpT) / liq.pd / liq.d",
                              "(liq.pt - dpT) / liq.pd / liq.d / liq.d");
  const double dv_vap = dv_dT(vap, "(vap.pt - dpT) / vap.pd", "(vap.pt - dpT) / vap.pd / vap.d",
                              "(vap.pt - dpT) / vap.pd / vap.d / vap.d");
  // From du = cv dT + (T pt - p) dv.
  const double du_liq = liq.cv + (T * liq.pt - p) * dv_liq;
  const double du_vap = vap.cv + (T * vap.pt - p) * dv_vap;

  // At fixed total volume, the quality has to offset the change in volume of the two phases, hence
  // the minus sign.
  const double dx_dT = -dx_dv * mix(dv_liq, dv_vap, x);
  return mix(du_liq, du_vap, x) + dx_dT * (vap.u - liq.u);
}

}  // namespace tarnwick::hydrogen

// A state of hydrogen from pressure and enthalpy.

#include "model/functions/hydrogen/helmholtz_relations.h"
#include "model/functions/hydrogen/phase_equilibrium.h"
#include "model/functions/hydrogen/properties.h"
#include "model/functions/hydrogen/saturation.h"
#include "model/functions/hydrogen/state_assembly.h"

namespace tarnwick::hydrogen {
namespace {

constexpr CheckedMath kMath{
    "Quellmark.Media.Naturals.HydrogenMbwr.EquationsOfState.BaseProperties.props_phX"};

constexpr double kMinPressure = 7902.54;
constexpr double kMaxPressure = 1e8;
constexpr double kMinEnthalpy = -90467.30391599238;
constexpr double kMaxEnthalpy = 6850532.696084008;

// Above this pressure even a two-phase state takes its properties from the equation of state.
constexpr double kNearCriticalPressure = 1311055.0;

// Near the critical point the saturated enthalpies meet, and then cross.
constexpr double kSmallestLatentHeat = 1e-6;

constexpr double kEquilibriumTolerance = 1e-8;
constexpr InverseTolerance kInverseTolerance{.p = 1e-4, .h = 1e-4};

// The comparisons are negated so that NaN fails them.
bool check_range(double p, double h) {
  if (!(p >= kMinPressure)) {
    fail_assertion(RTE_ASSERT_ERROR, "props_phX called at p = %g, but PMIN = %g", p, kMinPressure);
  } else if (!(p <= kMaxPressure)) {
    fail_assertion(RTE_ASSERT_ERROR, "props_phX called at p = %g, but PMAX = %g", p, kMaxPressure);
  } else if (!(h >= kMinEnthalpy)) {
    fail_assertion(RTE_ASSERT_ERROR, "props_phX called at h = %g, but HMIN = %g", h, kMinEnthalpy);
  } else if (!(h <= kMaxEnthalpy)) {
    fail_assertion(RTE_ASSERT_ERROR, "props_phX called at h = %g, but HMAX = %g", h, kMaxEnthalpy);
  } else {
    return true;
  }
  return false;
}

void warn_of_lost_state(const HydrogenMbwrProperties& state) {
  fail_assertion(
      RTE_ASSERT_WARNING,
      "\nprops_phX(): Failed to calculate (d,T)=Inverses.dtofph(\n"
      "  p=%g,h=%g,hl=%g,hv=%g,Tdew=%g,Tbubble=%g,dl=%g,dv=%g,delp=1.0e-4,delh=1.0e-4)), "
      "within maximum number of iterations \n"
      "  aux.phase=%d, fluConst.crtPres=%g,extFluConst.pseuPure=false, "
      "extndFluConst.mixModl=false,\n   extnFluConst.critDens=%g",
      state.p, state.h, state.h_liq, state.h_vap, state.Tdew, state.Tbubble, state.d_liq,
      state.d_vap, static_cast<int>(state.phase), kCriticalPressure, kCriticalDensity);
}

void fail_for_lost_saturated_state(const HydrogenMbwrProperties& state, double h) {
  fail_assertion(RTE_ASSERT_ERROR,
                 "props_phX(): Failed to calculate "
                 "(d,T)=Inverses.dtofph(p=%g,h=%g,X,hl=%g,hv=%g,Tdew=%g,Tbubble=%g,dl=%g,dv=%g,"
                 "delp=1.0e-4,delh=1.0e-4)) within maximum number of iterations \n",
                 state.p, h, state.h_liq, state.h_vap, state.Tdew, state.Tbubble, state.d_liq,
                 state.d_vap);
}

// Between 85 % and 96 % of the critical pressure psat_t finds the saturated densities on the
// equation of state, nearer to its line than the splines' own. So that the densities stay
// continuous in the pressure, those take over from the splines' over the first of these bands and
// hand back over the second, which lie inside that range with a margin for the error of the
// saturation temperature. Pa.
constexpr double kEquilibriumRisesFrom = 1.12e6;
constexpr double kEquilibriumRisesTo = 1.13e6;
constexpr double kEquilibriumFallsFrom = 1.25e6;
constexpr double kEquilibriumFallsTo = 1.26e6;

// 0 at `from`, 1 at `to`, with a continuous slope that vanishes at both ends.
double smooth_step(double p, double from, double to) {
  const double t = clamped((p - from) / (to - from), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// How much of the saturated densities comes from the equation of state.
double weight_of_equilibrium(double p) {
  return smooth_step(p, kEquilibriumRisesFrom, kEquilibriumRisesTo) *
         (1 - smooth_step(p, kEquilibriumFallsFrom, kEquilibriumFallsTo));
}

BothPhases<double> saturated_densities(const HydrogenData& fluid, double p, double Tsat) {
  if (p >= kCriticalPressure) return {kCriticalDensity, kCriticalDensity};
  const BothPhases<double> d{bubble_density(fluid.splines, Tsat), dew_density(fluid.splines, Tsat)};
  if (p >= kEquilibriumPressureLimit) return d;
  const Equilibrium equilibrium =
      psat_t(fluid.eos, Tsat, d.liq, d.vap, kEquilibriumTolerance, kEquilibriumTolerance);
  const double weight = weight_of_equilibrium(p);
  if (weight == 0) return d;
  return {mix(d.liq, equilibrium.dl, weight), mix(d.vap, equilibrium.dv, weight)};
}

double clausius_clapeyron(const HydrogenMbwrProperties& state) {
  if (state.d_liq == state.d_vap) return 1.0;
  return kMath.divide((state.s_vap - state.s_liq) * state.d_liq * state.d_vap,
                      state.d_liq - state.d_vap,
                      "(s_vap - s_liq) * d_liq * d_vap / (d_liq - d_vap)");
}

double quality(const HydrogenMbwrProperties& state) {
  if (state.p >= kCriticalPressure) return 1.0;
  return kMath.divide(state.h - state.h_liq,
                      rte_max(state.h_vap - state.h_liq, kSmallestLatentHeat),
                      "(h - h_liq) / max(h_vap - h_liq, 1.0E-6)");
}

// Density and temperature at the state's pressure and the enthalpy h.
InverseResult invert(const HydrogenData& fluid, double h, HydrogenMbwrProperties& state) {
  const auto [liq, vap] = saturated_states(state);
  const InverseResult result = dtofph(fluid.eos, state.p, h, liq, vap, kInverseTolerance);
  state.failed |= result.failed;
  return result;
}

// Near the critical point the splines no longer put the saturated states exactly on the isobar.
// These lie on it, with the same enthalpies.
BothPhases<SaturatedState> refined_saturated_states(const HydrogenData& fluid,
                                                    HydrogenMbwrProperties& state) {
  const auto refine = [&](double h) {
    const InverseResult result = invert(fluid, h, state);
    if (result.failed) fail_for_lost_saturated_state(state, h);
    return SaturatedState{result.d, result.T, h};
  };
  return {refine(state.h_liq), refine(state.h_vap)};
}

void mix_density_and_temperature(const BothPhases<SaturatedState>& saturated,
                                 HydrogenMbwrProperties& state) {
  const auto& [liq, vap] = saturated;
  state.T = mix(liq.T, vap.T, state.x);
  state.d = kMath.divide(liq.d * vap.d, vap.d + state.x * (liq.d - vap.d),
                         "d_liq * d_vap / (d_vap + aux.x * (d_liq - d_vap))");
}

void complete_by_inversion(const HydrogenData& fluid, HydrogenMbwrProperties& state) {
  const InverseResult result = invert(fluid, state.h, state);
  if (result.failed) warn_of_lost_state(state);
  state.d = result.d;
  state.T = result.T;
  set_one_phase_properties(fluid.eos, kMath, state);
  state.dvdp = 1.0;
  if (state.phase == Phase::kTwo) {
    mix_density_and_temperature(refined_saturated_states(fluid, state), state);
  }
}

void complete_by_mixing(const HydrogenData& fluid, const BothPhases<HelmholtzDerivatives>& f,
                        HydrogenMbwrProperties& state) {
  const BothPhases<SaturatedState> saturated = state.p > kSplineSlopePressure
                                                   ? refined_saturated_states(fluid, state)
                                                   : saturated_states(state);
  const BothPhases<BoundaryProperties> boundary = boundary_properties(f);
  mix_density_and_temperature(saturated, state);
  set_two_phase_derivatives(
      fluid.splines, saturated, boundary, kMath,
      "((h_liq - h) * (dhpv - dhpl) - dhpl * (h_vap - h_liq)) / (h_vap - h_liq) ^ 2", state);
  set_mixed_properties(boundary, state);
}

}  // namespace

HydrogenMbwrProperties props_phX(const HydrogenData& fluid, double p, double h, Phase phase) {
  if (!check_range(p, h)) return {.failed = true};

  HydrogenMbwrProperties state{.p = p, .h = h};
  const double Tsat = saturation_temperature(fluid.splines, p);
  const BothPhases<HelmholtzDerivatives> f =
      set_saturated_states(fluid.eos, Tsat, saturated_densities(fluid, p, Tsat), state);
  state.dpT = clausius_clapeyron(state);
  state.x = quality(state);
  state.phase = decide_phase(phase, state.x);
  if (state.phase == Phase::kOne || p > kNearCriticalPressure) {
    complete_by_inversion(fluid, state);
  } else {
    complete_by_mixing(fluid, f, state);
  }
  return state;
}

}  // namespace tarnwick::hydrogen

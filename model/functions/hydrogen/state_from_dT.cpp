// A state of hydrogen from density and temperature, which needs no iteration.

#include "model/functions/hydrogen/equation_of_state.h"
#include "model/functions/hydrogen/helmholtz_relations.h"
#include "model/functions/hydrogen/properties.h"
#include "model/functions/hydrogen/saturation.h"
#include "model/functions/hydrogen/state_assembly.h"

namespace tarnwick::hydrogen {
namespace {

constexpr CheckedMath kMath{
    "Quellmark.Media.Naturals.HydrogenMbwr.EquationsOfState.BaseProperties.props_dTX"};

// The lever rule on specific volumes. For d = 10 between 50 and 2 it gives (0.1 - 0.02) / (0.5 -
// 0.02) = 1/6; a density above the liquid's gives a negative quality, one below the vapour's more
// than 1.
double quality(double d, const BothPhases<double>& saturated) {
  // Merged phases would leave a zero volume gap; 1.0 makes decide_phase choose one phase.
  if (saturated.vap == saturated.liq) return 1.0;
  const double v_vap = kMath.divide(1, saturated.vap, "1 / d_vap");
  const double v_liq = kMath.divide(1, saturated.liq, "1 / d_liq");
  return kMath.divide(kMath.divide(1, d, "1 / d") - v_liq, v_vap - v_liq,
                      "(1 / d - 1 / d_liq) / (1 / d_vap - 1 / d_liq)");
}

void complete_one_phase(const HydrogenData& fluid, HydrogenMbwrProperties& state) {
  // This comes first, because it fills the f and pt that the lines below read.
  set_one_phase_properties(fluid.eos, kMath, state);
  const HelmholtzDerivatives f = state.f.with_state(state.d, state.T);
  state.p = pressure(f);
  state.h = enthalpy(f) + kEnthalpyOffset;
  state.dpT = state.pt;
}

void complete_two_phases(const HydrogenData& fluid, HydrogenMbwrProperties& state) {
  // At the state's own temperature, which lies above the saturated states' when it is
  // supercritical.
  const BothPhases<BoundaryProperties> boundary = boundary_properties(
      {aMBWR_dT(fluid.eos, state.d_liq, state.T), aMBWR_dT(fluid.eos, state.d_vap, state.T)});
  const auto& [liq, vap] = boundary;

  // The pressure must be known before dpT, the derivatives and the mixed heat capacity, which all
  // use it.
  state.p = saturation_pressure(fluid.splines, state.Tbubble);
  state.h = mix(liq.h, vap.h, state.x);
  // Clausius-Clapeyron, with 1 / (v_vap - v_liq) written in densities: 50 and 2 give 100 / 48, the
  // same as 1 / 0.48. From the critical pressure on, 1.0 avoids the vanishing density gap and
  // keeps dpT usable as a divisor.
  state.dpT = state.p < kCriticalPressure
                  ? kMath.divide((vap.s - liq.s) * liq.d * vap.d, liq.d - vap.d,
                                 "(vap.s - liq.s) * liq.d * vap.d / (liq.d - vap.d)")
                  : 1.0;
  set_two_phase_derivatives(
      fluid.splines, saturated_states(state), boundary, kMath,
      "((h_liq - aux.h) * (dhpv - dhpl) - dhpl * (h_vap - h_liq)) / (h_vap - h_liq) ^ 2", state);
  set_mixed_properties(boundary, state);
}

}  // namespace

HydrogenMbwrProperties props_dTX(const HydrogenData& fluid, double d, double T, Phase phase) {
  const double Tsat = rte_min(T, kCriticalTemperature);
  const BothPhases<double> saturated{bubble_density(fluid.splines, Tsat),
                                     dew_density(fluid.splines, Tsat)};

  HydrogenMbwrProperties state{.T = T, .d = d, .x = quality(d, saturated)};
  state.phase = decide_phase(phase, state.x);
  // The result is dropped because the two-phase branch evaluates the boundaries again at T, but
  // the fields it sets are needed there.
  set_saturated_states(fluid.eos, Tsat, saturated, state);
  if (state.phase == Phase::kOne) {
    complete_one_phase(fluid, state);
  } else {
    complete_two_phases(fluid, state);
  }
  return state;
}

}  // namespace tarnwick::hydrogen

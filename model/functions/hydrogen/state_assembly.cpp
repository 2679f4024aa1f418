/*
 * Fills a property record in stages that hand values on through its fields. The saturated states
 * are written first, because the later two-phase steps read their densities, temperatures and
 * enthalpies. A one-phase state is then evaluated on the equation of state at its own density and
 * temperature, while a two-phase state is mixed from its boundaries by the quality. The pressure
 * derivatives also need p, h, x and dpT, which the caller sets beforehand.
 */
#include "model/functions/hydrogen/state_assembly.h"

#include "model/functions/hydrogen/equation_of_state.h"
#include "model/functions/hydrogen/helmholtz_relations.h"
#include "model/functions/hydrogen/saturation.h"

namespace tarnwick::hydrogen {
namespace {

// The source texts of the divisions in the slopes of one saturated state.
struct SlopeTexts {
  // Each text spells out the division it is passed to, so a changed formula below needs its text
  // changed in both tables.
  const char *volume, *T_by_d2, *expansion, *heating, *heating_by_dpT;
  const char *compression, *pt_by_pd, *pt_by_pd_by_dpT, *dv_dd;
};

constexpr SlopeTexts kLiquidTexts{
    .volume = "1 / liq.d",
    .T_by_d2 = "bubble.Tsat / liq.d ^ 2",
    .expansion = "bubble.Tsat / liq.d ^ 2 * liq.pt / liq.pd",
    .heating = "bubble.Tsat / liq.d ^ 2 * liq.pt ^ 2 / liq.pd",
    .heating_by_dpT = "(liq.cv + bubble.Tsat / liq.d ^ 2 * liq.pt ^ 2 / liq.pd) / aux.dpT",
    .compression = "1 / liq.pd",
    .pt_by_pd = "liq.pt / liq.pd",
    .pt_by_pd_by_dpT = "liq.pt / liq.pd / aux.dpT",
    .dv_dd = "-1 / (d_liq * d_liq)"};

constexpr SlopeTexts kVapourTexts{
    .volume = "1 / vap.d",
    .T_by_d2 = "dew.Tsat / vap.d ^ 2",
    .expansion = "dew.Tsat / vap.d ^ 2 * vap.pt / vap.pd",
    .heating = "dew.Tsat / vap.d ^ 2 * vap.pt ^ 2 / vap.pd",
    .heating_by_dpT = "(vap.cv + dew.Tsat / vap.d ^ 2 * vap.pt ^ 2 / vap.pd) / aux.dpT",
    .compression = "1 / vap.pd",
    .pt_by_pd = "vap.pt / vap.pd",
    .pt_by_pd_by_dpT = "vap.pt / vap.pd / aux.dpT",
    .dv_dd = "-1 / (d_vap * d_vap)"};

// Slopes by pressure along the saturation line, from the equation of state. Each is the change at
// constant temperature plus the change at constant pressure over dpT.
struct SaturationSlopes {
  // The boundary state, the math and the texts are held by reference and must outlive this object.
  const BoundaryProperties& side;
  double dpT;
  const CheckedMath& math;
  const SlopeTexts& texts;

  // From dp = pd dd + pt dT with dT = dp / dpT. For pd = 2, pt = 4 and dpT = 8 this gives 0.5 - 2
  // / 8 = 0.25.
  double density() const {
    const double pt_by_pd = math.divide(side.pt, side.pd, texts.pt_by_pd);
    return math.divide(1, side.pd, texts.compression) -
           math.divide(pt_by_pd, dpT, texts.pt_by_pd_by_dpT);
  }

  // The isothermal part is v - T (dv/dT) at constant pressure, where dv/dT is pt / (d^2 pd). The
  // isobaric part is cp / dpT, with cp built from cv. T is an argument because the boundary record
  // carries no temperature.
  double enthalpy(double T) const {
    const double T_by_d2 = math.divide(T, square(side.d), texts.T_by_d2);
    const double isothermal = math.divide(1, side.d, texts.volume) -
                              math.divide(T_by_d2 * side.pt, side.pd, texts.expansion);
    const double cp = side.cv + math.divide(T_by_d2 * square(side.pt), side.pd, texts.heating);
    return isothermal + math.divide(cp, dpT, texts.heating_by_dpT);
  }
};

}  // namespace

BothPhases<HelmholtzDerivatives> set_saturated_states(const MbwrCoefficients& eos, double T,
                                                      const BothPhases<double>& d,
                                                      HydrogenMbwrProperties& state) {
  const BothPhases<HelmholtzDerivatives> f{aMBWR_dT(eos, d.liq, T), aMBWR_dT(eos, d.vap, T)};
  state.Tbubble = state.Tdew = T;
  state.d_liq = d.liq;
  state.d_vap = d.vap;
  // The enthalpy is formed with the density and temperature passed in, whatever f holds in those
  // fields. The f returned to the caller is left as aMBWR_dT gave it.
  state.h_liq = enthalpy(f.liq.with_state(d.liq, T)) + kEnthalpyOffset;
  state.h_vap = enthalpy(f.vap.with_state(d.vap, T)) + kEnthalpyOffset;
  state.s_liq = entropy(f.liq) + kEntropyOffset;
  state.s_vap = entropy(f.vap) + kEntropyOffset;
  return f;
}

BothPhases<SaturatedState> saturated_states(const HydrogenMbwrProperties& state) {
  // The values are positional, in the order d, T, h of SaturatedState; reordering its fields would
  // swap them without an error.
  return {{state.d_liq, state.Tbubble, state.h_liq}, {state.d_vap, state.Tdew, state.h_vap}};
}

BothPhases<BoundaryProperties> boundary_properties(const BothPhases<HelmholtzDerivatives>& f) {
  return {boundary_properties(f.liq, kEnthalpyOffset, kEntropyOffset),
          boundary_properties(f.vap, kEnthalpyOffset, kEntropyOffset)};
}

Phase decide_phase(Phase requested, double x) {
  if (requested != Phase::kFromQuality) return requested;
  // The bounds are strict, so a quality of exactly 0 or 1 counts as one phase, and so does NaN.
  // Callers rely on this when they return 1.0 where the phases have merged.
  return x > 0 && x < 1 ? Phase::kTwo : Phase::kOne;
}

void set_one_phase_properties(const MbwrCoefficients& eos, const CheckedMath& math,
                              HydrogenMbwrProperties& state) {
  // The density and temperature must already be in the record. It keeps f as evaluated, and the
  // properties come from a copy that carries the record's own d and T.
  state.f = aMBWR_dT(eos, state.d, state.T);
  const HelmholtzDerivatives f = state.f.with_state(state.d, state.T);
  state.R = f.R_s;
  state.s = entropy(f) + kEntropyOffset;
  state.cv = isochoric_heat_capacity(f);
  state.cp = isobaric_heat_capacity(f, math);
  state.pt = dp_dT(f);
  state.pd = dp_dd(f);
}

void set_mixed_properties(const BothPhases<BoundaryProperties>& boundary,
                          HydrogenMbwrProperties& state) {
  const auto& [liq, vap] = boundary;
  state.R = kGasConstant;
  state.s = mix(liq.s, vap.s, state.x);
  // Unlike its neighbours, this is not a plain mixture by quality: it also depends on the
  // temperature and pressure, so both must be set before.
  state.cv = two_phase_cv(liq, vap, state.x, state.T, state.p);
  state.cp = mix(liq.cp, vap.cp, state.x);
  state.pt = mix(liq.pt, vap.pt, state.x);
  state.pd = mix(liq.pd, vap.pd, state.x);
}

void set_two_phase_derivatives(const SaturationSplines& splines,
                               const BothPhases<SaturatedState>& saturated,
                               const BothPhases<BoundaryProperties>& boundary,
                               const CheckedMath& math, const char* dxdp_text,
                               HydrogenMbwrProperties& state) {
  const auto& [liq, vap] = saturated;
  const SaturationSlopes liquid{boundary.liq, state.dpT, math, kLiquidTexts};
  const SaturationSlopes vapour{boundary.vap, state.dpT, math, kVapourTexts};
  const double p = state.p;
  // One choice for the enthalpy slopes and the volume slopes below, so that the two phases never
  // mix sources within a difference. At exactly the limit the equation of state is still used.
  const bool from_splines = p > kSplineSlopePressure;

  state.dhpv = from_splines ? dew_enthalpy_slope(splines, p) : vapour.enthalpy(vap.T);
  state.dhpl = from_splines ? bubble_enthalpy_slope(splines, p) : liquid.enthalpy(liq.T);
  // The chain rule for v = 1 / d: a density slope of 8 at d = 2 gives -8 / 4 = -2.
  state.dvvdp = math.divide(-1, square(vap.d), kVapourTexts.dv_dd) *
                (from_splines ? dew_density_slope(splines, p) : vapour.density());
  const double dvldp = math.divide(-1, square(liq.d), kLiquidTexts.dv_dd) *
                       (from_splines ? bubble_density_slope(splines, p) : liquid.density());
  state.ddldp = liquid.density();
  state.ddvdp = -state.dvvdp * square(state.d_vap);

  const double latent_heat = vap.h - liq.h;
  // Differentiates x = (h - h_liq) / (h_vap - h_liq) at constant h, so dhpv and dhpl must be set
  // by now. With h = 150, h_liq = 100, h_vap = 300, dhpl = 2 and dhpv = 4 it gives (-50 * 2 - 2 *
  // 200) / 200^2 = -0.0125.
  state.dxdp = math.divide((liq.h - state.h) * (state.dhpv - state.dhpl) - state.dhpl * latent_heat,
                           square(latent_heat), dxdp_text);
  const double volume_gap = math.divide(1, vap.d, "1 / d_vap") - math.divide(1, liq.d, "1 / d_liq");
  // The product rule on v = v_liq + x (v_vap - v_liq): the first term is the change of quality,
  // the second the change of both volumes at fixed quality.
  state.dvdp = volume_gap * state.dxdp + mix(dvldp, state.dvvdp, state.x);
}

}  // namespace tarnwick::hydrogen

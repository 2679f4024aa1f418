// The hydrogen in a freshly filled tank.
#include "model/filling.h"

#include "model/Tarnwick_funcs.h"
#include "model/functions/arrays.h"
#include "model/functions/globals.h"

namespace tarnwick::model {
namespace {

using hydrogen::kCriticalPressure;
using hydrogen::kCriticalTemperature;

// Every state carries the saturated ones at its pressure, so any valid enthalpy gives them. J/kg.
constexpr double kReferenceEnthalpy = 3861774.6119896322;

constexpr double kPhaseNotGiven = 0;
// The floor under the pressure before its logarithm is taken: a filling pressure of zero gives
// log(1e-6), about -13.8, not a domain error.
constexpr double kSmallestPressure = 1.0e-6;     // Pa
// Where the two saturated enthalpies meet, the quality is divided by this and not by zero.
constexpr double kSmallestLatentHeat = 1.0e-15;  // J/kg

// The saturated enthalpies in the quality (h - liquid) / (vapour - liquid_again). They belong to
// no tank by name.
struct QualityOperands {
  // `liquid_again` is a second variable holding the same h_liq: the quality takes one in its
  // numerator and the other in its denominator.
  VariableRef liquid, vapour, liquid_again;
};

// Indexed by tank.id(). Row for row, the names must match those in kQualityText, whose tanks run
// vl, vr, ml, mr.
constexpr PerTank<QualityOperands> kQualityOperands{{
    {"temp_00001229.hl", "temp_00001271.hv", "temp_00001313.hl"},
    {"temp_00001490.hl", "temp_00001532.hv", "temp_00001574.hl"},
    {"temp_00001751.hl", "temp_00001793.hv", "temp_00001835.hl"},
    {"temp_00002012.hl", "temp_00002054.hv", "temp_00002096.hl"},
}};

constexpr SourceText kQualityText{
    "(tank_vl.state_start2.h - temp_00001229.hl) / "
    "max(1.0E-15, temp_00001271.hv - temp_00001313.hl)",
    "(tank_vr.state_start2.h - temp_00001490.hl) / "
    "max(1.0E-15, temp_00001532.hv - temp_00001574.hl)",
    "(tank_ml.state_start2.h - temp_00001751.hl) / "
    "max(1.0E-15, temp_00001793.hv - temp_00001835.hl)",
    "(tank_mr.state_start2.h - temp_00002012.hl) / "
    "max(1.0E-15, temp_00002054.hv - temp_00002096.hl)"};

HydrogenMbwrProperties state_ph(const Tank& tank, double p, double h) {
  HydrogenMbwrProperties state;
  func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_BaseProperties_props_phX_def6(
      tank.rte(), globals_of(tank.rte()).h2_reference_X, &state, p, h, kPhaseNotGiven);
  return state;
}

HydrogenMbwrProperties state_dT(const Tank& tank, double d, double T) {
  HydrogenMbwrProperties state;
  func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_BaseProperties_props_dTX_def50(
      tank.rte(), globals_of(tank.rte()).h2_reference_X, &state, d, T, kPhaseNotGiven);
  return state;
}

// Only the saturated fields of the result (d_liq, d_vap, h_liq, h_vap) are of use to a caller. Its
// d belongs to kReferenceEnthalpy at p and says nothing of the tank.
HydrogenMbwrProperties saturation(const Tank& tank, double p) {
  return state_ph(tank, p, kReferenceEnthalpy);
}

// Of the residual vapour, the part that is not available.
double excluded(const Tank& tank, double residual_mass) {
  // The 0 lets evaluate_available_mass subtract the result and evaluate_required_volume add it
  // without testing the flag again.
  return is_true(tank.excludeResidual()) ? residual_mass : 0;
}

}  // namespace

void evaluate_saturated_densities(const Tank& tank) {
  tank.d_vap_residual() = saturation(tank, tank.p_filling()).d_vap;
  tank.d_liq_start() = saturation(tank, tank.p_filling()).d_liq;
  tank.d_vap_start() = saturation(tank, tank.p_filling()).d_vap;
}

void evaluate_saturated_enthalpies(const Tank& tank) {
  tank.h_liq_start() = saturation(tank, tank.p_filling()).h_liq;
  tank.h_vap_start() = saturation(tank, tank.p_filling()).h_vap;
}

void evaluate_reduced_saturation_temperature(const Tank& tank) {
  // There is no saturation above the critical pressure, so a higher filling pressure is looked up
  // at the critical one.
  const double p = rte_min(rte_max(kSmallestPressure, tank.p_filling()), kCriticalPressure);
  const double log_p = tank.log(p, "log(min(max(1.0E-6, tank_vl.p_filling), 1315000.0))"_text);
  const SaturationSplines& splines = *globals_of(tank.rte()).h2_spline_tables;
  FixedVector<1> reduced;
  func_Corvane_Math_Interpolation_BSplines_Table1D_safeEvaluate_def8(
      tank.rte(), &splines[hydrogen::kTemperatureOfLogP], log_p, reduced.get());
  // Still a fraction of the critical temperature; evaluate_mixture scales it to kelvin and so has
  // to run later.
  tank.T_sat_red() = reduced[0];
}

// Turns the vapour's share of the volume, V_i, into its share of the mass. With V_i = 0.1 and
// densities of 1 and 70, the vapour weighs 0.1 and the liquid 63 per unit volume, so x_start is
// 0.1 / 63.1 = 0.0016. Needs the saturated densities, enthalpies and T_sat_red.
void evaluate_mixture(const Tank& tank) {
  const double vapour = tank.V_i() * tank.d_vap_start();
  const double liquid = (1 - tank.V_i()) * tank.d_liq_start();
  tank.x_start() = tank.divide(
      vapour, vapour + liquid,
      "tank_vl.V_i * tank_vl.d_vap_start / "
      "(tank_vl.V_i * tank_vl.d_vap_start + (1 - tank_vl.V_i) * tank_vl.d_liq_start)"_text);
  tank.h_fg() = tank.h_vap_start() - tank.h_liq_start();
  tank.T_sat() = kCriticalTemperature * tank.T_sat_red();
}

// The lever rule: x_start = 0 gives the liquid's enthalpy and 1 the vapour's. Reads h_fg and
// x_start, so evaluate_mixture comes first.
void evaluate_mean_enthalpy(const Tank& tank) {
  tank.h_start() = tank.h_liq_start() + tank.h_fg() * tank.x_start();
}

void evaluate_mean_density(const Tank& tank) {
  tank.rho_computed() = state_ph(tank, tank.state_start_p(), tank.h_start()).d;
}

void evaluate_recomputed_state(const Tank& tank) {
  tank.state_start2_p() = state_dT(tank, tank.rho_computed(), tank.T_sat()).p;
  tank.state_start2_h() = state_dT(tank, tank.rho_computed(), tank.T_sat()).h;
}

void evaluate_recomputed_saturation(const Tank& tank) {
  const auto [liquid, vapour, liquid_again] = kQualityOperands[tank.id()];
  // All three are taken at the recomputed pressure, not at p_filling, so evaluate_recomputed_state
  // must have run.
  tank.value(liquid) = saturation(tank, tank.state_start2_p()).h_liq;
  tank.value(vapour) = saturation(tank, tank.state_start2_p()).h_vap;
  tank.value(liquid_again) = saturation(tank, tank.state_start2_p()).h_liq;
}

// Above the critical pressure all hydrogen counts as vapour.
void evaluate_recomputed_quality(const Tank& tank) {
  double quality = 1;
  if (tank.state_start2_p() / kCriticalPressure <= 1) {
    const auto [liquid, vapour, liquid_again] = kQualityOperands[tank.id()];
    const double latent_heat = tank.value(vapour) - tank.value(liquid_again);
    quality = tank.divide(tank.state_start2_h() - tank.value(liquid),
                          rte_max(kSmallestLatentHeat, latent_heat), kQualityText);
  }
  // Liquid below saturation gives a negative quotient and superheated vapour one above 1; both are
  // cut to the range 0 to 1.
  tank.x_computed() = rte_min(1, rte_max(0, quality));
}

void evaluate_recomputed_vapour_fraction(const Tank& tank) {
  // Vapour mass per vapour volume, over vapour mass per total mass, leaves the total mass per
  // vapour volume.
  const double mass_per_vapour_volume = tank.divide(
      tank.d_vap_start(), tank.x_computed(), "tank_vl.d_vap_start / tank_vl.x_computed"_text);
  // The formula of evaluate_mixture solved for V_i. With x = 0.5 and densities of 1 and 70 it
  // gives 70 / (70 - 1 + 2) = 0.986.
  tank.V_i_computed() = tank.divide(
      tank.d_liq_start(), tank.d_liq_start() - tank.d_vap_start() + mass_per_vapour_volume,
      "tank_vl.d_liq_start / (tank_vl.d_liq_start - tank_vl.d_vap_start + "
      "tank_vl.d_vap_start / tank_vl.x_computed)"_text);
}

void evaluate_residual_mass(const Tank& tank) {
  tank.massHydResidual() = tank.V_inner() * tank.d_vap_residual();
}

void evaluate_total_mass(const Tank& tank) {
  const double specific_volume =
      tank.divide(1, tank.rho_computed(), "1.0 / tank_vl.rho_computed"_text);
  // The two minus signs cancel, leaving V_inner times rho_computed: a volume of 2 at density 60
  // gives -2 / -(1 / 60) = 120. The result goes into the first argument.
  tank.divide_or_hold(tank.massHydTotal(), -tank.V_inner(), -specific_volume,
                      "(- tank_vl.V_inner) / (- 1.0 / tank_vl.rho_computed)"_text);
}

// A tank holds at least its residual vapour, d_vap_residual V, and full of vapour exactly that. Its
// density, found from its pressure and enthalpy, misses the saturated vapour's there by a relative
// 2e-9 or less, either way, so that what is available would come out as rounding, even negative:
// it is 0.
void evaluate_available_mass(const Tank& tank) {
  // With excludeResidual off, a tank full of vapour keeps its whole mass as available.
  const bool is_residual_only = tank.V_i() == 1 && is_true(tank.excludeResidual());
  const double available = tank.massHydTotal() - excluded(tank, tank.massHydResidual());
  tank.massHydAvail() = is_residual_only || available < 0 ? 0 : available;
}

// Runs the mass calculation backwards: here massHydAvail is given and V_inner is overwritten. An
// available 100 and a remaining 2 at density 51 need a volume of 2.
void evaluate_required_volume(const Tank& tank) {
  tank.massHydTotal() = excluded(tank, tank.massHydRemaining()) + tank.massHydAvail();
  tank.V_inner() = tank.divide(tank.massHydTotal(), tank.rho_computed(),
                               "tank_vl.massHydTotal / tank_vl.rho_computed"_text);
}

// Zero when the assumed massHydRemaining equals the vapour that fills V_inner; positive when that
// vapour weighs more. Call evaluate_required_volume first, since it sets V_inner from the same
// massHydRemaining.
double remaining_mass_balance(const Tank& tank) {
  return tank.V_inner() * tank.d_vap_residual() - tank.massHydRemaining();
}

}  // namespace tarnwick::model

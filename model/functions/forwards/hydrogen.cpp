// The hydrogen functions under their Modelica names.

#include "model/Tarnwick_funcs.h"
#include "model/functions/forwards/outputs.h"
#include "model/functions/globals.h"
#include "model/functions/hydrogen/equation_of_state.h"
#include "model/functions/hydrogen/helmholtz_relations.h"
#include "model/functions/hydrogen/inverse.h"
#include "model/functions/hydrogen/phase_equilibrium.h"
#include "model/functions/hydrogen/properties.h"
#include "model/functions/hydrogen/saturation.h"

namespace tarnwick {
namespace {

// Compares exactly: 1 gives kOne and 2 gives kTwo. Everything else, including 0, 1.5 and NaN,
// falls through to kFromQuality, so an unknown code is not reported.
Phase to_phase(double code) {
  return code == 1 ? Phase::kOne : code == 2 ? Phase::kTwo : Phase::kFromQuality;
}

}  // namespace

// f is both input and output. The caller sets d and T in it beforehand; the derivatives at delta
// and tau are computed apart from it, and the record is then replaced as a whole.
void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_ar_def16(rte_t* rte, double delta,
                                                                          double tau,
                                                                          HelmholtzDerivatives* f) {
  const HelmholtzDerivatives part =
      hydrogen::residual_part(*globals_of(rte).h2_mbwr_coefficients, delta, tau);
  // f->d and f->T are read before the assignment overwrites them. Without with_state, the caller's
  // density and temperature would not be carried over explicitly.
  if (f != nullptr) *f = part.with_state(f->d, f->T);
}

// Works like the residual function above, but also keeps the caller's R_s, so d, T and R_s must
// all be set in f before the call.
void func_Quellmark_Media_Data_HydrogenYounglove1982_a0_def17(rte_t*, double delta, double tau,
                                                              HelmholtzDerivatives* f) {
  HelmholtzDerivatives part = hydrogen::ideal_part(delta, tau);
  // This must stay ahead of the next line, which already reads from f.
  if (f == nullptr) return;
  // The assignment below replaces the whole record, so the gas constant has to be moved into the
  // new one first.
  part.R_s = f->R_s;
  *f = part.with_state(f->d, f->T);
}

// Here d and T are arguments, so f is a pure output and needs no preparation, unlike in the two
// functions above. The composition X does not enter the result.
void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_aMBWR_dT_def15(
    rte_t* rte, double d, double T, const rte_array_t* /*X*/, HelmholtzDerivatives* f) {
  put(f, hydrogen::aMBWR_dT(*globals_of(rte).h2_mbwr_coefficients, d, T));
}

// The input record is dereferenced without a test, so f must point to a filled record, such as the
// one aMBWR_dT gives.
void func_Modelica_Media_Common_Helmholtz_ph_def20(rte_t*, const HelmholtzDerivatives* f,
                                                   NewtonDerivatives* derivatives) {
  put(derivatives, hydrogen::newton_derivatives(*f));
}

void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_HelmholtzSupportFunctions_helmholtzToBoundaryProps_def24(
    rte_t*, const HelmholtzDerivatives* f, double h0, double s0, BoundaryProperties* boundary) {
  put(boundary, hydrogen::boundary_properties(*f, h0, s0));
}

void func_Modelica_Media_Common_cv2Phase_def28(rte_t* rte, const BoundaryProperties* liq,
                                               const BoundaryProperties* vap, double x, double T,
                                               double p, double* cv) {
  put(cv, func_Modelica_Media_Common_cv2Phase_exp28(rte, liq, vap, x, T, p));
}

// Both boundary records are dereferenced and must be given. The liquid side comes first; the types
// are the same, so swapped arguments would still compile.
double func_Modelica_Media_Common_cv2Phase_exp28(rte_t*, const BoundaryProperties* liq,
                                                 const BoundaryProperties* vap, double x, double T,
                                                 double p) {
  return hydrogen::two_phase_cv(*liq, *vap, x, T, p);
}

void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_saturationTemperature_def7(
    rte_t* rte, double p, const rte_array_t* X, double* Tsat) {
  put(Tsat, func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_saturationTemperature_exp7(
                rte, p, X));
}

// Looks the temperature up in the spline tables and not in the MBWR equation, so no iteration is
// started here. X is accepted for the signature and ignored.
double func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_saturationTemperature_exp7(
    rte_t* rte, double p, const rte_array_t* /*X*/) {
  return hydrogen::saturation_temperature(*globals_of(rte).h2_spline_tables, p);
}

void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_saturationPressure_def51(
    rte_t* rte, double T, const rte_array_t* X, double* psat) {
  put(psat, func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_saturationPressure_exp51(
                rte, T, X));
}

// Takes the temperature and uses the same set of spline tables as the saturation temperature does.
// X is ignored here too.
double func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_saturationPressure_exp51(
    rte_t* rte, double T, const rte_array_t* /*X*/) {
  return hydrogen::saturation_pressure(*globals_of(rte).h2_spline_tables, T);
}

void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_bubbleDensity_def12(
    rte_t* rte, const SaturationProperties* sat, double* dl) {
  put(dl,
      func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_bubbleDensity_exp12(rte, sat));
}

// The lookup goes by sat->Tsat alone. A pressure in the record that does not fit this temperature
// would go unnoticed, so Tsat must be set correctly.
double func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_bubbleDensity_exp12(
    rte_t* rte, const SaturationProperties* sat) {
  return hydrogen::bubble_density(*globals_of(rte).h2_spline_tables, sat->Tsat);
}

void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_dewDensity_def13(
    rte_t* rte, const SaturationProperties* sat, double* dv) {
  put(dv, func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_dewDensity_exp13(rte, sat));
}

// Like the bubble density, this depends on nothing in the record but Tsat.
double func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_dewDensity_exp13(
    rte_t* rte, const SaturationProperties* sat) {
  return hydrogen::dew_density(*globals_of(rte).h2_spline_tables, sat->Tsat);
}

void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_bubbleDensity_pX_der_def27(
    rte_t* rte, const rte_array_t* X, double p, double h, double dp, double* derivative) {
  put(derivative,
      func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_bubbleDensity_pX_der_exp27(
          rte, X, p, h, dp));
}

// Applies the chain rule: the slope along the bubble line with respect to p, times the given
// change dp. With a slope of 0.002 and dp = 500, the result is 1; with dp = 0 and a finite slope
// it is 0. The enthalpy h has no influence, because a property on the saturation line is a
// function of pressure alone.
double func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_bubbleDensity_pX_der_exp27(
    rte_t* rte, const rte_array_t* /*X*/, double p, double /*h*/, double dp) {
  return hydrogen::bubble_density_slope(*globals_of(rte).h2_spline_tables, p) * dp;
}

void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_dewDensity_pX_der_def0(
    rte_t* rte, const rte_array_t* X, double p, double h, double dp, double* derivative) {
  put(derivative,
      func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_dewDensity_pX_der_exp0(rte, X, p,
                                                                                         h, dp));
}

// The same chain rule on the dew line. The slope is taken at p, so p and dp must belong to the
// same pressure and use the same unit.
double func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_dewDensity_pX_der_exp0(
    rte_t* rte, const rte_array_t* /*X*/, double p, double /*h*/, double dp) {
  return hydrogen::dew_density_slope(*globals_of(rte).h2_spline_tables, p) * dp;
}

void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_bubbleEnthalpy_pX_der_def26(
    rte_t* rte, const rte_array_t* X, double p, double h, double dp, double* derivative) {
  put(derivative,
      func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_bubbleEnthalpy_pX_der_exp26(
          rte, X, p, h, dp));
}

// Here the slope is that of the bubble enthalpy, and h is still ignored: it is the enthalpy of the
// fluid, not of the boundary.
double func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_bubbleEnthalpy_pX_der_exp26(
    rte_t* rte, const rte_array_t* /*X*/, double p, double /*h*/, double dp) {
  return hydrogen::bubble_enthalpy_slope(*globals_of(rte).h2_spline_tables, p) * dp;
}

void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_dewEnthalpy_pX_der_def25(
    rte_t* rte, const rte_array_t* X, double p, double h, double dp, double* derivative) {
  put(derivative,
      func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_dewEnthalpy_pX_der_exp25(
          rte, X, p, h, dp));
}

// The dew-side counterpart. The argument order X, p, h, dp is common to these derivative
// functions, and p, h and dp are all plain doubles, so a swap would compile.
double func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_dewEnthalpy_pX_der_exp25(
    rte_t* rte, const rte_array_t* /*X*/, double p, double /*h*/, double dp) {
  return hydrogen::dew_enthalpy_slope(*globals_of(rte).h2_spline_tables, p) * dp;
}

// dl0 and dv0 are the starting densities of the liquid and the vapour, and tolp and tolg the
// tolerances. The two parameters between them keep their places in the signature but do not reach
// the solver.
void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_PhaseEquilibrium_psat_t_def14(
    rte_t* rte, double T, double dl0, double dv0, double /*unused1*/, double /*unused2*/,
    double tolp, double tolg, double* psat, double* dl, double* dv, double* e) {
  // One solution supplies all four outputs, so the pressure, both densities and e belong together.
  const hydrogen::Equilibrium result =
      hydrogen::psat_t(*globals_of(rte).h2_mbwr_coefficients, T, dl0, dv0, tolp, tolg);
  put(psat, result.psat);
  put(dl, result.dl);
  put(dv, result.dv);
  put(e, result.e);
}

// Does the whole calculation and returns the pressure alone. The densities and e are dropped, so a
// caller that has to look at e must use the def form.
double func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_PhaseEquilibrium_psat_t_exp14(
    rte_t* rte, double T, double dl0, double dv0, double /*unused1*/, double /*unused2*/,
    double tolp, double tolg) {
  return hydrogen::psat_t(*globals_of(rte).h2_mbwr_coefficients, T, dl0, dv0, tolp, tolg).psat;
}

// Finds a density from p and T, starting at dguess. The outcome of the search is reported through
// error, and d is written whether or not it failed, so callers should look at error before they
// use d.
void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_PhaseEquilibrium_dofpt_internal_def18(
    rte_t* rte, double p, double T, double dguess, double tol, const rte_array_t* /*X*/, double* d,
    double* error) {
  const hydrogen::DensityResult result =
      hydrogen::dofpt_internal(*globals_of(rte).h2_mbwr_coefficients, p, T, dguess, tol);
  put(d, result.d);
  // The explicit double converts the failure indicator to the type of the Modelica output;
  // deduction from both arguments could yield two different types.
  put<double>(error, result.failed);
}

// Returns the density without the failure indicator, so a failed search cannot be told from a good
// one by this result.
double
func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_PhaseEquilibrium_dofpt_internal_exp18(
    rte_t* rte, double p, double T, double dguess, double tol, const rte_array_t* /*X*/) {
  return hydrogen::dofpt_internal(*globals_of(rte).h2_mbwr_coefficients, p, T, dguess, tol).d;
}

// The output record stands between the inputs in this signature. A phase of 1 or 2 prescribes the
// region, and any other number leaves the choice to the quality, as to_phase decides.
void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_BaseProperties_props_phX_def6(
    rte_t* rte, const rte_array_t* /*X*/, HydrogenMbwrProperties* state, double p, double h,
    double phase) {
  put(state, hydrogen::props_phX(globals_of(rte).hydrogen(), p, h, to_phase(phase)));
}

// The same as props_phX for given density and temperature; the phase codes are read in the same
// way.
void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_BaseProperties_props_dTX_def50(
    rte_t* rte, const rte_array_t* /*X*/, HydrogenMbwrProperties* state, double d, double T,
    double phase) {
  put(state, hydrogen::props_dTX(globals_of(rte).hydrogen(), d, T, to_phase(phase)));
}

void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_Inverses_dtofph_def19(
    rte_t* rte, const rte_array_t* /*X*/, double* d, double* T, double* flag, double p, double h,
    double hl, double hv, double Tbubble, double Tdew, double dl, double dv, double delp,
    double delh) {
  // The loose numbers are regrouped by side, each as density, temperature and enthalpy: the bubble
  // point first, then the dew point, and last the tolerances for p and h. All are doubles, so the
  // compiler would not notice a changed order.
  const hydrogen::InverseResult result = hydrogen::dtofph(
      *globals_of(rte).h2_mbwr_coefficients, p, h, {dl, Tbubble, hl}, {dv, Tdew, hv}, {delp, delh});
  put(d, result.d);
  put(T, result.T);
  put<double>(flag, result.failed);
}

// Repeats the call of the def form but returns the density alone. The temperature and the failure
// indicator are lost, and the grouping of the arguments must be kept the same in both places.
double func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_Inverses_dtofph_exp19(
    rte_t* rte, const rte_array_t* /*X*/, double p, double h, double hl, double hv, double Tbubble,
    double Tdew, double dl, double dv, double delp, double delh) {
  return hydrogen::dtofph(*globals_of(rte).h2_mbwr_coefficients, p, h, {dl, Tbubble, hl},
                          {dv, Tdew, hv}, {delp, delh})
      .d;
}

}  // namespace tarnwick

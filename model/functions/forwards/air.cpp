// The air functions under their Modelica names.

#include <algorithm>

#include "model/Tarnwick_funcs.h"
#include "model/functions/air/transport.h"
#include "model/functions/checks.h"
#include "model/functions/forwards/outputs.h"
#include "model/functions/globals.h"

namespace tarnwick {
namespace {

// Turns a runtime array of any length into the fixed per-species form. The values start at zero
// and the smaller of the two lengths is copied, so a short array leaves the remaining species at
// zero and surplus elements are ignored. Nothing is reported here; a caller that needs exact sizes
// has to compare them first.
PerSpecies<double> per_species(const rte_array_t& array) {
  PerSpecies<double> values{};
  std::copy_n(array.var, std::min(array.num_elems, kAirSpeciesCount), values.begin());
  return values;
}

// Modelica counts species from 1 and passes the index as a real number, so i = 1 selects record 0
// and i = 2 record 1. The index is not checked here, and callers must keep it between 1 and the
// number of records.
const NasaSpeciesData& nasa_data(rte_t* rte, double i) {
  return (*globals_of(rte).air_nasa_data)[to_int(i - 1)];
}

// The size has to be tested on the runtime array, because per_species would hide a mismatch by
// cutting or padding. fail_assertion returns when there is no try point, and the calculation then
// goes on with that adjusted composition.
double checked_conductivity(rte_t* rte, double T, const rte_array_t& X, const char* mismatch) {
  // The text goes in as an argument of "%s", so a percent sign in it would not be read as a format
  // directive.
  if (X.num_elems != kAirSpeciesCount) fail_assertion(RTE_ASSERT_ERROR, "%s", mismatch);
  return air::thermal_conductivity(globals_of(rte).air(), T, per_species(X));
}

}  // namespace

// The def form stores through a pointer what the exp form returns. It calls the exp form for this,
// so a change to the calculation belongs there and reaches both.
void func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_thermalConductivity_pTX_def34(
    rte_t* rte, double p, double T, const rte_array_t* X, double* lambda) {
  put(lambda, func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_thermalConductivity_pTX_exp34(
                  rte, p, T, X));
}

// The pressure is part of the Modelica signature but has no influence: the result depends on T and
// X.
double func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_thermalConductivity_pTX_exp34(
    rte_t* rte, double /*p*/, double T, const rte_array_t* X) {
  return checked_conductivity(
      rte, T, *X,
      "Mismatching sizes in "
      "Corvane.Media.PreDefined.IdealGases.NasaAirMixture.thermalConductivity_pTX");
}

// X passes through per_species without a size check, so a wrong length shows up as zero or dropped
// fractions in the state, not as an assertion.
void func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_setState_pTX_def43(
    rte_t*, double p, double T, const rte_array_t* X, NasaAirState* state) {
  put(state, {p, T, per_species(*X)});
}

void func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_thermalConductivity_def35(
    rte_t* rte, const NasaAirState* state, double* lambda) {
  put(lambda, func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_thermalConductivity_exp35(
                  rte, state));
}

// The composition in the state already has the per-species form, so neither a conversion nor a
// size check is needed. The pressure in the state is not read.
double func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_thermalConductivity_exp35(
    rte_t* rte, const NasaAirState* state) {
  return air::thermal_conductivity(globals_of(rte).air(), state->T, state->X);
}

void func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_thermalConductivity_pTX_def36(
    rte_t* rte, double p, double T, const rte_array_t* X, double* lambda) {
  put(lambda,
      func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_thermalConductivity_pTX_exp36(
          rte, p, T, X));
}

// Gives the same result as exp34; the two differ in the function name that the assertion message
// reports.
double
func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_thermalConductivity_pTX_exp36(
    rte_t* rte, double /*p*/, double T, const rte_array_t* X) {
  return checked_conductivity(rte, T, *X,
                              "Mismatching sizes in "
                              "Corvane.Media.PreDefined.IdealGases.NasaAirMixture."
                              "TransportProperties.thermalConductivity_pTX");
}

void func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_thermalConductivity_def37(
    rte_t* rte, double T, const rte_array_t* X, double* lambda) {
  put(lambda,
      func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_thermalConductivity_exp37(
          rte, T, X));
}

// Unlike the pTX variants, this one accepts an X of any length and lets per_species cut it or pad
// it with zeros.
double
func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_thermalConductivity_exp37(
    rte_t* rte, double T, const rte_array_t* X) {
  return air::thermal_conductivity(globals_of(rte).air(), T, per_species(*X));
}

void func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_dynamicViscosityLowPressure_def38(
    rte_t* rte, double T, double Tc, double M, double Vc, double w, double mu, double k,
    double* eta) {
  put(eta,
      func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_dynamicViscosityLowPressure_exp38(
          rte, T, Tc, M, Vc, w, mu, k));
}

double
func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_dynamicViscosityLowPressure_exp38(
    rte_t*, double T, double Tc, double M, double Vc, double w, double mu, double k) {
  // Designated initializers must follow the order in which the struct declares its members, so
  // reordering the struct breaks this line. M, Tc, Vc, w and mu describe the species, while k is
  // passed beside them.
  const SpeciesFluidConstants species{.molar_mass = M,
                                      .critical_temperature = Tc,
                                      .critical_molar_volume = Vc,
                                      .acentric_factor = w,
                                      .dipole_moment = mu};
  return air::low_pressure_viscosity(species, T, k);
}

void func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_thermalConductivityEstimate_def39(
    rte_t* rte, double T, double eta, double R, double i, double* lambda) {
  put(lambda,
      func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_thermalConductivityEstimate_exp39(
          rte, T, eta, R, i));
}

// The heat capacity comes from the record of species i at the same T, by the same calls as in
// cp_T, so the two functions agree. The viscosity eta and the gas constant R are the caller's.
double
func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_thermalConductivityEstimate_exp39(
    rte_t* rte, double T, double eta, double R, double i) {
  return air::species_conductivity(eta, air::heat_capacity(nasa_data(rte, i), T), R);
}

void func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_cp_T_def40(
    rte_t* rte, double T, double i, double* cp) {
  put(cp, func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_cp_T_exp40(
              rte, T, i));
}

double func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_cp_T_exp40(
    rte_t* rte, double T, double i) {
  return air::heat_capacity(nasa_data(rte, i), T);
}

void func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_lowPressureThermalConductivity_def41(
    rte_t* rte, const rte_array_t* y, const rte_array_t* Tc, const rte_array_t* Pc,
    const rte_array_t* M, const rte_array_t* lambda, double T, double* mixture) {
  put(mixture,
      func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_lowPressureThermalConductivity_exp41(
          rte, y, Tc, Pc, M, lambda, T));
}

// Gathers parallel arrays into one record per component. The length of y sets the count, and the
// other arrays are indexed without a check, so each must have at least as many elements: with four
// in y, var[3] is read from all of them.
double
func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_lowPressureThermalConductivity_exp41(
    rte_t*, const rte_array_t* y, const rte_array_t* Tc, const rte_array_t* Pc,
    const rte_array_t* M, const rte_array_t* lambda, double T) {
  // The components live in this memory, so it must stay in scope until mixture_conductivity has
  // returned.
  ScratchMemory memory;
  const auto components = memory.allocate<air::Component>(y->num_elems);
  for (int i = 0; i < y->num_elems; ++i) {
    components[i] = air::component(y->var[i], Tc->var[i], Pc->var[i], M->var[i], lambda->var[i], T);
  }
  return air::mixture_conductivity(components);
}

void func_Corvane_Media_Functions_massToMoleFractions_def42(rte_t*, const rte_array_t* X,
                                                            const rte_array_t* MMX,
                                                            rte_array_t* y) {
  // Declared before the call because output may draw on it for the result, which has as many
  // elements as X.
  ScratchMemory memory;
  air::mass_to_mole_fractions(X->elements(), MMX->elements(), output(memory, y, X->num_elems));
}

}  // namespace tarnwick

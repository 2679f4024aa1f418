// The record through which a model instance reaches the constant data of its media.
#pragma once

#include "model/functions/air/data.h"
#include "model/functions/hydrogen/data.h"
#include "rte/instance/instance.h"
#include "rte/support/array.h"

namespace tarnwick {

// Every slot points at constant data that all instances share.
struct model_globals_t {
  const rte_array_t* h2_reference_X = nullptr;  // The mass fractions of pure hydrogen, {1}.
  const SaturationSplines* h2_spline_tables = nullptr;
  const MbwrCoefficients* h2_mbwr_coefficients = nullptr;
  const PerSpecies<SpeciesFluidConstants>* air_fluid_constants = nullptr;
  const PerSpecies<double>* air_R = nullptr;
  const PerSpecies<NasaSpeciesData>* air_nasa_data = nullptr;

  HydrogenData hydrogen() const { return {*h2_mbwr_coefficients, *h2_spline_tables}; }
  AirData air() const { return {*air_fluid_constants, *air_R, *air_nasa_data}; }
};

// The model's rte_new puts an empty model_globals_t into `rte->globals`.
inline model_globals_t& globals_of(rte_t* rte) {
  return *static_cast<model_globals_t*>(rte->globals.get());
}

// Fills the slots, before any model function runs. Returns 0.
extern "C" int model_init_eval_independent_globals(rte_t* rte);

}  // namespace tarnwick

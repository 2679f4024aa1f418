/*
 * Points the slots of an instance's globals record at constant tables shared by all instances, so
 * nothing is copied or owned here, and the record itself must exist before the function runs.
 */
#include "model/functions/globals.h"

namespace tarnwick {
namespace {

// A descriptor cannot say that its elements are constant; nothing writes through this one.
constexpr int kSubstanceCount = 1;
constexpr double kPureFraction = 1.0;
constexpr rte_array_t kPureHydrogen{.size = const_cast<int*>(&kSubstanceCount),
                                    .num_dims = 1,
                                    .num_elems = kSubstanceCount,
                                    .var = const_cast<double*>(&kPureFraction)};

}  // namespace

int model_init_eval_independent_globals(rte_t* rte) {
  // A whole record is assigned, so a slot left out of this list would become null.
  globals_of(rte) = {.h2_reference_X = &kPureHydrogen,
                     .h2_spline_tables = &kSaturationSplines,
                     .h2_mbwr_coefficients = &kMbwrCoefficients,
                     .air_fluid_constants = &kAirFluidConstants,
                     .air_R = &kAirGasConstants,
                     .air_nasa_data = &kAirNasaData};
  return 0;
}

}  // namespace tarnwick

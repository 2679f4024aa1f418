// The life of an instance: start-up, experiment, initialization and termination. Each function with
// a result returns 0, or a non-zero code after logging the reason.
#pragma once

#include "rte/instance/instance.h"
#include "rte/support/types.h"

namespace tarnwick {

extern "C" {

// Builds the model in `rte`, and evaluates its start values and options. `resource_location` must
// outlive the instance. After a failure the instance is good only for rte_delete.
int rte_me_init(rte_callbacks_t* rte_callbacks, rte_t* rte, const char* GUID,
                const char* resource_location);
int rte_me_init_modules(rte_t* rte);
void rte_me_delete_modules(rte_t* rte);

// Puts the options into effect and derives the tolerances.
void rte_setup_experiment(rte_t* rte, rte_boolean tolerance_defined, rte_real_t relative_tolerance,
                          rte_real_t start_time, rte_boolean stop_time_defined,
                          rte_real_t stop_time);

// Evaluates the dependent parameters for the last time, and solves the initialization system.
int rte_initialize(rte_t* rte);

// Brings the variables up to date and destroys the external objects. Nothing can be set afterwards.
int rte_update_and_terminate(rte_t* rte);

// Lets the domain warnings and assertion messages that have been used up appear again.
void rte_me_reset_warnings(rte_t* rte);

}  // extern "C"

// Whether a reader of variables must evaluate the equations first. Before initialization there is
// nothing to evaluate them from, and after termination the external objects are gone.
inline bool needs_evaluation(const rte_t* rte) {
  return rte->recomputeVariables == 1 && rte->is_initialized == 1 && rte->user_terminate == 0;
}

}  // namespace tarnwick

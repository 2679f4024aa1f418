// The model's evaluation sequences, in the order in which an instance runs them. Each is called
// inside a try point and returns 0 on success.
#pragma once

#include "rte/instance/model.h"

namespace tarnwick::model {

extern "C" {

// The constant records, then the start values.
int model_init_eval_independent(rte_t* rte);
int model_init_eval_independent_start(rte_t* rte);

// All that follows from the parameters without solving a block, in three consecutive slices. Every
// run assigns everything anew and replaces the external objects.
int model_init_eval_dependent(rte_t* rte);
int model_init_eval_dependent_parameters(rte_t* rte);
int model_init_eval_dependent_parameters_0(rte_t* rte);
int model_init_eval_dependent_parameters_1(rte_t* rte);
int model_init_eval_dependent_parameters_2(rte_t* rte);
int model_init_eval_dependent_variables(rte_t* rte);

// The equations, for initialization and for simulation. The two differ in their order and in whose
// blocks they solve. Both go on after a block has failed, so that the log names every tank that
// cannot be sized, and return the results of all blocks ORed together.
int model_ode_initialize(rte_t* rte);
int model_ode_initialize_base(rte_t* rte);
int model_ode_derivatives(rte_t* rte);
int model_ode_derivatives_base(rte_t* rte);

int model_ode_event_indicators(rte_t* rte, rte_real_t** res);
int model_ode_update_old(rte_t* rte);

}  // extern "C"

}  // namespace tarnwick::model

// The runtime's calls into the model. Each runs inside a try point, and returns the callback's
// result or -1 when the model raised an error.
#pragma once

#include <cstddef>

#include "rte/instance/model.h"
#include "rte/support/types.h"

namespace tarnwick {

extern "C" {

int rte_generic_func(rte_t* rte, rte_generic_func_t func);

int rte_ode_derivatives(rte_t* rte);
int rte_ode_derivatives_dir_der(rte_t* rte);
int rte_ode_update_old(rte_t* rte);
int rte_ode_initialize(rte_t* rte);
int rte_ode_next_time_event(rte_t* rte, rte_time_event_t* event);
int rte_ode_state_nominals(rte_t* rte, rte_real_t* nominals, std::size_t nx);
int rte_dae_R(rte_t* rte, rte_real_t* res);
int rte_destruct_external_objects(rte_t* rte);
int rte_init_delay_blocks(rte_t* rte);
int rte_sample_delay_blocks(rte_t* rte);

// Parameters are evaluated only while they are stale and the instance is not initialized. A failure
// is logged and leaves them stale.
int rte_init_eval_generic(rte_t* rte, rte_generic_func_t prerequisite, rte_int_t* dirty_flag,
                          rte_generic_func_t eval_function, const char* error_log_item,
                          const char* error_log_message);
int rte_init_eval_independent(rte_t* rte);
int rte_init_eval_dependent(rte_t* rte);
void rte_init_eval_independent_set_dirty(rte_t* rte);
void rte_init_eval_dependent_set_dirty(rte_t* rte);

}  // extern "C"

}  // namespace tarnwick

// What rte_new uses and registers besides the evaluation sequences. The functions that the runtime
// calls by name are declared in rte/instance/model.h.
#pragma once

#include <cstddef>

#include "rte/instance/model.h"
#include "rte/instance/string_store.h"

namespace tarnwick {

extern "C" {

// Partitions the string store.
int rte_z_offset_strings(rte_z_t* z);

// The model has no states, delays, time events or directional derivatives: these write nothing and
// return 0.
int model_ode_state_nominals(rte_t* rte, rte_real_t* nominals, std::size_t n);
int model_ode_state_nominals_pre_init(rte_t* rte, rte_real_t* nominals, std::size_t n);
int model_ode_state_nominals_post_init(rte_t* rte, rte_real_t* nominals, std::size_t n);
int model_init_delay(rte_t* rte);
int model_sample_delay(rte_t* rte);
int model_ode_next_time_event(rte_t* rte, rte_time_event_t* event);
int model_ode_derivatives_dir_der(rte_t* rte);

}  // extern "C"

}  // namespace tarnwick

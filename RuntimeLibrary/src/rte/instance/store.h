// Access to the segments of the variable store, and copies between its generations of values.
#pragma once

#include "rte/instance/instance.h"
#include "rte/support/types.h"

namespace tarnwick {

extern "C" {

// The first element of each segment.
rte_real_t* rte_get_real_ci(rte_t* rte);
rte_real_t* rte_get_real_cd(rte_t* rte);
rte_real_t* rte_get_real_pi(rte_t* rte);
rte_real_t* rte_get_real_pd(rte_t* rte);
rte_real_t* rte_get_integer_ci(rte_t* rte);
rte_real_t* rte_get_integer_cd(rte_t* rte);
rte_real_t* rte_get_integer_pi(rte_t* rte);
rte_real_t* rte_get_integer_pd(rte_t* rte);
rte_real_t* rte_get_boolean_ci(rte_t* rte);
rte_real_t* rte_get_boolean_cd(rte_t* rte);
rte_real_t* rte_get_boolean_pi(rte_t* rte);
rte_real_t* rte_get_boolean_pd(rte_t* rte);
rte_real_t* rte_get_real_dx(rte_t* rte);
rte_real_t* rte_get_real_x(rte_t* rte);
rte_real_t* rte_get_real_u(rte_t* rte);
rte_real_t* rte_get_real_w(rte_t* rte);
rte_real_t* rte_get_t(rte_t* rte);
rte_real_t* rte_get_real_d(rte_t* rte);
rte_real_t* rte_get_integer_d(rte_t* rte);
rte_real_t* rte_get_integer_u(rte_t* rte);
rte_real_t* rte_get_boolean_d(rte_t* rte);
rte_real_t* rte_get_boolean_u(rte_t* rte);
rte_real_t* rte_get_sw(rte_t* rte);

rte_real_t* rte_get_z(rte_t* rte);
rte_real_t* rte_get_z_last(rte_t* rte);
int rte_get_z_size(rte_t* rte);
rte_string_t* rte_get_string_z(rte_t* rte);

int rte_is_real_input(const rte_t* rte, int index);
int rte_is_integer_input(const rte_t* rte, int index);
int rte_is_boolean_input(const rte_t* rte, int index);

// Makes the current values the previous ones, which the pre() operator reads.
int rte_copy_pre_values(rte_t* rte);

// The last successful values are those of the last accepted step or event. Constants and parameters
// are never saved among them.
int rte_save_last_successful_values(rte_t* rte);
int rte_reset_last_successful_values(rte_t* rte);           // The whole store.
int rte_reset_last_internal_successful_values(rte_t* rte);  // All that was saved.
int rte_reset_internal_variables(rte_t* rte);               // That, less time, states and inputs.

}  // extern "C"

inline rte_real_t model_time(const rte_t* rte) { return rte->z[rte->offs_t]; }

}  // namespace tarnwick

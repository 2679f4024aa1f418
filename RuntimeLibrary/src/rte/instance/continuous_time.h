// What an integrator needs between events. Setting time or states only marks the equations as
// stale; the next reader evaluates them. Each function returns 0, or -1 after logging the reason.
#pragma once

#include <cstddef>

#include "rte/support/types.h"

namespace tarnwick {

struct rte_t;

extern "C" {

// Going back in time first returns the internal variables to the last accepted step.
int rte_set_time(rte_t* rte, rte_real_t time);

// These three handle the first nx states.
int rte_set_continuous_states(rte_t* rte, const rte_real_t* x, std::size_t nx);
int rte_get_continuous_states(rte_t* rte, rte_real_t* x, std::size_t nx);
int rte_get_derivatives(rte_t* rte, rte_real_t* derivatives, std::size_t nx);

// The nominals are positive. nx must be the number of states.
int rte_get_nominal_continuous_states(rte_t* rte, rte_real_t* x_nominal, std::size_t nx);

// Writes one indicator for each relation, for which ni must leave room.
int rte_get_event_indicators(rte_t* rte, rte_real_t* eventIndicators, std::size_t ni);

// Accepts the current point. `triggered_event` tells whether the model needs other states.
int rte_completed_integrator_step(rte_t* rte, rte_real_t* triggered_event);
int rte_block_completed_integrator_step(rte_t* rte);

// The setters without their refusals.
int rte_set_time_impl(rte_t* rte, rte_real_t time);
int rte_set_continuous_states_impl(rte_t* rte, const rte_real_t* x, std::size_t nx);
// The getters without the check of their counts.
int rte_get_derivatives_impl(rte_t* rte, rte_real_t* derivatives, std::size_t nx);
int rte_get_event_indicators_impl(rte_t* rte, rte_real_t* eventIndicators, std::size_t ni);

}  // extern "C"

}  // namespace tarnwick

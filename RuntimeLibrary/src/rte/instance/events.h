// Event mode: the global fixed-point iteration over the model's discrete variables, and the
// bookkeeping of time events. Each function returns 0, or -1 after logging the reason.
#pragma once

#include "rte/instance/model.h"
#include "rte/support/types.h"

namespace tarnwick {

struct rte_event_info_t {
  rte_boolean iteration_converged = 0;
  rte_boolean state_value_references_changed = 0;
  rte_boolean state_values_changed = 0;
  rte_boolean nominals_of_states_changed = 0;
  rte_boolean terminate_simulation = 0;
  rte_boolean next_event_time_defined = 0;
  rte_real_t next_event_time = 0.0;
};

extern "C" {

int rte_enter_event_mode(rte_t* rte);

// Iterates until no discrete variable changes, or with `intermediate_results` only once. The call
// in which the iteration converges also leaves event mode.
int rte_event_iteration(rte_t* rte, rte_boolean intermediate_results, rte_event_info_t* event_info);

int rte_exit_event_mode(rte_t* rte, rte_event_info_t* event_info);

// Asks the model and its delays for `nextTimeEvent`.
int rte_next_time_event(rte_t* rte);

// Replaces `event` by the proposal if that comes first.
void rte_min_time_event(rte_time_event_t* event, int def, int phase, rte_real_t time);

}  // extern "C"

// Forgets an event that was left unfinished, as a failed iteration leaves it.
void abandon_event(rte_t* rte);

}  // namespace tarnwick

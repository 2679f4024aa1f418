/*
 * Brings the model through an event by evaluating its equations again and again until the discrete
 * variables equal their previous values. Entering event mode decides whether a time event is due
 * and copies the previous values; rte_event_iteration then loops over iterate_once and, on
 * convergence, leaves event mode itself. Leaving evaluates the model once more with atEvent off,
 * computes the next time event and starts a further round if that one is due at the same instant.
 * The counter nbr_event_iter ties the calls together: at zero, the next iteration call begins a
 * new event and clears the caller's event info.
 */
#include "rte/instance/events.h"

#include <cmath>

#include "rte/instance/chattering.h"
#include "rte/instance/continuous_time.h"
#include "rte/instance/delay.h"
#include "rte/instance/failure.h"
#include "rte/instance/instance.h"
#include "rte/instance/model_calls.h"
#include "rte/instance/store.h"
#include "rte/instance/switches.h"
#include "rte/support/value_reference.h"

namespace tarnwick {
namespace {

// The iteration with this number fails even when it converges.
constexpr int kMaxGlobalIterations = 30;
// The count is raised before it is compared, so a first and a second follow-up event pass and a
// third one fails.
constexpr int kMaxConsecutiveTimeEvents = 2;
// The phase of an event that is not a time event.
constexpr int kStateEventPhase = 1;

// The tolerance works both ways and excludes its own limit. With an epsilon of 0.001, an event at
// 2.0 is due at 1.9995 and at 2.0005, but not at 1.9 or 2.1.
bool time_event_is_due(const rte_t* rte) {
  return rte->nextTimeEvent.defined &&
         std::abs(model_time(rte) - rte->nextTimeEvent.time) < rte->time_events_epsilon;
}

int complete_block_steps(rte_t* rte) {
  if (rte_block_completed_integrator_step(rte) == 0) return 0;
  return fail_with_comment(rte, "Completed block steps during event iteration failed.");
}

// The kind follows from the segment in which the index lies. With offs_boolean_d at 40 and offs_sw
// at 46, index 43 is logged as a boolean and index 47 as the expression of switch 1.
void log_discrete_change(const rte_t* rte, int index, int from, int to) {
  rte_log_t* log = rte->log.get();
  if (index < rte->offs_boolean_d) {
    rte_log_node(log, logInfo, "Info", " <integer: #i%d#> <from: %d> <to: %d>",
                 rte_get_value_ref_from_index(index, RTE_INTEGER), from, to);
  } else if (index < rte->offs_sw) {
    rte_log_node(log, logInfo, "Info", " <boolean: #b%d#> <from: %d> <to: %d>",
                 rte_get_value_ref_from_index(index, RTE_BOOLEAN), from, to);
  } else {
    rte_log_node(log, logInfo, "Info", " <condition: %s> <from: %d> <to: %d>",
                 switch_expression(index - rte->offs_sw), from, to);
  }
}

// Walks the unbroken run of discrete segments, switches included, that ends where the previous
// values begin. This relies on rte_init laying out both runs in the same order: with offs_real_d
// at 20 and offs_pre_real_d at 50, index 23 is compared with 53. The comparison is exact, and the
// loop goes on after the first difference so that every change gets logged.
bool discrete_variables_have_settled(const rte_t* rte) {
  const LogScope scope(rte->log.get(), kLogLevelInfo, "GlobalUpdateOfDiscreteVariables",
                       "Global updating of discrete variables");
  bool settled = true;
  for (int i = rte->offs_real_d; i < rte->offs_pre_real_dx; ++i) {
    const rte_real_t pre = rte->z[rte->offs_pre_real_d + (i - rte->offs_real_d)];
    if (rte->z[i] == pre) continue;
    settled = false;
    if (scope) log_discrete_change(rte, i, to_int(pre), to_int(rte->z[i]));
  }
  return settled;
}

// Compares the states with their copies from before the evaluation. Like the check of the discrete
// variables, it visits all of them for the sake of the log.
bool reinit_has_changed_a_state(const rte_t* rte) {
  rte_log_t* log = rte->log.get();
  const LogScope scope(log, kLogLevelInfo, "ReInitTriggered",
                       "A reinit triggered during the last event iteration.");
  bool changed = false;
  for (int i = 0; i < rte->n_real_x; ++i) {
    const rte_real_t pre = rte->z[rte->offs_pre_real_x + i];
    const rte_real_t value = rte->z[rte->offs_real_x + i];
    if (value == pre) continue;
    changed = true;
    rte_log_node(log, logInfo, "StateUpdated", " <real: #r%d#> <from: %E> <to: %E>",
                 rte->offs_real_x + i, pre, value);
  }
  return changed;
}

int iterate_once(rte_t* rte, rte_event_info_t* event_info) {
  const rte_real_t t = model_time(rte);
  const int iteration = ++rte->nbr_event_iter;
  // Cleared before the evaluation, so that the flag read afterwards speaks of this iteration
  // alone.
  rte->reinit_triggered = 0;
  const LogScope scope(rte->log.get(),
                       rte_log_enter_fmt(rte->log.get(), logInfo, "GlobalIteration",
                                         "Global iteration <iter:%I>, at <t:%E>", iteration, t));
  // The first iteration uses the copy that rte_enter_event_mode made as its last act. Later ones
  // turn the values just computed into the previous values, which is what moves the fixed point
  // iteration forward.
  if (iteration > 1) rte_copy_pre_values(rte);
  if (rte_ode_derivatives(rte) != 0) {
    return fail(rte, "EquationEvaluation",
                "Evaluation of model equations during event iteration failed at <t:%g>.", t);
  }

  event_info->iteration_converged = discrete_variables_have_settled(rte);
  // A reinit overrules settled discrete variables: the equations have to be evaluated again with
  // the new states.
  if (rte->reinit_triggered) {
    event_info->iteration_converged = 0;
    event_info->state_values_changed = 1;
    if (!reinit_has_changed_a_state(rte)) {
      return fail(
          rte, "ReInitFailure",
          "No state was changed despite a reinit triggered which indicates an error at <t:%E>.", t);
    }
  }
  if (iteration < kMaxGlobalIterations) return 0;
  return fail(rte, "Error",
              "Failed to converge during global fixed point iteration due to too many iterations "
              "at <t:%E>",
              t);
}

// Opens a node on the first call of an event, and on each later call if the caller iterates step
// by step. The scope is returned so that it encloses the whole loop of the caller.
LogScope log_iterations(const rte_t* rte, bool first_call, bool intermediate_results) {
  if (!first_call && !intermediate_results) return {};
  const char* format = first_call ? "Starting global event iteration at <t:%E>"
                                  : "Continuing global event iteration at <t:%E>";
  rte_log_t* log = rte->log.get();
  return {log, rte_log_enter_fmt(log, logInfo, "GlobalEventIterations", format, model_time(rte))};
}

// Without a defined event, next_event_time keeps whatever it held, so it may be read only when
// next_event_time_defined is set. An event at exactly the current time is accepted, since
// rte_exit_event_mode may still handle it; only an earlier one fails.
int report_next_time_event(const rte_t* rte, rte_event_info_t* event_info) {
  const rte_time_event_t& next = rte->nextTimeEvent;
  event_info->next_event_time_defined = next.defined != 0;
  if (!next.defined) return 0;
  event_info->next_event_time = next.time;
  if (next.time < model_time(rte)) {
    return fail(rte, "NextTimeEventFailure",
                "Failed to compute the next time event. The next time event was computed to <t:%E> "
                "while the current time is <t:%E>.",
                next.time, model_time(rte));
  }
  rte_log_node(rte->log.get(), logInfo, "NextTimeEvent",
               "A next time event is defined and computed to occur at <t:%E>", next.time);
  return 0;
}

// Evaluates the model as it will be integrated, and makes that the point to fall back to.
int take_final_step(rte_t* rte, rte_event_info_t* event_info) {
  const LogScope scope(rte->log.get(), rte_log_enter(rte->log.get(), logInfo, "final_step"));
  // Makes the next rte_event_iteration a first call, also the nested one in
  // handle_consecutive_time_event.
  rte->nbr_event_iter = 0;
  if (rte->events_epsilon == 0) rte->events_epsilon = rte->tmp_events_epsilon;
  // Has to precede the evaluation, which would otherwise still treat the point as an event.
  rte->atEvent = RTE_FALSE;
  if (rte_ode_derivatives(rte) != 0) {
    return fail_with_comment(
        rte, "Final evaluation of the model equations during event iteration failed.");
  }
  rte->recomputeVariables = 0;

  rte_delay_set_event_mode(rte, 1);
  if (rte_sample_delay_blocks(rte) != 0) {
    return fail_with_comment(rte, "Delay sampling after event iteration failed.");
  }
  if (rte_next_time_event(rte) != 0) {
    return fail_with_comment(rte, "Computation of next time event failed.");
  }
  if (report_next_time_event(rte, event_info) != 0) return -1;

  // Reached only when the evaluation, the sampling and the next time event have all succeeded; a
  // failure in any of them returns before the values are saved.
  rte_save_last_successful_values(rte);
  rte->save_restore_solver_state_mode = 1;
  return complete_block_steps(rte);
}

// A time event of phase 0 may be followed by another at the same instant, which the importer does
// not get to see.
int handle_consecutive_time_event(rte_t* rte, rte_event_info_t* event_info) {
  if (++rte->nbr_consec_time_events > kMaxConsecutiveTimeEvents) {
    return fail(rte, "NextTimeEventFailure",
                "Time event phase failure. Got next time event <t:%E> at current time <t:%E> that "
                "should already have been handled.",
                rte->nextTimeEvent.time, model_time(rte));
  }
  // The nested iteration is a first call and wipes event_info. Without this copy, a state changed
  // by the first event but not by the second would go unreported.
  const bool states_changed = event_info->state_values_changed;
  if (rte_enter_event_mode(rte) != 0) {
    return fail_with_comment(rte, "Failed to re-enter the event mode at the second time event.");
  }
  // Runs to convergence and leaves event mode by itself, so this function can be entered again
  // from within. The count of consecutive events bounds that recursion.
  const int result = rte_event_iteration(rte, 0, event_info);
  if (states_changed) event_info->state_values_changed = 1;
  return result;
}

}  // namespace

// Evaluates the equations at the current point before anything is decided, then fixes atTimeEvent
// and eventPhase for the whole event. The phase comes from nextTimeEvent if that is due, and is
// otherwise that of a state event.
int rte_enter_event_mode(rte_t* rte) {
  rte->model_terminate = 0;
  if (rte_ode_derivatives(rte) != 0) {
    return fail_with_comment(
        rte, "Initial evaluation of the model equations during event iteration failed.");
  }
  if (complete_block_steps(rte) != 0) return -1;
  rte->save_restore_solver_state_mode = 0;

  const rte_time_event_t& next = rte->nextTimeEvent;
  const bool due = time_event_is_due(rte);
  rte->atTimeEvent = due ? RTE_TRUE : RTE_FALSE;
  rte->eventPhase = due ? next.phase : kStateEventPhase;
  // An event that lies ahead is no error, since a state event may come first. One that is behind
  // by the tolerance or more was missed, and the failure is reported here.
  if (!due && next.defined && model_time(rte) > next.time) {
    return fail(rte, "NextTimeEventPassed",
                "Current time <t: %E> is after next time event <next_time_event: %E>. Consider to "
                "change option <time_events_default_tol: %E>.",
                model_time(rte), next.time, rte->time_events_epsilon);
  }
  return rte_copy_pre_values(rte);
}

int rte_event_iteration(rte_t* rte, rte_boolean intermediate_results,
                        rte_event_info_t* event_info) {
  rte->atEvent = RTE_TRUE;
  const bool first_call = rte->nbr_event_iter == 0;
  // Only a first call clears the info, so with intermediate results state_values_changed stays set
  // from one call to the next.
  if (first_call) *event_info = {};
  const LogScope scope = log_iterations(rte, first_call, intermediate_results);

  while (!event_info->iteration_converged) {
    if (iterate_once(rte, event_info) != 0) return -1;
    if (intermediate_results) break;
  }
  // With intermediate results the loop may stop short of convergence. Event mode then stays on,
  // and the caller is expected to call again.
  if (event_info->iteration_converged && rte_exit_event_mode(rte, event_info) != 0) return -1;

  event_info->terminate_simulation = rte->model_terminate != 0;
  if (rte->updated_states) {
    event_info->state_values_changed = 1;
    rte->updated_states = 0;
  }
  return 0;
}

int rte_exit_event_mode(rte_t* rte, rte_event_info_t* event_info) {
  if (take_final_step(rte, event_info) != 0) return -1;
  rte_chattering_check(rte);
  // atTimeEvent and eventPhase still describe the event just handled, whereas nextTimeEvent was
  // computed anew by the final step. The test therefore asks whether a phase 0 event is followed
  // by another one that is due now.
  if (!rte->model_terminate && rte->atTimeEvent != RTE_FALSE && rte->eventPhase == 0 &&
      time_event_is_due(rte)) {
    return handle_consecutive_time_event(rte, event_info);
  }
  rte->nbr_consec_time_events = 0;
  return 0;
}

int rte_next_time_event(rte_t* rte) {
  // Starts from no event, because rte_min_time_event takes any proposal while none is defined.
  rte->nextTimeEvent.defined = 0;
  if (rte_ode_next_time_event(rte, &rte->nextTimeEvent) != 0) return -1;
  return rte_delay_next_time_event(rte, &rte->nextTimeEvent) != 0 ? -1 : 0;
}

// Times within kAlmostEpsilon count as equal, and then the lower phase wins. Against an event at
// 5.0 with phase 1, a proposal at 3.0 replaces it, one at 5.0 replaces it only with phase 0, and
// one at 7.0 is dropped.
void rte_min_time_event(rte_time_event_t* event, int def, int phase, rte_real_t time) {
  const rte_real_t lead = event->time - time;
  const bool simultaneous = std::abs(lead) <= kAlmostEpsilon;
  if (!event->defined || lead > kAlmostEpsilon || (simultaneous && phase < event->phase)) {
    *event = {def, phase, time};
  }
}

void abandon_event(rte_t* rte) {
  rte->atEvent = RTE_FALSE;
  rte->nbr_event_iter = rte->nbr_consec_time_events = 0;
}

}  // namespace tarnwick

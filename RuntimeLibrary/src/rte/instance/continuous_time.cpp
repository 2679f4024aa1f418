/*
 * Serves an integrator between events: it writes time and states, reads derivatives and event
 * indicators, and finally accepts the point. The setters raise `recomputeVariables`, and
 * update_equations lowers it after a successful evaluation, so readers at one point can share the
 * work. Accepting a step saves the values to which a failed evaluation or a step back in time
 * returns. The entry points check termination or counts and pass on to the _impl forms, which rely
 * on their caller for that.
 */
#include "rte/instance/continuous_time.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "rte/blocks/bridge/block_residual.h"
#include "rte/instance/chattering.h"
#include "rte/instance/checked_math.h"
#include "rte/instance/delay.h"
#include "rte/instance/driver.h"
#include "rte/instance/dynamic_states.h"
#include "rte/instance/failure.h"
#include "rte/instance/instance.h"
#include "rte/instance/model_calls.h"
#include "rte/instance/store.h"
#include "rte/instance/switches.h"

namespace tarnwick {
namespace {

// A smaller count passes, since callers may handle just the leading states: with 3 states, nx = 2
// is accepted and nx = 4 is refused. std::cmp_less_equal compares the unsigned nx with the signed
// count by value, without converting either.
int check_state_count(const rte_t* rte, std::size_t nx) {
  if (std::cmp_less_equal(nx, rte->n_real_x)) return 0;
  return fail(rte, "Error", "Asked for <given_nx:%d> states, but the model has <actual_nx:%d>", nx,
              rte->n_real_x);
}

// Evaluates stale equations. A failure may be due to the iterates that an earlier trial point left
// behind, so it is retried once from the last successful values. After a second failure `scope` is
// closed and those values are restored again.
int update_equations(rte_t* rte, LogScope& scope, const char* retry_format,
                     const char* failure_format) {
  if (!needs_evaluation(rte)) return 0;
  if (rte_ode_derivatives(rte) != 0) {
    rte_log_node(rte->log.get(), logWarning, "Warning", retry_format, model_time(rte));
    rte_reset_internal_variables(rte);
    if (rte_ode_derivatives(rte) != 0) {
      scope.leave();
      fail(rte, "Error", failure_format, model_time(rte));
      rte_reset_internal_variables(rte);
      return -1;
    }
  }
  // Reached only after a successful evaluation. A failure returns earlier and leaves the flag as
  // it was, so the failed point is not marked as evaluated here.
  rte->recomputeVariables = 0;
  return 0;
}

void log_discrete_variables(rte_t* rte, rte_log_node_t node) {
  rte_log_t* log = rte->log.get();
  rte_log_reals(log, node, logInfo, "switches", rte_get_sw(rte), rte->n_sw);
  rte_log_reals(log, node, logInfo, "booleans", rte_get_boolean_d(rte), rte->n_boolean_d);
  rte_log_reals(log, node, logInfo, "integers", rte_get_integer_d(rte), rte->n_integer_d);
}

}  // namespace

int rte_set_time(rte_t* rte, rte_real_t time) {
  if (rte->user_terminate) {
    return fail(rte, "CannotSetVariable", "Cannot set time when the model is terminated");
  }
  return rte_set_time_impl(rte, time);
}

int rte_set_time_impl(rte_t* rte, rte_real_t time) {
  // Setting the same time again keeps the results already evaluated for it.
  if (time == model_time(rte)) return 0;
  // The comparison needs the old time, so it comes before the assignment. From t = 2.0, a change
  // to 1.5 resets the internal variables, while 2.5 just marks the equations as stale. Before
  // initialization nothing is reset.
  if (time < model_time(rte) && rte->is_initialized) rte_reset_internal_variables(rte);
  *rte_get_t(rte) = time;
  rte->recomputeVariables = 1;
  return 0;
}

int rte_set_continuous_states(rte_t* rte, const rte_real_t* x, std::size_t nx) {
  if (rte->user_terminate) {
    return fail(rte, "CannotSetVariable",
                "Cannot set continuous states when the model is terminated");
  }
  return check_state_count(rte, nx) != 0 ? -1 : rte_set_continuous_states_impl(rte, x, nx);
}

int rte_set_continuous_states_impl(rte_t* rte, const rte_real_t* x, std::size_t nx) {
  rte_real_t* states = rte_get_real_x(rte);
  for (std::size_t i = 0; i < nx; ++i) {
    // Exact comparison: writing back an unchanged vector costs no new evaluation. With states {1,
    // 2} and x = {1, 3}, the second state alone is written and raises the flag. A NaN compares
    // unequal even to itself, so it raises the flag each time.
    if (states[i] == x[i]) continue;
    states[i] = x[i];
    rte->recomputeVariables = 1;
  }
  return 0;
}

int rte_get_continuous_states(rte_t* rte, rte_real_t* x, std::size_t nx) {
  if (check_state_count(rte, nx) != 0) return -1;
  std::copy_n(rte_get_real_x(rte), nx, x);
  return 0;
}

int rte_get_derivatives(rte_t* rte, rte_real_t* derivatives, std::size_t nx) {
  return check_state_count(rte, nx) != 0 ? -1 : rte_get_derivatives_impl(rte, derivatives, nx);
}

int rte_get_derivatives_impl(rte_t* rte, rte_real_t* derivatives, std::size_t nx) {
  LogScope scope(rte->log.get(), kLogLevelVerbose, "GetDerivatives",
                 "Call to get derivatives at <t:%g>.", model_time(rte));
  if (log_level(rte->log.get()) >= kLogLevelDebug) log_discrete_variables(rte, scope.node());
  if (update_equations(
          rte, scope, "Evaluating the derivatives failed at <t:%g>, retrying with restored values.",
          "Evaluating the derivatives failed at <t:%g>") != 0) {
    return -1;
  }
  std::copy_n(rte_get_real_dx(rte), nx, derivatives);
  int index = 0;
  // The check runs on the caller's array after the copy, so the array is already filled when a NaN
  // makes the call fail.
  if (rte_check_nan(rte, derivatives, nx, &index) == 0) return 0;
  return fail(rte, "Error",
              "Evaluating the derivatives failed at <t:%g>. Produced NaN in <index:%I>",
              model_time(rte), index);
}

int rte_get_nominal_continuous_states(rte_t* rte, rte_real_t* x_nominal, std::size_t nx) {
  // The count must match exactly, unlike for the other state functions, because the loop below
  // runs over all n_real_x entries and would overrun a shorter array.
  if (std::cmp_not_equal(nx, rte->n_real_x)) {
    return fail(rte, "Error",
                "Wrong size of array when getting nominal values: size is <given_nx:%d>, should be "
                "<actual_nx:%d>",
                nx, rte->n_real_x);
  }
  rte_log_t* log = rte->log.get();
  if (!rte->is_initialized) {
    rte_log_node(log, logWarning, "GetNominals", "Getting state nominals before initialization.");
  }
  if (rte_ode_state_nominals(rte, x_nominal, nx) != 0) {
    return fail(rte, "Error", "Error when evaluating state nominals.");
  }
  for (int i = 0; i < rte->n_real_x; ++i) {
    // The sign is dropped and a zero becomes 1.0, which keeps the result positive: -5 gives 5, and
    // 0 gives 1.0 with a warning.
    x_nominal[i] = std::abs(x_nominal[i]);
    if (x_nominal[i] != 0) continue;
    rte_log_node(log, logWarning, "GetNominals",
                 "Nominal for continuous state <variable: #r%d#> was zero. Changing to 1.0.",
                 rte->offs_real_x + i);
    x_nominal[i] = 1.0;
  }
  return 0;
}

int rte_get_event_indicators(rte_t* rte, rte_real_t* eventIndicators, std::size_t ni) {
  if (std::cmp_less(ni, rte->n_relations)) {
    return fail(rte, "Error",
                "Got room for <given_ni:%d> event indicators, but the model has <actual_ni:%d>", ni,
                rte->n_relations);
  }
  // Passes the number of relations rather than ni, so spare room in a larger array is not counted
  // as indicators.
  return rte_get_event_indicators_impl(rte, eventIndicators, rte->n_relations);
}

// `ni` is used just for logging. rte_dae_R_perturbed receives no count, so the caller must have
// made sure that the array has room for each relation.
int rte_get_event_indicators_impl(rte_t* rte, rte_real_t* eventIndicators, std::size_t ni) {
  LogScope scope(rte->log.get(), kLogLevelVerbose, "GetEventIndicators",
                 "Call to get event indicators at <t:%g>.", model_time(rte));
  if (update_equations(
          rte, scope,
          "Evaluating the derivatives failed while evaluating the event indicators at <t:%g>, "
          "retrying with restored values.",
          "Evaluating the derivatives failed while evaluating the event indicators at <t:%g>") !=
      0) {
    return -1;
  }
  if (rte_dae_R_perturbed(rte, eventIndicators) != 0) {
    return fail(rte, "EventIndicatorsEvaluationFailed", "Error evaluating event indicators.");
  }
  if (scope) {
    rte_log_reals(rte->log.get(), scope.node(), logInfo, "Event Indicators", eventIndicators,
                  static_cast<int>(ni));
  }
  return 0;
}

int rte_completed_integrator_step(rte_t* rte, rte_real_t* triggered_event) {
  *triggered_event = RTE_FALSE;
  LogScope scope(rte->log.get(), kLogLevelVerbose, "CompletedIntegratorStep",
                 "Completed integrator step was called at <t:%g> indicating a successful step.",
                 model_time(rte));
  // With the mode off, the delay samples taken next continue their current segment instead of
  // opening a new one, which would record a jump.
  rte_delay_set_event_mode(rte, 0);
  if (rte_sample_delay_blocks(rte) != 0) {
    return fail_with_comment(rte, "Delay sampling after completed integrator step failed.");
  }
  // Comes after the sampling, whose failure returns early and so leaves the saved values of the
  // previous accepted step in place.
  rte_save_last_successful_values(rte);
  rte_block_completed_integrator_step(rte);
  rte_chattering_completed_integrator_step(rte);
  rte_ode_update_old(rte);
  if (rte_dynamic_state_verify_choice(rte) == 1) *triggered_event = RTE_TRUE;

  scope.leave();  // At the level at which it was opened.
  rte_set_log_level(rte);
  return 0;
}

int rte_block_completed_integrator_step(rte_t* rte) {
  // Stops at the first block that reports a nonzero result and returns it; the blocks after it are
  // then not notified. Without blocks the result is 0.
  for (const auto& block : rte->dae_block_residuals) {
    if (const int result = rte_block_residual_completed_integrator_step(block.get())) return result;
  }
  return 0;
}

}  // namespace tarnwick

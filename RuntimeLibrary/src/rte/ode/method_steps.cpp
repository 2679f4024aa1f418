// What the integration methods have in common around a step.
#include "rte/ode/method_steps.h"

namespace tarnwick {
namespace {

// NaN fails both comparisons and so has no side, like 0.
Approach side_of(rte_real_t indicator) {
  if (indicator < 0.0) return Approach::kFromBelow;
  return indicator > 0.0 ? Approach::kFromAbove : Approach::kNone;
}

// Follows one indicator over a step. Reaching 0 is no crossing, but leaving it on the other side
// is, however many steps later. If it is unknown where it came from, a needless event is the safer
// mistake.
bool crosses_zero(rte_real_t before, rte_real_t after, Approach& approach) {
  // `approach` counts only when the step starts at exactly 0. Over the values -1, 0, 0, 2 the
  // first step stores kFromBelow, the second keeps it, and the third reports the crossing. Over
  // -1, 0, -1 both sides agree and nothing is reported.
  const Approach from = before == 0.0 ? approach : side_of(before);
  const Approach to = side_of(after);
  // The side is remembered only while the indicator rests at 0, so an old one cannot affect a
  // later visit.
  approach = after == 0.0 ? from : Approach::kNone;
  return from != Approach::kNone && to != Approach::kNone && from != to;
}

// Returns the first indicator that has crossed zero, or kNoCrossing.
int advance_indicators(rte_ode_solver_t& solver) {
  int crossed = kNoCrossing;
  for (std::size_t k = 0; k < solver.event_indicators.size(); ++k) {
    // `crosses_zero` must stand first in the condition: it also updates the approach, which has to
    // happen for each indicator even after a crossing has been found.
    if (crosses_zero(solver.event_indicators_previous[k], solver.event_indicators[k],
                     solver.indicator_approaches[k]) &&
        crossed == kNoCrossing) {
      crossed = static_cast<int>(k);
    }
    solver.event_indicators_previous[k] = solver.event_indicators[k];
  }
  return crossed;
}

}  // namespace

std::optional<StepSignals> complete_step(const rte_ode_problem_t& problem) {
  StepSignals signals;
  const int flag = problem.ode_callbacks.complete_step_func(&signals.step_event, &signals.terminate,
                                                            problem.problem_data);
  // The signals are used only if the call succeeded; after a failure, whatever the model wrote
  // into them is dropped.
  if (flag == 0) return signals;
  rte_log_node(problem.log, logError, "Error",
               "Failed to complete an integrator step. Returned with <error_flag: %d>", flag);
  return std::nullopt;
}

rte_ode_status_t stop_for_event(const rte_ode_problem_t& problem, const char* node_type) {
  rte_log_node(problem.log, logInfo, node_type, "An event was detected at <t:%g>", problem.time);
  return RTE_ODE_EVENT;
}

rte_ode_status_t stop_for_termination(const rte_ode_problem_t& problem) {
  rte_log_node(problem.log, logInfo, "Terminate",
               "Terminating simulation after a signal from the model at <t:%g>", problem.time);
  return RTE_ODE_TERMINATE;
}

bool retrieve_indicators(const rte_ode_problem_t& problem, std::vector<rte_real_t>& indicators,
                         const char* node_type) {
  // A problem without indicators succeeds without calling the model. The vector must already have
  // its full size, since only its data pointer is passed on.
  if (indicators.empty() ||
      problem.indicators_at(problem.time, problem.states.data(), indicators.data()) == 0) {
    return true;
  }
  rte_log_node(problem.log, logError, node_type, "Could not retrieve event indicators");
  return false;
}

bool retrieve_derivatives(rte_ode_solver_t& solver, const char* node_type) {
  const rte_ode_problem_t& problem = *solver.ode_problem;
  if (evaluate_at_point_reached(solver)) return true;
  rte_log_node(problem.log, logError, node_type, "Could not retrieve time derivatives");
  return false;
}

rte_ode_status_t finish_step(rte_ode_solver_t& solver, const MethodNodes& nodes) {
  const rte_ode_problem_t& problem = *solver.ode_problem;
  if (!retrieve_indicators(problem, solver.event_indicators, nodes.error)) return RTE_ODE_ERROR;
  // Needs the new indicators from the line above, and overwrites the previous ones. The result is
  // stored at each step, so a step without a crossing resets it to kNoCrossing.
  solver.crossed_indicator = advance_indicators(solver);
  // The model is told of the step even when an indicator has crossed, before the event is
  // reported.
  const std::optional<StepSignals> signals = complete_step(problem);
  if (!signals) return RTE_ODE_ERROR;
  // An event takes precedence: if the model also asks to terminate, the status is still
  // RTE_ODE_EVENT. After a step event alone, `crossed_indicator` stays kNoCrossing.
  if (solver.crossed_indicator != kNoCrossing || signals->step_event) {
    return stop_for_event(problem, nodes.event);
  }
  return signals->terminate ? stop_for_termination(problem) : RTE_ODE_OK;
}

}  // namespace tarnwick

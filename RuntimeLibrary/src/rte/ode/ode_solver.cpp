// Life cycle of an ODE solver, and the loop that alternates integration and events.
#include "rte/ode/ode_solver.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rte/ode/methods.h"
#include "rte/support/log.h"
#include "rte/support/new_record.h"

namespace tarnwick {
namespace {

// Evaluates the indicators where the problem stands, and logs `failure` when that fails.
bool evaluate_indicators(const rte_ode_problem_t& problem, std::vector<rte_real_t>& indicators,
                         const char* failure) {
  if (problem.indicators_at(problem.time, problem.states.data(), indicators.data()) == 0) {
    return true;
  }
  rte_log_node(problem.log, logError, "StateEventEvaluationFailure", failure);
  return false;
}

bool indicators_may_have_changed(const rte_ode_solver_t& solver) {
  const std::size_t n = solver.event_indicators.size();
  if (solver.previous_indicators_unknown) return n > 0;
  return rte_ode_check_event_indicators(solver.event_indicators.data(),
                                        solver.event_indicators_previous.data(), n) == 0;
}

// A changed input can carry an indicator across zero between two solves, where no integrator sees
// it. Returns false on failure.
bool look_for_event_between_solves(rte_ode_solver_t& solver) {
  if (!solver.initialize_solver || solver.need_event_update) return true;
  const rte_ode_problem_t& problem = *solver.ode_problem;
  if (!evaluate_indicators(
          problem, solver.event_indicators,
          "Failed to compute the event indicators at the beginning of the solve function.")) {
    return false;
  }
  if (indicators_may_have_changed(solver)) {
    rte_log_node(problem.log, logInfo, "EventUpdate",
                 "Detected changes in the event indicators between invocations of the solve "
                 "method. Will perform an event update.");
    solver.need_event_update = 1;
  }
  return true;
}

// An integrator fixes its absolute tolerances when it is created.
bool nominals_are_unchanged(const rte_ode_problem_t& problem) {
  if (!problem.event_info.nominals_updated) return true;
  rte_log_node(problem.log, logError, "Error", "Changed nominals is currently unsupported.");
  return false;
}

// A time event at NaN never comes.
rte_real_t next_stop_time(const rte_ode_problem_t& problem, rte_real_t final_time) {
  const rte_ode_event_info_t& events = problem.event_info;
  return events.exists_time_event ? std::min(final_time, events.next_time_event) : final_time;
}

void defer_time_event_at(rte_ode_solver_t& solver, rte_real_t final_time) {
  const rte_ode_problem_t& problem = *solver.ode_problem;
  const rte_ode_event_info_t& events = problem.event_info;
  if (!events.exists_time_event || events.next_time_event != final_time) return;
  rte_ode_solver_external_event(&solver);
  rte_log_node(problem.log, logInfo, "EventUpdate",
               "Detected time event at the final time. Will perform an event update in the "
               "beginning of the next invocation of the solve function.");
}

// Time events of several phases at one instant take an update each, and each but the last leaves
// the next time event at that instant. More updates than this in a row that leave no room make no
// progress.
constexpr int kMaxUpdatesWithoutRoom = 30;

// Whether an event update left the next time event no further on than rounding: absolute near
// zero, as for time events at one instant, and relative beyond 1. A time event at NaN never comes.
bool leaves_no_room(const rte_ode_problem_t& problem) {
  const rte_ode_event_info_t& events = problem.event_info;
  const rte_real_t rounding = kAlmostEpsilon * std::max(1.0, std::abs(events.next_time_event));
  return events.exists_time_event && events.next_time_event - problem.time <= rounding;
}

// Whether the solve can move on after an event update. An update that leaves no room is followed
// by another almost at once; a faulty model repeats this without end, at one instant or creeping
// on by rounding. `updates_without_room` counts them in a row.
bool makes_progress(const rte_ode_problem_t& problem, int& updates_without_room) {
  if (!leaves_no_room(problem)) {
    updates_without_room = 0;
    return true;
  }
  if (++updates_without_room <= kMaxUpdatesWithoutRoom) return true;
  rte_log_node(problem.log, logError, "EventUpdate",
               "The event update at <t:%E> makes no progress: <updates:%d> updates in a row have "
               "left the next time event at <t:%E>, within rounding of the current time.",
               problem.time, updates_without_room, problem.event_info.next_time_event);
  return false;
}

// State events in a row, each so soon after the one before that the step would not end: a relation
// that switches back and forth across its hysteresis, or an indicator that stays within the event
// location's tolerance of zero. Events that come ever closer to a limit, as the bounces of a ball,
// form such a run only near the limit.
class StateEventRun {
 public:
  StateEventRun(rte_real_t start_time, rte_real_t final_time)
      : part_of_step_(kNegligiblePartOfStep * (final_time - start_time)) {}

  // Adds the state event where the problem stands. False, after logging, when the run has grown
  // too long.
  bool goes_on(const rte_ode_problem_t& problem, int indicator) {
    const rte_real_t negligible =
        std::max(part_of_step_, kNegligiblePartOfTime * std::abs(problem.time));
    length_ = problem.time - last_time_ <= negligible ? length_ + 1 : 1;
    last_time_ = problem.time;
    if (length_ <= kMaxStateEventsWithoutProgress) return true;
    rte_log_node(problem.log, logError, "Chattering",
                 "The step makes no progress at <t:%E>: <events:%d> state events in a row have "
                 "come each within <spacing:%E> of the one before, the last from the zero crossing "
                 "of <indicator:%d>.",
                 problem.time, length_, negligible, indicator);
    return false;
  }

 private:
  // More than this many make no progress worth the step.
  static constexpr int kMaxStateEventsWithoutProgress = 10000;
  // A spacing that is no progress: a part of the step, or, far from zero, of the time. The latter
  // is ten times the tolerance with which the methods locate an event.
  static constexpr rte_real_t kNegligiblePartOfStep = 1e-6;
  static constexpr rte_real_t kNegligiblePartOfTime = 1e-12;

  const rte_real_t part_of_step_;
  rte_real_t last_time_ = std::numeric_limits<rte_real_t>::quiet_NaN();
  int length_ = 0;
};

bool remember_indicators(rte_ode_solver_t& solver) {
  if (!evaluate_indicators(
          *solver.ode_problem, solver.event_indicators_previous,
          "Failed to compute the event indicators at the end of the solve function.")) {
    return false;
  }
  solver.previous_indicators_unknown = false;
  return true;
}

}  // namespace

rte_ode_solver_options_t rte_ode_solver_default_options() { return {}; }

rte_ode_solver_t* rte_new_ode_solver(rte_ode_problem_t* problem, rte_ode_solver_options_t options) {
  const auto fill = [&](rte_ode_solver_t& solver) {
    solver.ode_problem = problem;
    solver.method = options.method;
    solver.experimental_mode = options.experimental_mode;
    solver.event_indicators.resize(problem->sizes.event_indicators);
    solver.event_indicators_previous.resize(problem->sizes.event_indicators);
    solver.indicator_approaches.resize(problem->sizes.event_indicators);
    solver.states_derivative.resize(problem->sizes.states);
    solver.work_1.resize(problem->sizes.states);
    solver.work_2.resize(problem->sizes.states);
  };
  auto solver = new_record<rte_ode_solver_t>(fill);
  return solver && attach_method(*solver, options) == 0 ? solver.release() : nullptr;
}

void rte_free_ode_solver(rte_ode_solver_t* solver) {
  if (solver == nullptr) return;
  solver->delete_solver(solver);
  delete solver;
}

rte_ode_status_t rte_ode_solver_solve(rte_ode_solver_t* solver, rte_real_t final_time) {
  rte_ode_problem_t& problem = *solver->ode_problem;
  rte_ode_status_t status = RTE_ODE_OK;

  int updates_without_room = 0;
  const auto update_events = [&] {
    status = problem.ode_callbacks.event_update_func(&problem);
    return nominals_are_unchanged(problem) &&
           (status != RTE_ODE_OK || makes_progress(problem, updates_without_room));
  };

  if (!look_for_event_between_solves(*solver)) return RTE_ODE_ERROR;
  if (solver->need_event_update) {
    solver->need_event_update = 0;
    if (!update_events()) return RTE_ODE_ERROR;
  }

  StateEventRun state_events(problem.time, final_time);
  while (status == RTE_ODE_EVENT ||
         (status == RTE_ODE_OK && falls_short_of(problem.time, final_time))) {
    const rte_real_t stop_time = next_stop_time(problem, final_time);
    solver->crossed_indicator = kNoCrossing;
    status = solver->solve(solver, stop_time, solver->initialize_solver);
    solver->initialize_solver = 0;
    if (status != RTE_ODE_OK && status != RTE_ODE_EVENT) break;
    // The integrator's last evaluation may have been at a trial point.
    if (!evaluate_at_point_reached(*solver)) return RTE_ODE_ERROR;
    if (status == RTE_ODE_EVENT && solver->crossed_indicator != kNoCrossing &&
        !state_events.goes_on(problem, solver->crossed_indicator)) {
      return RTE_ODE_ERROR;
    }

    if (status == RTE_ODE_EVENT || stop_time != final_time) {
      solver->initialize_solver = 1;
      if (!update_events()) return RTE_ODE_ERROR;
    }
  }

  defer_time_event_at(*solver, final_time);
  return remember_indicators(*solver) ? status : RTE_ODE_ERROR;
}

void rte_ode_solver_external_event(rte_ode_solver_t* solver) {
  solver->initialize_solver = 1;
  solver->need_event_update = 1;
}

void rte_ode_solver_need_to_initialize(rte_ode_solver_t* solver) {
  if (solver->experimental_mode != rte_cs_experimental_no_reinit_for_input_change) {
    solver->initialize_solver = 1;
  }
}

int rte_ode_check_event_indicators(const rte_real_t* event_indicators,
                                   const rte_real_t* event_indicators_previous, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const rte_real_t now = event_indicators[i];
    const rte_real_t before = event_indicators_previous[i];
    if ((now >= 0.0 && before < 0.0) || (now < 0.0 && before >= 0.0)) return 0;
  }
  return 1;
}

}  // namespace tarnwick

// The Radau IIA method: construction, and the callbacks that bind the integrator to the problem.
#include "rte/ode/radau.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "radau5/radau5.h"
#include "rte/ode/event_locator.h"
#include "rte/ode/method_steps.h"
#include "rte/support/log.h"
#include "rte/support/new_record.h"

namespace tarnwick {
namespace {

constexpr const char* kSolverNode = "Radau5Solver";

constexpr double kEventTolerance = 1e-13;  // Relative to the time.

// Asks the integrator to try again with a smaller step.
constexpr int kRecoverableFailure = 1;

// The right-hand side, the indicators and the step callback get the solver as their context. The
// interpolations get the integrator's record instead, so this cast would be wrong for them.
rte_ode_solver_t& solver_of(void* context) { return *static_cast<rte_ode_solver_t*>(context); }

rte_ode_radau5_t& record(const rte_ode_solver_t& solver) {
  return *static_cast<rte_ode_radau5_t*>(solver.integrator);
}

// Logs an error and returns -1.
template <class... Values>
int fail(const rte_ode_problem_t& problem, const char* format, const Values&... values) {
  rte_log_node(problem.log, logError, kSolverNode, format, values...);
  return -1;
}

// Runs after publish_step has moved problem.time to the end of the step, so the logged size is
// that of the step as cut by an event, not the one the integrator tried.
void log_step(const rte_ode_problem_t& problem, double t_start) {
  const LogScope scope(problem.log, kLogLevelInfo, kSolverNode,
                       "Radau5 completed a step at <time:%f>", problem.time);
  rte_log_fmt(problem.log, scope.node(), logInfo, "<UsedStepsize: %g>", problem.time - t_start);
}

// Must run while problem.time is still the start of the window, because the logged size is taken
// from it.
void log_short_window(const rte_ode_problem_t& problem, double tout) {
  const LogScope scope(problem.log, kLogLevelInfo, kSolverNode,
                       "Radau5 call with time-window of size <H:%f> detected at <time:%f>. ",
                       tout - problem.time, problem.time);
  rte_log_fmt(problem.log, scope.node(), logInfo,
              "Stepsize too small for Radau5 solver, the continuous states are kept constant in "
              "this step.");
}

void log_statistics(const void* rmem, rte_log_t* log) {
  const LogScope scope(log, kLogLevelInfo, "Radau5Statistics", "Simulation statistics");
  if (!scope) return;
  int nfcn = 0, njac = 0, nsteps = 0, naccpt = 0, nreject = 0, ludecomps = 0, lusolves = 0;
  radau_get_stats(rmem, &nfcn, &njac, &nsteps, &naccpt, &nreject, &ludecomps, &lusolves);
  rte_log_fmt(log, scope.node(), logInfo, "<nsteps: %d>", nsteps);
  rte_log_fmt(log, scope.node(), logInfo, "<nfevals: %d>", nfcn);
  rte_log_fmt(log, scope.node(), logInfo, "<nreject: %d>", nreject);
  rte_log_fmt(log, scope.node(), logInfo, "<njac: %d>", njac);
  rte_log_fmt(log, scope.node(), logInfo, "<nludecom: %d>", ludecomps);
  rte_log_fmt(log, scope.node(), logInfo, "<nlusolves: %d>", lusolves);
}

// A failure is logged only as a warning, because radau5_rhs turns it into a request for a smaller
// step and the integration may still succeed.
bool evaluate_derivatives(const rte_ode_problem_t& problem, double t, const double* y,
                          double* ydot) {
  const int flag = problem.derivatives_at(t, y, ydot);
  if (flag != 0) {
    rte_log_node(problem.log, logWarning, "Warning",
                 "Evaluating the derivatives failed (recoverable error) at <time:%f>. Returned "
                 "with <warningFlag: %d>",
                 t, flag);
  }
  return flag == 0;
}

int radau5_rhs(int /*n*/, double t, const double* y, double* ydot, void* context) {
  const rte_ode_problem_t& problem = *solver_of(context).ode_problem;
  if (!evaluate_derivatives(problem, t, y, ydot)) return kRecoverableFailure;
  // Without states the integrator still carries one component. A zero derivative keeps it
  // constant.
  if (problem.states.empty()) ydot[0] = 0.0;
  return 0;
}

int radau5_event_ind(int /*n_y*/, int /*n_g*/, double t, const double* y, double* g,
                     void* context) {
  const rte_ode_problem_t& problem = *solver_of(context).ode_problem;
  // The -1 from fail is negative on purpose: take_sides_of_zeros and locate_event take negative
  // values for failures.
  if (problem.indicators_at(t, y, g) == 0) return 0;
  return fail(problem, "Could not retrieve event indicators");
}

// The two interpolations have the integrator's record as their context.
int radau5_interp(int /*n_y*/, double t, double* y, void* context) {
  return radau_get_cont_output(static_cast<rte_ode_radau5_t*>(context)->rmem.get(), t, y);
}

int rte_ode_radau5_const_interpol(int n_y, double /*t*/, double* y, void* context) {
  const double* yy = static_cast<rte_ode_radau5_t*>(context)->yy.data();
  // publish_step passes yy itself as the state vector, so y can be the same buffer, and
  // std::copy_n must not copy a range onto itself.
  if (y != yy) std::copy_n(yy, n_y, y);
  return 0;
}

// An indicator that is exactly 0 where the integration restarts takes the side that it leaves to,
// so that leaving 0 is no crossing, as with the other methods. That side is read just after the
// start, within the tolerance of the location. Returns 0, or the failure of a callback.
int take_sides_of_zeros(rte_ode_solver_t& solver, double t_start, double t_end,
                        FP_interpolation radau_interpol) {
  std::vector<rte_real_t>& g_start = solver.event_indicators_previous;
  // Only exact zeros need the probe, so other restarts cost no interpolation and no extra
  // evaluation of the indicators.
  if (std::ranges::find(g_start, 0.0) == g_start.end()) return 0;
  rte_ode_radau5_t& integrator = record(solver);
  const int n_y = static_cast<int>(solver.ode_problem->sizes.states);
  const int n_g = static_cast<int>(g_start.size());
  const double tolerance = kEventTolerance * std::max(std::abs(t_start), std::abs(t_end));
  // For a step from 2 to 3 the tolerance is 3e-13 and the probe is read at 2 + 3e-13. The minimum
  // keeps the probe inside a step that is shorter than the tolerance.
  const double t = t_start + std::min(tolerance, t_end - t_start);
  int flag = radau_interpol(n_y, t, integrator.y_probe.data(), &integrator);
  if (flag >= 0) {
    flag =
        radau5_event_ind(n_y, n_g, t, integrator.y_probe.data(), integrator.g_mid.data(), &solver);
  }
  if (flag < 0) return flag;
  for (std::size_t i = 0; i < g_start.size(); ++i) {
    // Nonzero entries keep the value read at the start, so a crossing right after it is still
    // seen. An indicator that is 0 at the probe too stays 0.
    if (g_start[i] == 0.0) g_start[i] = integrator.g_mid[i];
  }
  return 0;
}

// Cuts the step at its first state event, if it has one. Returns the locator's result.
int locate_event(rte_ode_solver_t& solver, double t_start, double* t_end, double* y,
                 FP_interpolation radau_interpol) {
  const rte_ode_problem_t& problem = *solver.ode_problem;
  rte_ode_radau5_t& integrator = record(solver);
  std::vector<rte_real_t>& g_old = solver.event_indicators_previous;
  std::vector<rte_real_t>& g_high = solver.event_indicators;
  // Without indicators the step keeps its end and its states.
  if (g_old.empty()) return kNoEventLocated;

  // 0, or a failure, until the locator has run.
  int located = std::exchange(integrator.restarted, false)
                    ? take_sides_of_zeros(solver, t_start, *t_end, radau_interpol)
                    : 0;
  // The exchange above clears the flag, so only the first step after a restart looks for zeros.
  // Later steps start from the indicators that the step before them left in g_old.
  if (located >= 0) {
    located =
        rte_event_locator(static_cast<int>(problem.sizes.states), static_cast<int>(g_old.size()),
                          kEventTolerance, t_start, t_end, y, g_old.data(), integrator.g_mid.data(),
                          g_high.data(), radau5_event_ind, &solver, radau_interpol, &integrator);
  }
  if (located < 0) return fail(problem, "Error in localizing event. <error_flag: %d>", located);
  if (located == kEventLocated) {
    // Needs the indicators of both ends of the step, so it has to come before g_old is overwritten
    // below. Index 0 is the fallback when no crossing is found between them.
    solver.crossed_indicator = static_cast<int>(first_crossing(g_old, g_high).value_or(0));
  }
  // The end of this step is the start of the next one.
  std::ranges::copy(g_high, g_old.begin());
  return located;
}

// Hands a step to the problem. Returns RTE_ODE_OK when the integration may go on.
rte_ode_status_t publish_step(rte_ode_solver_t& solver, double t_start, double* t_end, double* y,
                              FP_interpolation radau_interpol) {
  // The event is located first, because it may move t_end back and change y. Only then do the time
  // and the states reach the problem, so complete_step sees the point where the step really ends.
  rte_ode_problem_t& problem = *solver.ode_problem;
  const int located = locate_event(solver, t_start, t_end, y, radau_interpol);
  if (located < 0) return RTE_ODE_ERROR;
  problem.time = *t_end;
  // The count comes from the problem, not from the integrator, so the extra component of a problem
  // without states is not copied.
  std::copy_n(y, problem.states.size(), problem.states.begin());

  const std::optional<StepSignals> signals = complete_step(problem);
  if (!signals) return RTE_ODE_ERROR;
  if (logs_steps(problem)) log_step(problem, t_start);

  const auto stop_for = [&](const char* event) {
    rte_log_node(problem.log, logInfo, "Radau5Event", event, problem.time);
    return RTE_ODE_EVENT;
  };
  // The order decides what is reported when several things happen in one step: a step event comes
  // before a termination, and that before a state event. The crossed indicator has been stored by
  // then in any case.
  if (signals->step_event) return stop_for("A step-event was detected at <t:%g>");
  if (signals->terminate) return stop_for_termination(problem);
  return located == kEventLocated ? stop_for("A state-event was detected at <t:%g>") : RTE_ODE_OK;
}

int radau5_solout(int /*nrsol*/, double t_start, double* t_end, double* y, const double* /*werr*/,
                  int /*nsolu*/, void* context) {
  // The returned status comes back to integrate through the status variable that it hands to
  // radau5_solve.
  return publish_step(solver_of(context), t_start, t_end, y, radau5_interp);
}

rte_ode_status_t fail_to_step(const rte_ode_solver_t& solver, int flag) {
  fail(*solver.ode_problem,
       "Failed to complete an integrator step. Returned with <error_flag: %d> <message: %s>.", flag,
       radau_get_err_msg(record(solver).rmem.get()));
  return RTE_ODE_ERROR;
}

// The integrator refuses a step of no more than ten rounding units.
bool is_too_short(double t, double tout) {
  // Equivalent to |tout - t| <= 10 * kEpsilon * |t|. At t = 1000, windows of up to 10000 *
  // kEpsilon count as too short; at t = 0, only an empty one does.
  return std::abs(t) * kEpsilon >= 0.1 * std::abs(tout - t);
}

// Crosses such a window with constant states.
rte_ode_status_t rte_ode_radau5_eps_step(rte_ode_solver_t& solver, double tout) {
  const rte_ode_problem_t& problem = *solver.ode_problem;
  rte_ode_radau5_t& integrator = record(solver);
  if (logs_steps(problem)) log_short_window(problem, tout);
  // publish_step gets a pointer to this field as the end of the step, so a state event can still
  // move it back from tout.
  integrator.time = tout;
  evaluate_derivatives(problem, tout, integrator.yy.data(), solver.states_derivative.data());
  // Time-dependent indicators can change sign even though the states stay constant, so the window
  // goes through the same event search as a normal step. problem.time still holds its start here.
  const rte_ode_status_t status = publish_step(solver, problem.time, &integrator.time,
                                               integrator.yy.data(), rte_ode_radau5_const_interpol);
  return status == RTE_ODE_ERROR ? fail_to_step(solver, status) : status;
}

rte_ode_status_t integrate(rte_ode_solver_t& solver, double tout) {
  rte_ode_radau5_t& integrator = record(solver);
  int status = RTE_ODE_OK;
  // The time, yy and h belong to the record and are passed by pointer, so a later solve without a
  // restart continues from them. With no Jacobian function and ijac 0, the integrator approximates
  // the Jacobian by finite differences.
  const int result = radau5_solve(
      integrator.rmem.get(), radau5_rhs, &solver, &integrator.time, integrator.yy.data(), &tout,
      &integrator.h, integrator.rtol.data(), integrator.atol.data(), /*jac=*/nullptr,
      /*jac_sparse=*/nullptr,
      /*jac_context=*/nullptr, /*ijac=*/0, radau5_solout, &solver, /*iout=*/1, &status);
  // A negative result is the integrator's own failure. Otherwise status tells how the last step
  // ended; it starts as RTE_ODE_OK for a solve that nothing interrupts.
  return result < 0 ? fail_to_step(solver, result) : static_cast<rte_ode_status_t>(status);
}

// The two flags have different readers: reinit_states makes the next solve copy its starting point
// from the problem, and restarted makes the first step settle indicators that are exactly 0.
// Clearing h drops the step proposal from before the restart.
void rte_ode_radau5_reinit(rte_ode_radau5_t& integrator) {
  radau_reinit(integrator.rmem.get());
  integrator.h = 0.0;
  integrator.reinit_states = true;
  integrator.restarted = true;
}

bool take_starting_point(rte_ode_solver_t& solver) {
  const rte_ode_problem_t& problem = *solver.ode_problem;
  rte_ode_radau5_t& integrator = record(solver);
  std::ranges::copy(problem.states, integrator.yy.begin());
  integrator.time = problem.time;
  // These indicators are the left end of the first step's event search, so they must belong to the
  // same time and states as the copies above.
  return retrieve_indicators(problem, solver.event_indicators_previous, kSolverNode);
}

void allocate_vectors(rte_ode_radau5_t& integrator, const rte_ode_solver_t& solver) {
  const rte_ode_problem_t& problem = *solver.ode_problem;
  const std::size_t n_alloc = std::max<std::size_t>(problem.sizes.states, 1);
  integrator.yy.resize(n_alloc);
  integrator.y_probe.resize(n_alloc);
  integrator.rtol.assign(n_alloc, solver.rel_tol);
  integrator.atol.assign(n_alloc, solver.rel_tol);
  // With a relative tolerance of 1e-4 and a nominal of 1000, the absolute tolerance is 0.1. The
  // loop runs over the problem's states, not n_alloc, because the extra component has no nominal.
  for (std::size_t i = 0; i < problem.sizes.states; ++i) integrator.atol[i] *= problem.nominals[i];
  integrator.g_mid.resize(problem.sizes.event_indicators);
}

int create_memory(rte_ode_radau5_t& integrator, const rte_ode_problem_t& problem) {
  void* rmem = nullptr;
  // The dimension is that of yy, so allocate_vectors must have run before.
  if (const int flag = radau_setup_mem(static_cast<int>(integrator.yy.size()), 0, 0, 0, &rmem)) {
    return fail(problem, "Failed to create the internal struct, <error_flag: %d>", flag);
  }
  // The handle takes ownership before the next call that can fail, so an early return does not
  // leak the memory.
  integrator.rmem.reset(rmem);
  if (const int flag = radau_set_uround(rmem, kEpsilon)) {
    return fail(
        problem,
        "Failed to set rounding-unit to the internal struct, <error_flag: %d> <message: %s>.", flag,
        radau_get_err_msg(rmem));
  }
  return 0;
}

}  // namespace

int rte_ode_radau5_new(void** where, rte_ode_solver_t* solver) {
  const rte_ode_problem_t& problem = *solver->ode_problem;
  // NaN compares false with 0, so the sign test alone would let it through. A tolerance of 0 is
  // accepted.
  if (!std::isfinite(solver->rel_tol) || solver->rel_tol < 0.0) {
    return fail(problem, "The relative tolerance is negative or not finite: <rel_tol: %g>",
                solver->rel_tol);
  }
  // Tells how far the allocation got: the text changes once the record itself exists and only its
  // vectors can still fail.
  const char* shortage = "Failed to allocate the internal struct: integrator.";
  auto integrator = new_record<rte_ode_radau5_t>([&](rte_ode_radau5_t& created) {
    shortage = "Failed to allocate the internal struct: states.";
    allocate_vectors(created, *solver);
  });
  if (!integrator) return fail(problem, shortage);
  // The caller's pointer is written only after this last step that can fail; until then the record
  // is released on return.
  if (create_memory(*integrator, problem) != 0) return -1;
  *where = integrator.release();
  return 0;
}

rte_ode_status_t rte_ode_radau5_solve(rte_ode_solver_t* solver, rte_real_t tout, int initialize) {
  rte_ode_radau5_t& integrator = record(*solver);
  if (initialize) rte_ode_radau5_reinit(integrator);
  // After a restart, a restored state or a failed solve, the problem holds the valid point.
  // Otherwise the integrator goes on from its own time and yy.
  if (integrator.reinit_states && !take_starting_point(*solver)) return RTE_ODE_ERROR;

  const rte_ode_status_t status = is_too_short(solver->ode_problem->time, tout)
                                      ? rte_ode_radau5_eps_step(*solver, tout)
                                      : integrate(*solver, tout);
  // A failure can leave the integrator one step ahead of the problem.
  integrator.reinit_states = status == RTE_ODE_ERROR;
  return status;
}

void rte_ode_radau5_delete(rte_ode_solver_t* solver) {
  const auto integrator = take_integrator<rte_ode_radau5_t>(*solver);
  // The statistics live in the integrator's memory, so they are logged while the record still
  // exists.
  if (integrator) log_statistics(integrator->rmem.get(), solver->ode_problem->log);
}

}  // namespace tarnwick

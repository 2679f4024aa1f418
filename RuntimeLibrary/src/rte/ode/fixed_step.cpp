// One loop over fixed steps, and the two formulas that it takes them with.
#include "rte/ode/fixed_step.h"

#include <cmath>
#include <span>

#include "rte/ode/method_steps.h"
#include "rte/support/log.h"

namespace tarnwick {
namespace {

// result = y + h slope. `result` may be `y`.
void move_along(std::span<const rte_real_t> y, std::span<const rte_real_t> slope, rte_real_t h,
                std::span<rte_real_t> result) {
  // Each element is read before the same index is written, which is why `result` may be `y`. The
  // length comes from `y`, so the other two spans must be at least as long.
  for (std::size_t i = 0; i < y.size(); ++i) result[i] = slope[i] * h + y[i];
}

// A method's `advance_states` takes the problem's states over a step of length h from the problem's
// time. When it fails it has logged why, and changed nothing in the problem.
struct rte_ode_euler_t {
  static constexpr MethodNodes kNodes = {"EulerSolver", "EulerEvent"};

  // y += h f(t, y)
  static bool advance_states(rte_ode_solver_t& solver, rte_real_t h) {
    // The slope belongs to the start of the step, so it must be evaluated before the states move.
    if (!retrieve_derivatives(solver, kNodes.error)) return false;
    std::vector<rte_real_t>& y = solver.ode_problem->states;
    move_along(y, solver.states_derivative, h, y);
    return true;
  }

  // The step size as checked at construction. `integrate` reads this copy, so changing the
  // solver's `step_size` later has no effect.
  rte_real_t step_size = 0.0;
};

struct rte_ode_rk2_t {
  static constexpr MethodNodes kNodes = {"RungeKutta2Solver", "RungeKutta2Event"};

  // k1 = f(t, y),  k2 = f(t + h/2, y + h/2 k1),  y += h k2
  static bool advance_states(rte_ode_solver_t& solver, rte_real_t h) {
    rte_ode_problem_t& problem = *solver.ode_problem;
    std::vector<rte_real_t>& y = problem.states;
    std::vector<rte_real_t>& k1 = solver.states_derivative;
    std::vector<rte_real_t>& k2 = solver.work_1;
    std::vector<rte_real_t>& midpoint = solver.work_2;

    if (problem.derivatives_at(problem.time, y.data(), k1.data()) != 0) {
      rte_log_node(problem.log, logError, kNodes.error,
                   "Could not retrieve time derivatives when computing stage k1.");
      return false;
    }
    // The midpoint goes to scratch space, so a failure of stage k2 leaves `y` as it was. For y' =
    // y with y = 1 and h = 0.1, k1 is 1, the midpoint 1.05, k2 1.05, and the new y 1.105.
    move_along(y, k1, 0.5 * h, midpoint);
    if (problem.derivatives_at(problem.time + 0.5 * h, midpoint.data(), k2.data()) != 0) {
      rte_log_node(problem.log, logError, kNodes.error,
                   "Could not retrieve time derivatives when computing stage k2.");
      return false;
    }
    move_along(y, k2, h, y);
    return true;
  }

  rte_real_t step_size = 0.0;
};

template <class Method>
int construct(void** where, const rte_ode_solver_t& solver) {
  // NaN needs the finiteness test, because `NaN <= 0.0` is false.
  if (!std::isfinite(solver.step_size) || solver.step_size <= 0.0) {
    rte_log_node(solver.ode_problem->log, logError, Method::kNodes.error,
                 "The <step_size: %g> must be positive and finite.", solver.step_size);
    return -1;
  }
  return store_integrator(where, solver, Method{solver.step_size}, Method::kNodes.error);
}

template <class Method>
rte_ode_status_t integrate(rte_ode_solver_t& solver, rte_real_t tend) {
  constexpr MethodNodes nodes = Method::kNodes;
  rte_ode_problem_t& problem = *solver.ode_problem;
  const rte_real_t h = static_cast<const Method*>(solver.integrator)->step_size;

  // Taken afresh in each call, so that the first step is compared with the indicators where this
  // call starts, not with values left by an earlier one.
  if (!retrieve_indicators(problem, solver.event_indicators_previous, nodes.error)) {
    return RTE_ODE_ERROR;
  }
  while (problem.time < tend) {
    // The last step is cut to land exactly on `tend`, which ends the loop. With h = 0.1 and tend =
    // 0.25, the step from 0.2 has length 0.05.
    const rte_real_t next_time = falls_short_of(problem.time + h, tend) ? problem.time + h : tend;
    // When h is below the resolution of the time, the sum rounds back to the same time and the
    // loop would never end: at 1e17 a step of 1 is lost.
    if (next_time == problem.time) {
      rte_log_node(problem.log, logError, nodes.error,
                   "The <step_size: %g> is too small to advance from <t:%g>", h, problem.time);
      return RTE_ODE_ERROR;
    }
    if (!Method::advance_states(solver, next_time - problem.time)) return RTE_ODE_ERROR;
    // The time follows the states, and both must be in place before `finish_step` evaluates the
    // indicators there.
    problem.time = next_time;
    if (const rte_ode_status_t status = finish_step(solver, nodes); status != RTE_ODE_OK) {
      return status;
    }
  }
  // Until here `states_derivative` holds the slope from the start of the last step.
  return retrieve_derivatives(solver, nodes.error) ? RTE_ODE_OK : RTE_ODE_ERROR;
}

}  // namespace

int rte_ode_euler_new(void** where, rte_ode_solver_t* solver) {
  return construct<rte_ode_euler_t>(where, *solver);
}

// The ignored argument is `initialize`: a first call and a continuation run alike.
rte_ode_status_t rte_ode_euler_solve(rte_ode_solver_t* solver, rte_real_t tend, int) {
  return integrate<rte_ode_euler_t>(*solver, tend);
}

// The returned owner is dropped at once, which frees the record. A second call finds null and does
// nothing.
void rte_ode_euler_delete(rte_ode_solver_t* solver) { take_integrator<rte_ode_euler_t>(*solver); }

int rte_ode_rk2_new(void** where, rte_ode_solver_t* solver) {
  return construct<rte_ode_rk2_t>(where, *solver);
}

rte_ode_status_t rte_ode_rk2_solve(rte_ode_solver_t* solver, rte_real_t tend, int) {
  return integrate<rte_ode_rk2_t>(*solver, tend);
}

void rte_ode_rk2_delete(rte_ode_solver_t* solver) { take_integrator<rte_ode_rk2_t>(*solver); }

}  // namespace tarnwick

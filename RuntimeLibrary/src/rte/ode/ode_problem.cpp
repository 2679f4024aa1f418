// Life cycle of an ODE problem, and its default callbacks.
#include "rte/ode/ode_problem.h"

#include <algorithm>

#include "rte/support/new_record.h"

namespace tarnwick {
namespace {

// Creates, resets and frees the problem record that a solver works on, and supplies callbacks for
// a problem with nothing to integrate. The default right-hand side and root function compute no
// values, so they succeed only where none are wanted: with 0 states the former returns 0, with 2
// it returns -1. The problem owns its solver, but only points to the callbacks record, the data
// and the log.
int default_rhs_fcn(rte_real_t, const rte_real_t*, rte_real_t*, rte_ode_sizes_t sizes, void*) {
  return sizes.states == 0 ? 0 : -1;
}

int default_root_fcn(rte_real_t, const rte_real_t*, rte_real_t*, rte_ode_sizes_t sizes, void*) {
  return sizes.event_indicators == 0 ? 0 : -1;
}

int default_completed_integrator_step(rte_boolean* step_event, rte_boolean* terminate, void*) {
  *step_event = 0;
  *terminate = 0;
  return 0;
}

rte_ode_status_t default_event_update(rte_ode_problem_t*) { return RTE_ODE_OK; }

}  // namespace

rte_ode_callbacks_t rte_ode_problem_default_callbacks() {
  return {default_rhs_fcn, default_root_fcn, default_completed_integrator_step,
          default_event_update};
}

rte_ode_problem_t* rte_new_ode_problem(rte_callbacks_t* cb, void* problem_data,
                                       rte_ode_callbacks_t ode_callbacks, rte_ode_sizes_t sizes,
                                       rte_log_t* log) {
  const auto fill = [&](rte_ode_problem_t& problem) {
    problem.rte_callbacks = cb;
    problem.problem_data = problem_data;
    problem.log = log;
    problem.ode_callbacks = ode_callbacks;
    problem.sizes = sizes;
    // The new entries are 0.0, the same values that rte_reset_ode_problem restores.
    problem.states.resize(sizes.states);
    problem.nominals.resize(sizes.states);
  };
  return new_record<rte_ode_problem_t>(fill).release();
}

void rte_free_ode_problem(rte_ode_problem_t* problem) {
  if (problem == nullptr) return;
  // Left to the destructor, states and nominals would go first, since members are destroyed in
  // reverse order of declaration.
  problem->ode_solver.reset();  // Its last words need the problem.
  delete problem;
}

// The sizes, the callbacks and an attached solver stay as they are, including the solver's own
// history and flags.
void rte_reset_ode_problem(rte_ode_problem_t* problem) {
  problem->event_info.exists_time_event = 0;
  problem->event_info.next_time_event = kNoTimeEvent;
  problem->time = 0.0;
  std::ranges::fill(problem->states, 0.0);
  std::ranges::fill(problem->nominals, 0.0);
}

}  // namespace tarnwick

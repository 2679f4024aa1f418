// The system y' = f(t, y) with its events, as an integrator sees it: four callbacks, and the point
// that the integration has reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rte/support/callbacks.h"
#include "rte/support/handle.h"
#include "rte/support/log.h"
#include "rte/support/types.h"

namespace tarnwick {

struct rte_ode_problem_t;
struct rte_ode_solver_t;

enum rte_ode_status_t : int { RTE_ODE_ERROR = -1, RTE_ODE_OK, RTE_ODE_EVENT, RTE_ODE_TERMINATE };

struct rte_ode_sizes_t {
  std::size_t states = 0;
  std::size_t event_indicators = 0;
};

// The callbacks must not throw, for they run below CVODE's frames. An int result is 0 on success
// and -1 on failure. Without states, `y` and `rhs` may be null.
using rte_rhs_func_t = int (*)(rte_real_t t, const rte_real_t* y, rte_real_t* rhs,
                               rte_ode_sizes_t sizes, void* problem_data);
using rte_root_func_t = int (*)(rte_real_t t, const rte_real_t* y, rte_real_t* root,
                                rte_ode_sizes_t sizes, void* problem_data);
using rte_complete_step_func_t = int (*)(rte_boolean* step_event, rte_boolean* terminate,
                                         void* problem_data);
using rte_event_update_func_t = rte_ode_status_t (*)(rte_ode_problem_t* problem);

struct rte_ode_callbacks_t {
  rte_rhs_func_t rhs_func = nullptr;
  rte_root_func_t root_func = nullptr;                    // The event indicators.
  rte_complete_step_func_t complete_step_func = nullptr;  // Runs after each accepted step.
  // Handles an event at the problem's time, and renews its `states` and `event_info`.
  rte_event_update_func_t event_update_func = nullptr;
};

// The value of `next_time_event` while there is none.
inline constexpr rte_real_t kNoTimeEvent = 1e20;

struct rte_ode_event_info_t {
  std::int32_t nominals_updated = 0;
  std::int32_t exists_time_event = 0;
  rte_real_t next_time_event = kNoTimeEvent;
};

extern "C" void rte_free_ode_solver(rte_ode_solver_t* solver);
using OdeSolverHandle = Handle<rte_ode_solver_t, rte_free_ode_solver>;

struct rte_ode_problem_t {
  int derivatives_at(rte_real_t t, const rte_real_t* y, rte_real_t* rhs) const {
    return ode_callbacks.rhs_func(t, y, rhs, sizes, problem_data);
  }
  int indicators_at(rte_real_t t, const rte_real_t* y, rte_real_t* root) const {
    return ode_callbacks.root_func(t, y, root, sizes, problem_data);
  }

  rte_callbacks_t* rte_callbacks = nullptr;
  void* problem_data = nullptr;  // Handed to the callbacks.
  OdeSolverHandle ode_solver;
  rte_log_t* log = nullptr;  // Must outlive the solver, which logs when it is released.
  rte_ode_callbacks_t ode_callbacks;
  rte_ode_event_info_t event_info;
  rte_ode_sizes_t sizes;
  rte_real_t time = 0.0;
  std::vector<rte_real_t> states;    // At `time`.
  std::vector<rte_real_t> nominals;  // Scale the absolute tolerances of a new solver.
};

extern "C" {

// Callbacks for a problem that has no states, no indicators and no events.
rte_ode_callbacks_t rte_ode_problem_default_callbacks();

// Null when memory runs out.
rte_ode_problem_t* rte_new_ode_problem(rte_callbacks_t* cb, void* problem_data,
                                       rte_ode_callbacks_t ode_callbacks, rte_ode_sizes_t sizes,
                                       rte_log_t* log);
void rte_free_ode_problem(rte_ode_problem_t* problem);

// Clears the time, the states, the nominals and the time event.
void rte_reset_ode_problem(rte_ode_problem_t* problem);

}  // extern "C"

using OdeProblemHandle = Handle<rte_ode_problem_t, rte_free_ode_problem>;

}  // namespace tarnwick

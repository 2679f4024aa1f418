// The solver frame: binds an integration method to an ODE problem, and drives it through state,
// step and time events.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rte/ode/ode_problem.h"
#include "rte/support/byte_stream.h"
#include "rte/support/types.h"

namespace tarnwick {

// The values of the option "_cs_solver".
enum rte_ode_method_t : int {
  RTE_ODE_CVODE,
  RTE_ODE_EULER,
  RTE_ODE_RK2,
  RTE_ODE_RADAU5,
  RTE_ODE_NO_STATE,
};

enum rte_cs_experimental_mode_t : int {
  rte_cs_experimental_none,
  rte_cs_experimental_no_reinit_for_input_change,
};

struct rte_ode_cvode_options_t {
  rte_real_t rel_tol = 1e-6;
};

struct rte_ode_euler_options_t {
  rte_real_t step_size = 1e-3;
};

struct rte_ode_rk2_options_t {
  rte_real_t step_size = 1e-3;
};

struct rte_ode_radau5_options_t {
  rte_real_t rel_tol = 1e-6;
};

struct rte_ode_solver_options_t {
  rte_ode_method_t method = RTE_ODE_CVODE;
  rte_ode_cvode_options_t cvode_options;
  rte_ode_euler_options_t euler_options;
  rte_ode_rk2_options_t rk2_options;
  rte_ode_radau5_options_t radau5_options;
  rte_cs_experimental_mode_t experimental_mode = rte_cs_experimental_none;
};

// Integrates from the problem's time toward `tout`, which never lies beyond the next time event,
// and keeps the problem's time and states at the last accepted step. With `initialize` it first
// drops its history and restarts from the problem. Returns RTE_ODE_OK at `tout`, or RTE_ODE_EVENT
// where it has stopped for a state or step event.
using rte_ode_solve_func_t = rte_ode_status_t (*)(rte_ode_solver_t* solver, rte_real_t tout,
                                                  int initialize);

// What a method does for the frame. `integrator` is the method's own record and `saved` its record
// of a saved state; an int result is 0 or -1.
struct OdeOperations {
  rte_ode_solve_func_t solve = nullptr;
  void (*delete_solver)(rte_ode_solver_t* solver) = nullptr;

  // All null for a method that keeps no history.
  void* (*new_integrator_state)(void* integrator) = nullptr;
  void (*free_integrator_state)(void* saved) = nullptr;
  int (*set_integrator_state)(void* integrator, const void* saved) = nullptr;
  int (*get_integrator_state)(void* integrator, void* saved) = nullptr;
  // Adds to `size`.
  int (*get_integrator_state_size)(void* integrator, const void* saved,
                                   std::size_t* size) = nullptr;
  void (*get_serialized_integrator_state)(void* integrator, const void* saved,
                                          ByteWriter* position) = nullptr;
  // Fails the reader unless the block can be restored safely into `integrator`.
  void (*get_deserialized_integrator_state)(void* integrator, void* saved,
                                            ByteReader* position) = nullptr;
};

// The value of `crossed_indicator` when no indicator has crossed zero.
inline constexpr int kNoCrossing = -1;

// The side from which an event indicator has come to be exactly 0.
enum class Approach : char { kNone, kFromBelow, kFromAbove, kUnknown };

struct rte_ode_solver_t : OdeOperations {
  rte_ode_problem_t* ode_problem = nullptr;
  rte_ode_method_t method = RTE_ODE_CVODE;
  void* integrator = nullptr;  // Released by delete_solver.
  rte_real_t step_size = 0.0;  // Of a fixed-step method.
  rte_real_t rel_tol = 0.0;    // Of a method with error control.
  rte_cs_experimental_mode_t experimental_mode = rte_cs_experimental_none;

  std::int32_t initialize_solver = 1;  // The integrator must restart from the problem.
  std::int32_t need_event_update = 0;  // The next solve begins with an event.

  // The first indicator whose zero crossing ended the method's last solve, or kNoCrossing. The
  // frame clears it, and the method sets it when it stops at a state event.
  int crossed_indicator = kNoCrossing;

  // Between solves, `event_indicators_previous` holds the indicators where the last one ended. A
  // saved state does not contain them, so restoring one leaves them unknown.
  std::vector<rte_real_t> event_indicators, event_indicators_previous;
  bool previous_indicators_unknown = false;
  std::vector<Approach> indicator_approaches;

  std::vector<rte_real_t> states_derivative, work_1, work_2;  // Scratch, one entry per state.
};

extern "C" {

rte_ode_solver_options_t rte_ode_solver_default_options();

// Takes the tolerances from the problem's nominals. Null when the method does not exist, refuses
// its options or runs out of memory.
rte_ode_solver_t* rte_new_ode_solver(rte_ode_problem_t* problem, rte_ode_solver_options_t options);

// Advances the problem to `final_time` and handles the events on the way, so it never returns
// RTE_ODE_EVENT. A time event at `final_time` itself is left for the next call.
rte_ode_status_t rte_ode_solver_solve(rte_ode_solver_t* solver, rte_real_t final_time);

// Tell the solver that a discrete or a continuous input has changed.
void rte_ode_solver_external_event(rte_ode_solver_t* solver);
void rte_ode_solver_need_to_initialize(rte_ode_solver_t* solver);

// 0 when some indicator has changed its side, else 1. Zero is on the positive side, NaN on neither.
int rte_ode_check_event_indicators(const rte_real_t* event_indicators,
                                   const rte_real_t* event_indicators_previous, std::size_t n);

}  // extern "C"

// Evaluates the derivatives where the problem stands, into `states_derivative`. False on failure.
inline bool evaluate_at_point_reached(rte_ode_solver_t& solver) {
  const rte_ode_problem_t& problem = *solver.ode_problem;
  return problem.derivatives_at(problem.time, problem.states.data(),
                                solver.states_derivative.data()) == 0;
}

// Whether `time` falls short of `target` by more than accumulated rounding.
inline bool falls_short_of(rte_real_t time, rte_real_t target) {
  return target - kAlmostEpsilon * std::abs(target) > time;
}

}  // namespace tarnwick

// The explicit methods with a fixed step: Euler, and the two-stage Runge-Kutta midpoint rule.
//
// They keep no history, and report a state event at the end of the step in which it happened. The
// constructors refuse a step size that is not positive and finite.
#pragma once

#include "rte/ode/ode_solver.h"

namespace tarnwick {

extern "C" {

int rte_ode_euler_new(void** where, rte_ode_solver_t* solver);
rte_ode_status_t rte_ode_euler_solve(rte_ode_solver_t* solver, rte_real_t tend, int initialize);
void rte_ode_euler_delete(rte_ode_solver_t* solver);

int rte_ode_rk2_new(void** where, rte_ode_solver_t* solver);
rte_ode_status_t rte_ode_rk2_solve(rte_ode_solver_t* solver, rte_real_t tend, int initialize);
void rte_ode_rk2_delete(rte_ode_solver_t* solver);

}  // extern "C"

}  // namespace tarnwick

// The method for a model without continuous states: one step takes it straight to the end.
#pragma once

#include "rte/ode/ode_solver.h"

namespace tarnwick {

extern "C" {

int rte_ode_no_state_new(void** where, rte_ode_solver_t* solver);
rte_ode_status_t rte_ode_no_state_solve(rte_ode_solver_t* solver, rte_real_t tend, int initialize);
void rte_ode_no_state_delete(rte_ode_solver_t* solver);

}  // extern "C"

}  // namespace tarnwick

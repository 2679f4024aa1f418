// The table of integration methods.
#pragma once

#include "rte/ode/ode_solver.h"

namespace tarnwick {

// Gives a new solver the parameter, the operations and the integrator of the chosen method.
// Returns -1, with no integrator, when there is no such method or its constructor fails.
int attach_method(rte_ode_solver_t& solver, const rte_ode_solver_options_t& options);

}  // namespace tarnwick

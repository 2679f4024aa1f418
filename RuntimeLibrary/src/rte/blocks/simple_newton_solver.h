// The textbook Newton iteration, without scaling, bounds, line search or log. It has no record of
// its own and works in the arrays of the block.
#pragma once

#include "rte/blocks/block_solver.h"

namespace tarnwick {

extern "C" {

// Returns 0 once the Euclidean norm of the residual is below 1e-8, and -1 when the iterations run
// out or the block fails.
int rte_simple_newton_solve(rte_block_solver_t* block);
// Fills `jac` by forward differences. `res` must hold the residual at x, and is overwritten.
// Returns 0, or -1 when the block fails.
int rte_simple_newton_jac(rte_block_solver_t* block);
void rte_simple_newton_delete(rte_block_solver_t* block);

}  // extern "C"

}  // namespace tarnwick

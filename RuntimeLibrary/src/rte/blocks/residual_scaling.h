// The scaling of a block's residuals. What the solvers use of it is declared in block_solver.h.
#pragma once

#include "rte/blocks/block_solver.h"

namespace tarnwick {

// The half of rte_setup_f_residual_scaling that leaves `residual_nominal` alone.
void fetch_heuristic_residual_nominals(rte_block_solver_t& block);

// The size of variable j at the block's x: max(|x_j|, nominal_j).
double size_of_variable(const rte_block_solver_t& block, int j);

// The size of residual i at the block's x by its J: the most that it changes when one variable
// moves by its own size, max_j |J_ij| max(|x_j|, nominal_j), and at least its heuristic nominal. A
// residual is within a tolerance when it is within that tolerance of its size.
double size_of_residual(const rte_block_solver_t& block, int i);

// The terms of residual i at the block's x by its J, sum_j |J_ij| |x_j|, of whose rounding errors
// some units of eps a computed residual carries.
double terms_of_residual(const rte_block_solver_t& block, int i);

// Both pass over an entry of J that is not finite, which tells nothing of a size.

}  // namespace tarnwick

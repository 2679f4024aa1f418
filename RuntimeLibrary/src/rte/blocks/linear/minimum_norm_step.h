// The linear solver's road for a singular matrix.
#pragma once

#include "rte/blocks/block_solver.h"
#include "rte/blocks/linear/linear_solver.h"

namespace tarnwick {

// Fills `dependent_set` from the null space of `system`.
void rte_linear_find_dependent_set(const rte_block_solver_t& block, rte_linear_solver_t& solver);

// Replaces the residuals in `rhs` by the step from the block's x. Returns LAPACK's info.
int compute_minimum_norm_step(rte_block_solver_t& block, rte_linear_solver_t& solver);

}  // namespace tarnwick

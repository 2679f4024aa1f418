// What the Newton solver prepares before KINSOL runs: in a block's first solve, and in later ones.
#pragma once

#include "rte/blocks/newton/record.h"

namespace tarnwick::newton {

extern "C" {

// Chooses tolerances and scales, and evaluates the residual and the Jacobian at the start. Returns
// 0, 1 when the Jacobian fails, or else what kin_f returned.
int rte_kinsol_init(rte_block_solver_t* block);

// 1 when the first solve may try nominal values for variables that have no start value.
int rte_kinsol_use_nominals_as_start(const rte_block_solver_t* block);
void rte_kinsol_set_nominals_as_start(rte_block_solver_t* block);

}  // extern "C"

// Finds the start of a later solve, and a new Jacobian if the old one cannot serve. Returns 0, -1
// when the Jacobian fails, or the code of a request that the block refused.
int prepare_later_solve(rte_block_solver_t* block);

}  // namespace tarnwick::newton

// One run of KINSOL from the block's x, and the rules by which its result is accepted.
#pragma once

#include "rte/blocks/newton/record.h"

namespace tarnwick::newton {

// KINSOL stops on a small step or on a small residual. Each of these gives one of the two tests the
// tolerance of the solve, and lets the other fire only at the level of rounding.
void stop_on_small_step(rte_block_solver_t* block);
void stop_on_small_residual(rte_block_solver_t* block);

// A bare run. Returns 0 when the residual test is met, and KINSOL's flag otherwise.
int run_kinsol(rte_block_solver_t* block);

// A run that is logged, and judged by the exit criterion. Returns 0 when it is accepted, and
// KINSOL's flag otherwise.
extern "C" int rte_kinsol_invoke_kinsol(rte_block_solver_t* block);

}  // namespace tarnwick::newton

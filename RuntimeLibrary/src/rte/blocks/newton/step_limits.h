// Keeps a step within the bounds of the iteration variables and, if asked, within their ranges.
#pragma once

#include "rte/blocks/newton/record.h"

namespace tarnwick::newton {

extern "C" {

// Builds the table of bounds, which is empty unless they are enforced, and the ranges. Returns 0.
int rte_kinsol_init_bounds(rte_block_solver_t* block);

// A step that would cross a bound is shortened as a whole, and keeps its direction. Where that
// would leave next to nothing of it, the variable is held at its bound instead and the others go
// on.
void rte_kinsol_limit_step(rte_block_solver_t* block, const StepRequest& step);

}  // extern "C"

// Moves the iterate to the nearest point within the bounds. Returns whether it was outside.
bool clamp_to_bounds(rte_block_solver_t* block);

}  // namespace tarnwick::newton

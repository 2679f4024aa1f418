// The bounds, nominals and start values of a block's iteration variables.
#pragma once

#include "rte/blocks/block_solver.h"

namespace tarnwick {

// Prepares a block's first solve: fetches all attributes and puts the start point into `x`. Fails
// for a nominal of zero.
bool set_up_iteration_variables(rte_block_solver_t& block, bool at_initial);

// Puts the model's start values, moved into their bounds, into `initial` and `x`.
void reset_to_start_values(rte_block_solver_t& block);

}  // namespace tarnwick

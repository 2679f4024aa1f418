// The bounds, nominals and start values of a block's iteration variables.
#pragma once

#include "rte/blocks/block_solver.h"

namespace tarnwick {

// Prepares a block's first solve: fetches all attributes and puts the start point into `x`. Fails
// for a nominal of zero.
bool set_up_iteration_variables(rte_block_solver_t& block, bool at_initial);

// Puts the model's start values, moved into their bounds, into `initial` and `x`.
void reset_to_start_values(rte_block_solver_t& block);

// If `start` lies outside the bounds of variable i: warns, makes the nearer bound its `initial`
// value and returns true.
bool clamp_start_value(rte_block_solver_t& block, int i, double start);

// Copy the model's values into `last_accepted_x`, and back. Both return the block's code, and log
// it unless it is 0.
int read_last_accepted_x(rte_block_solver_t& block);
int write_last_accepted_x(rte_block_solver_t& block);

}  // namespace tarnwick

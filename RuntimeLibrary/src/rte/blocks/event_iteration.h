// The solve of a block whose discrete variables may change with its iteration variables.
#pragma once

#include "rte/blocks/block_solver.h"

namespace tarnwick {

// Looks for a solution at which the discrete variables stay as they are. Returns 0 on success and,
// as a rule, 1 when there is none to be found.
int solve_with_events(rte_block_solver_t& block, bool at_initial);

}  // namespace tarnwick

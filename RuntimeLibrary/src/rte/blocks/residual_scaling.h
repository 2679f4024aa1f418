// The scaling of a block's residuals. What the solvers use of it is declared in block_solver.h.
#pragma once

#include "rte/blocks/block_solver.h"

namespace tarnwick {

// The half of rte_setup_f_residual_scaling that leaves `residual_nominal` alone.
void fetch_heuristic_residual_nominals(rte_block_solver_t& block);

}  // namespace tarnwick

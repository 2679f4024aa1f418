// Updates that keep the Jacobian in step with the iterate without evaluating the residual.
#pragma once

#include "rte/blocks/newton/record.h"

namespace tarnwick::newton {

// Applies each update that the options ask for, and factorizes the result. `p` is the step last
// taken, and `b` is -F at its end.
void update_jacobian(rte_block_solver_t* block, ConstVector p, ConstVector b);

// Whether the options ask for any update.
bool uses_secant_updates(const rte_block_solver_options_t& options);

}  // namespace tarnwick::newton

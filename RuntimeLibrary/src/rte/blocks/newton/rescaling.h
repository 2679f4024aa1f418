// Changes of the residual scales D_F, between the runs of a solve and within its first.
#pragma once

#include "rte/blocks/newton/record.h"

namespace tarnwick::newton {

// Takes the scales afresh from the Jacobian and the iterate.
void rescale_residuals(rte_block_solver_t* block);

// Whether KINSOL's residual has an entry above `tolerance`, both in units of its nominal and by the
// scale that the current Jacobian would give it. If such a residual has passed, its scale is stale.
bool residual_exceeds(const rte_block_solver_t* block, double tolerance);

// Before each step of a first run, lowers scales that have proved too large, as the scaling mode
// allows. `b` is -F.
void adapt_residual_scales(rte_block_solver_t* block, ConstVector b);

// The fraction of the last step that the bounds and the line search let the iterate move.
double fraction_of_step_taken(const rte_kinsol_solver_t& solver);

}  // namespace tarnwick::newton

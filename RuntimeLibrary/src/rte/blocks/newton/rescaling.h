// Changes of the residual scales D_F, between the runs of a solve and within its first.
#pragma once

#include "rte/blocks/newton/record.h"

namespace tarnwick::newton {

// A secant update fits J to the steps, not to the derivatives, and can leave a row far above them,
// under which any residual would pass. So scales, and the check of a residual that has passed, take
// the Jacobian evaluated at the iterate. Returns 0, or the code of the evaluation that failed.
int evaluate_updated_jacobian(rte_block_solver_t* block);

// Takes the scales afresh from the Jacobian and the iterate. Returns 0, or the code of an
// evaluation of the Jacobian that failed, and then leaves the scales as they were.
int rescale_residuals(rte_block_solver_t* block);

// Evaluates the Jacobian at the iterate, unless it was evaluated there and no step has used it, and
// takes the scales from it. Returns 0, or the code of the evaluation that failed.
int rescale_at_iterate(rte_block_solver_t* block);

// Whether KINSOL's residual has an entry above `tolerance`, both in units of its nominal and by the
// scale that a Jacobian at the iterate would give it. If such a residual has passed, its scale is
// stale. So is one that no Jacobian can be evaluated for. The J that the solve had is kept unless
// the residual exceeds, when the one at the iterate replaces it.
bool residual_exceeds(rte_block_solver_t* block, double tolerance);

// Before each step of a first run, lowers scales that have proved too large, as the scaling mode
// allows. `b` is -F.
void adapt_residual_scales(rte_block_solver_t* block, ConstVector b);

// The fraction of the last step that the bounds and the line search let the iterate move.
double fraction_of_step_taken(const rte_kinsol_solver_t& solver);

}  // namespace tarnwick::newton

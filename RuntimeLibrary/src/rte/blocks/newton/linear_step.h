// The two operations that stand in for KINSOL's linear solver.
#pragma once

#include "rte/blocks/newton/record.h"

namespace tarnwick::newton {

extern "C" {

// Evaluates and factorizes the Jacobian at the iterate. Returns 0, or the code of the evaluation
// that failed.
int rte_kin_lsetup(rte_block_solver_t* block);

// Finds the step of an iteration, within the bounds. Returns 0, kRecoverable to ask for a new
// Jacobian first, or LAPACK's info.
int rte_kin_lsolve(rte_block_solver_t* block, const StepRequest& step);

}  // extern "C"

// Makes the J just evaluated at the iterate the solver's: factorizes it, and takes scales from it
// if they are due.
void adopt_evaluated_jacobian(rte_block_solver_t* block);

}  // namespace tarnwick::newton

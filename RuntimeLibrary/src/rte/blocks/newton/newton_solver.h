// The solver for nonlinear blocks: a damped Newton method that keeps its variables within bounds.
//
// KINSOL runs the iteration, with the line search of Dennis and Schnabel, "Numerical Methods for
// Unconstrained Optimization and Nonlinear Equations" (1983), section 6.3. The rest is here:
//
//   newton_solver     a solve: the runs of KINSOL, and what is tried when they fail
//   setup             tolerances, scales and the start of a block's first solve
//   run               one run, and when its result is accepted
//   jacobian          the Jacobian, from the block or from `differences`
//   secant_update     its updates between evaluations
//   factorization     its factors, and what takes their place when it is singular
//   rescaling         changes of the residual scales within and between runs
//   linear_step       the direction of a step
//   step_limits       how far the bounds let a step go
//   perturbation      the last resort
//
// The comments write F for the residual, J for its Jacobian, u for the iterate and p for a step.
// Residuals are measured as D_F F, with D_F = diag(f_scale), and steps as D_u p, with
// D_u = diag(kin_y_scale).
#pragma once

#include "rte/blocks/block_solver.h"

namespace tarnwick {

struct rte_kinsol_solver_t;

// The result of a solve that found a root only by ignoring the bounds, and outside them.
inline constexpr int kSolutionOutOfBounds = -100;
// The result of a solve whose runs passed a residual only by scales that do not hold at their end.
inline constexpr int kPassedOnlyByStaleScales = -101;

extern "C" {

// Returns 0, or -1 when memory is short.
int rte_kinsol_solver_new(rte_kinsol_solver_t** solver_ptr, rte_block_solver_t* block);
void rte_kinsol_solver_delete(rte_block_solver_t* block);

// Returns 0 when the block is solved. Any other value is a failure: one of KINSOL's flags, the
// positive ones too, a code of the block's function or of the Brent solver, one of the constants
// above, or kRootNotConfirmed (root_check.h).
int rte_kinsol_solver_solve(rte_block_solver_t* block);
// Keeps the current state as the start of the solves to come, if the block works that way.
int rte_kinsol_completed_integrator_step(rte_block_solver_t* block);

}  // extern "C"

}  // namespace tarnwick

// Powell's hybrid method for a nonlinear block: a dogleg step within a trust region, with Broyden
// updates of the Jacobian. MINPACK's hybrj does the work. Bounds are not enforced.
#pragma once

#include <vector>

#include "rte/blocks/block_solver.h"

namespace tarnwick {

struct rte_minpack_solver_t : SolverRecord {
  explicit rte_minpack_solver_t(int n);

  double ytol = 0.0;           // The relative step at which to stop; set by the first solve.
  std::vector<double> yscale;  // Steps are measured as yscale_i step_i.

  // Work space of hybrj. `qr` is the packed triangular factor, of length `lr`.
  int lr;
  std::vector<double> qr, qTf, rwork1, rwork2, rwork3, rwork4;
  // Work space of the finite differences.
  std::vector<double> ytemp, rworkj1, rworkj2;
};

extern "C" {

// Returns 0, or -1 when memory is short.
int rte_minpack_solver_new(rte_minpack_solver_t** solver_ptr, rte_block_solver_t* block);
void rte_minpack_solver_delete(rte_block_solver_t* block);

// Starts from the block's x. Returns 0 when the iteration has converged to a point whose scaled
// residual is within the tolerance, which the model then holds, and otherwise -1. The residual is
// scaled as for the Newton-type kinds, from a Jacobian at that point.
int rte_minpack_solver_solve(rte_block_solver_t* block);

}  // extern "C"

}  // namespace tarnwick

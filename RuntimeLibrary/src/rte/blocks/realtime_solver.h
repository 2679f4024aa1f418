// A Newton iteration with a bounded amount of work, for simulations that must keep pace with real
// time. All steps of a solve share one Jacobian, as it is or with Broyden updates, and a solve that
// has not converged after ten of them is accepted with a warning.
#pragma once

#include <string>
#include <vector>

#include "rte/blocks/block_solver.h"
#include "rte/support/dense_matrix.h"

namespace tarnwick {

enum rte_realtime_solver_error_codes_t : int {
  RTE_REALTIME_SOLVER_BLOCK_EVALUATION_FAIL = 0,
  RTE_REALTIME_SOLVER_JACOBIAN_APPROXIMATION_FAIL = 1,
  RTE_REALTIME_SOLVER_LU_FACTORIZATION_FAIL = 2,
  RTE_REALTIME_SOLVER_LU_SOLVE_FAIL = 4,
};

// A step d solves J d = f, and x moves by -d.
struct rte_realtime_solver_t : SolverRecord {
  explicit rte_realtime_solver_t(int n)
      : factorization(n, n), pivots(n), weights(n), jacobian(n, n), dx(n), df(n) {}

  void drop_factorization(rte_block_solver_t* /*block*/) override { has_factors = false; }

  DenseMatrix factorization;  // The LU factors of J.
  std::vector<int> pivots;
  bool has_factors = false;
  std::vector<double> weights;  // Of the step norm.

  // For Broyden updates only: J itself, the last step, and the change of the residual over it.
  DenseMatrix jacobian;
  std::vector<double> dx, df;

  int nbr_non_convergence = 0;  // Solves that were accepted without convergence.
  int nbr_iterations = 0;       // Of the current solve.
  double last_wrms = 0.0;       // The weighted size of the last step; below 1 means converged.

  // Kept only while the progress table is logged.
  std::string char_log;   // What the iteration did: 'J' a new Jacobian, 'B' a Broyden update.
  int last_wrms_id = -1;  // The variable with the largest weighted step.
  double last_jacobian_norm = -1.0;
  double last_jacobian_rcond = -1.0;
};

extern "C" {

// Returns 0, or -1 when memory is short.
int rte_realtime_solver_new(rte_realtime_solver_t** solver_ptr, rte_block_solver_t* block);
void rte_realtime_solver_delete(rte_block_solver_t* block);

// Returns -1 when the block fails, the Jacobian is singular or the numbers cease to be finite, and
// otherwise 0, converged or not.
int rte_realtime_solver_solve(rte_block_solver_t* block);

// w_i = 1 / (tolerance |x_i| + tolerance |nominal_i|)
void rte_realtime_compute_weights(const rte_real_t* x, const rte_real_t* nominals,
                                  rte_real_t* weights, rte_real_t tolerance, rte_int_t n);

// One-sided differences at the block's x, where the residual is f. Returns -1 when the block fails
// on both sides of a variable.
int rte_realtime_solver_jacobian(rte_block_solver_t* block, const rte_real_t* f,
                                 rte_real_t* jacobian);

// The least change of the Jacobian that makes J (-dx) = df. Overwrites df and returns 0.
int rte_realtime_solver_broyden_update(rte_real_t* jacobian, rte_real_t* df, const rte_real_t* dx,
                                       rte_int_t n);
// Updates the block's Jacobian and factorizes it again. Returns -1 when it has become singular.
int rte_realtime_solver_perform_broyden_update(rte_block_solver_t* block, rte_real_t* df,
                                               const rte_real_t* dx);

// Warns of a failure at x.
void rte_realtime_solver_error_handling(const rte_block_solver_t* block, const rte_real_t* x,
                                        int error_code);

}  // extern "C"

}  // namespace tarnwick

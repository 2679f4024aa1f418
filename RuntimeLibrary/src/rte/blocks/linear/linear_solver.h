// The solver for a block whose residuals are affine, r(x) = r(0) - A x.
//
// A regular A is factorized and gives x at once. An exactly singular one gives the shortest step
// from the current point to a solution.
#pragma once

#include <memory>
#include <vector>

#include "rte/blocks/block_solver.h"
#include "rte/blocks/linear/sparse_jacobian.h"
#include "rte/support/dense_matrix.h"

namespace tarnwick {

// The block's `J` holds A as the block gives it, by which the residuals are judged. The solve works
// on `system`: A, with column j multiplied by nominal[j] if `scaled_by_nominals`, so that its
// unknowns are x / nominal.
struct rte_linear_solver_t : SolverRecord {
  explicit rte_linear_solver_t(int n);
  void drop_factorization(rte_block_solver_t*) override { cached_jacobian = 0; }

  DenseMatrix system;
  DenseMatrix factorization;  // The LU factors of diag(rScale) system diag(cScale).
  std::vector<int> ipiv;
  bool scaled_by_nominals = false;
  char equed = 'N';  // Which of the two scales apply: 'N' none, 'R' rows, 'C' columns, 'B' both.
  std::vector<double> rScale, cScale;
  int cached_jacobian = 0;  // The factors hold for later solves too.
  int singular_jacobian = 0;

  std::vector<double> rhs;  // 2n entries: the residuals, then the solution or the step.
  std::vector<double> zero_vector;

  // Column k < n - 1 lists the variables that the k-th null vector of `system` moves, and row k of
  // the last column says how many they are.
  DenseMatrix dependent_set;
  // The first `n_extra_rows` rows are unit rows, one for each variable that the step must not move.
  DenseMatrix jacobian_extension;
  int n_extra_rows = 0;
  int update_active_set = 1;  // The extension is out of date.

  // Work space of the singular value decomposition and of the least-squares solve.
  std::vector<double> jacobian_temp;  // Up to 2n rows by n columns.
  std::vector<double> singular_values;
  DenseMatrix singular_vectors;  // One right singular vector in each row.
  std::vector<double> rwork, dgesdd_work;
  std::vector<int> dgesdd_iwork;

  std::unique_ptr<rte_linear_solver_sparse_t> Jsp;  // Null until a sparse set-up has succeeded.
};

extern "C" {

// Returns -1 when memory is short.
int rte_linear_solver_new(rte_linear_solver_t** solver_ptr, rte_block_solver_t* block);
void rte_linear_solver_delete(rte_block_solver_t* block);

// Returns 0 with the model evaluated at the solution, or -1.
int rte_linear_solver_solve(rte_block_solver_t* block);
// Remembers the current point as the start of singular solves, if the block works that way.
int rte_linear_completed_integrator_step(rte_block_solver_t* block);

}  // extern "C"

}  // namespace tarnwick

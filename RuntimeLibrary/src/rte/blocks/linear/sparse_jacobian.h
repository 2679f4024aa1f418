// The matrix of a linear block that comes in four sparse parts. Eliminating the torn variables
// leaves the Schur complement A22 - A21 L^-1 A12, which is assembled as a dense matrix.
#pragma once

#include <vector>

#include "rte/blocks/block_solver.h"
#include "rte/support/sparse_matrix.h"

namespace tarnwick {

struct rte_linear_solver_sparse_t {
  SparseMatrixHandle L;  // After an evaluation, its diagonal holds the reciprocals.
  SparseMatrixHandle A12, A21, A22;
  // L^-1 A12. The rows of each column ascend, which is an order of elimination for L.
  SparseMatrixHandle M1;
  // For each column of M1, the positions of those entries that meet an entry of A21.
  std::vector<std::vector<int>> M1_patterns;
  std::vector<double> work_x;  // One entry per torn variable, all zero between uses.
};

// These three work on the `Jsp` of a linear block.
extern "C" {

// Fetches and analyses the structure. Returns 0, or -1 and leaves no record behind.
int rte_linear_solver_sparse_setup(rte_block_solver_t* block);
// Fills the block's J. Returns 0 on success.
int rte_linear_solver_sparse_compute_jacobian(rte_block_solver_t* block);
void rte_linear_solver_sparse_delete(rte_block_solver_t* block);

}  // extern "C"

}  // namespace tarnwick

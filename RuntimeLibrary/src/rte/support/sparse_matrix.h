// Matrices in compressed-sparse-column form.
#pragma once

#include <vector>

#include "rte/support/handle.h"
#include "rte/support/types.h"

namespace tarnwick {

enum rte_matrix_type_t : int { RTE_MATRIX_DENSE, RTE_MATRIX_SPARSE_CSC };

struct rte_matrix_t {
  rte_matrix_type_t type;
};

// Column j holds x[k] in row row_ind[k] for col_ptrs[j] <= k < col_ptrs[j + 1].
struct rte_matrix_sparse_csc_t {
  rte_matrix_t type{RTE_MATRIX_SPARSE_CSC};
  int nbr_cols = 0;
  int nbr_rows = 0;
  int nnz = 0;
  std::vector<int> col_ptrs;
  std::vector<int> row_ind;
  std::vector<rte_real_t> x;
};

extern "C" {

// All three arrays zeroed; null when a size is negative or memory is short.
rte_matrix_sparse_csc_t* rte_linear_solver_create_sparse_matrix(int rows, int cols, int nnz);
void rte_linear_solver_delete_sparse_matrix(rte_matrix_sparse_csc_t* matrix);

}  // extern "C"

using SparseMatrixHandle = Handle<rte_matrix_sparse_csc_t, rte_linear_solver_delete_sparse_matrix>;

}  // namespace tarnwick

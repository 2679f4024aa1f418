#include "rte/support/sparse_matrix.h"

#include <new>

namespace tarnwick {

rte_matrix_sparse_csc_t* rte_linear_solver_create_sparse_matrix(int rows, int cols, int nnz) {
  if (rows < 0 || cols < 0 || nnz < 0) return nullptr;
  try {
    return new rte_matrix_sparse_csc_t{
        .nbr_cols = cols,
        .nbr_rows = rows,
        .nnz = nnz,
        .col_ptrs = std::vector<int>(static_cast<std::size_t>(cols) + 1),
        .row_ind = std::vector<int>(nnz),
        .x = std::vector<rte_real_t>(nnz),
    };
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void rte_linear_solver_delete_sparse_matrix(rte_matrix_sparse_csc_t* matrix) { delete matrix; }

}  // namespace tarnwick

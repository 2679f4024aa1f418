// Sparse elimination of a linear block's torn variables.
//
// The non-zeros of L^-1 b are the nodes that those of b reach in the graph of L (Gilbert and
// Peierls, SIAM J. Sci. Stat. Comput. 9, 1988). They are found once, so that an evaluation touches
// no other entry.
#include "rte/blocks/linear/sparse_jacobian.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "rte/blocks/linear/linear_solver.h"

namespace tarnwick {
namespace {

using Matrix = rte_matrix_sparse_csc_t;
using Sparse = rte_linear_solver_sparse_t;

// The mode goes to the block's Jacobian_structure callback. The failure text is a log format whose
// only argument is the block's label.
struct StructureRequest {
  int mode;
  const char* failure;
};

// One of the four parts, and how it is asked for.
struct Part {
  // A pointer to member lets one loop fetch, log and evaluate each part, as in
  // `sparse.*part.matrix`.
  SparseMatrixHandle Sparse::*matrix;
  StructureRequest dimensions, column_pointers, row_indices;
  // Unlike the three requests above, this mode goes to the block's Jacobian callback, at each
  // evaluation and not at set-up.
  int values;
  const char* description;
};

constexpr std::array kParts = {
    Part{&Sparse::L,
         {RTE_BLOCK_JACOBIAN_L_DIMENSIONS,
          "The method to retrieve the Jacobian dimensions (for L) in <block: %s> failed."},
         {RTE_BLOCK_JACOBIAN_L_COLPTR,
          "The method to retrieve the Jacobian column pointers (for L) in <block: %s> failed."},
         {RTE_BLOCK_JACOBIAN_L_ROWIND,
          "The method to retrieve the Jacobian row indices (for L) in <block: %s> failed."},
         RTE_BLOCK_JACOBIAN_MODE_L_VALUES,
         "Torn matrix L <numberOfColumns: %d> <numberOfRows: %d> <nonZeroElements: %d>"},
    Part{&Sparse::A12,
         {RTE_BLOCK_JACOBIAN_A12_DIMENSIONS,
          "The method to retrieve the Jacobian dimensions (for A12) in <block: %s> failed."},
         {RTE_BLOCK_JACOBIAN_A12_COLPTR,
          "The method to retrieve the Jacobian column pointers (for A12) in <block: %s> failed."},
         {RTE_BLOCK_JACOBIAN_A12_ROWIND,
          "The method to retrieve the Jacobian row indices (for A12) in <block: %s> failed."},
         RTE_BLOCK_JACOBIAN_MODE_A12_VALUES,
         "Torn matrix A12 <numberOfColumns: %d> <numberOfRows: %d> <nonZeroElements: %d>"},
    Part{&Sparse::A21,
         {RTE_BLOCK_JACOBIAN_A21_DIMENSIONS,
          "The method to retrieve the Jacobian dimensions (for A21) in <block: %s> failed."},
         {RTE_BLOCK_JACOBIAN_A21_COLPTR,
          "The method to retrieve the Jacobian column pointers (for A21) in <block: %s> failed."},
         {RTE_BLOCK_JACOBIAN_A21_ROWIND,
          "The method to retrieve the Jacobian row indices (for A21) in <block: %s> failed."},
         RTE_BLOCK_JACOBIAN_MODE_A21_VALUES,
         "Torn matrix A21 <numberOfColumns: %d> <numberOfRows: %d> <nonZeroElements: %d>"},
    Part{&Sparse::A22,
         {RTE_BLOCK_JACOBIAN_A22_DIMENSIONS,
          "The method to retrieve the Jacobian dimensions (for A22) in <block: %s> failed."},
         {RTE_BLOCK_JACOBIAN_A22_COLPTR,
          "The method to retrieve the Jacobian column pointers (for A22) in <block: %s> failed."},
         {RTE_BLOCK_JACOBIAN_A22_ROWIND,
          "The method to retrieve the Jacobian row indices (for A22) in <block: %s> failed."},
         RTE_BLOCK_JACOBIAN_MODE_A22_VALUES,
         "Torn matrix A22 <numberOfColumns: %d> <numberOfRows: %d> <nonZeroElements: %d>"},
};

// Column c owns the half-open range from col_ptrs[c] to col_ptrs[c + 1]. With col_ptrs = {0, 2,
// 5}, column 1 starts at position 2 and has 3 entries. The result is a view into row_ind and must
// not outlive a change of that vector.
std::span<const int> rows_of(const Matrix& matrix, int column) {
  const int first = matrix.col_ptrs[column];
  return std::span(matrix.row_ind).subspan(first, matrix.col_ptrs[column + 1] - first);
}

// Null on failure.
SparseMatrixHandle fetch_structure(const rte_block_solver_t& block, const Part& part) {
  // The callback receives the address of this lambda's own copy of the pointer, so its answer must
  // be written through the pointer. Redirecting the pointer would not reach the caller's array.
  const auto ask = [&](const StructureRequest& request, rte_int_t* answer) {
    const int result = block.Jacobian_structure(block.problem_data, nullptr, &answer, request.mode);
    if (result == 0) return true;
    rte_log_node(block.log, logError, "JacobianSparsity", request.failure, block.label);
    return false;
  };
  std::array<rte_int_t, 3> dimensions{};
  if (!ask(part.dimensions, dimensions.data())) return nullptr;
  // The block answers in the order non-zeros, columns, rows, whereas the matrix is created from
  // rows, columns, non-zeros.
  const auto [nnz, columns, rows] = dimensions;
  SparseMatrixHandle matrix(rte_linear_solver_create_sparse_matrix(rows, columns, nnz));
  // The order matters: the null check guards both dereferences, and the arrays must have their
  // full length before the block writes into them through raw pointers.
  const bool complete = matrix && ask(part.column_pointers, matrix->col_ptrs.data()) &&
                        ask(part.row_indices, matrix->row_ind.data());
  return complete ? std::move(matrix) : nullptr;
}

bool rte_linear_solver_init_sparse_matrices(const rte_block_solver_t& block, Sparse& sparse) {
  // The search stops at the first part that fails and leaves the later handles null, so the caller
  // has to discard the whole record.
  return std::ranges::all_of(kParts, [&](const Part& part) {
    sparse.*part.matrix = fetch_structure(block, part);
    return sparse.*part.matrix != nullptr;
  });
}

// Appends the nodes that `start` reaches and that are not yet visited. It keeps its own stack,
// because a chain of torn variables can be longer than the host's call stack allows.
void rte_linear_solver_sparse_compute_sparsity_backsolve_dfs(const Matrix& L, int start,
                                                             std::vector<bool>& visited,
                                                             std::vector<int>& pattern) {
  std::vector<int> pending = {start};
  while (!pending.empty()) {
    const int node = pending.back();
    pending.pop_back();
    // A node can be pending several times, because it is marked when popped and not when pushed. A
    // diagonal entry also pushes its own node again. This test drops the repeats and ends the
    // loop.
    if (visited[node]) continue;
    visited[node] = true;
    pattern.push_back(node);
    for (const int row : rows_of(L, node)) pending.push_back(row);
  }
}

// The structure of L^-1 B; null when memory is short.
SparseMatrixHandle rte_linear_solver_sparse_compute_sparsity_backsolve(const Matrix& L,
                                                                       const Matrix& B) {
  std::vector<int> col_ptrs = {0};
  std::vector<int> row_ind;
  for (int column = 0; column < B.nbr_cols; ++column) {
    // The marks start afresh for each column: a row appears at most once within a column of the
    // result but may appear in many columns.
    std::vector<bool> visited(L.nbr_cols);
    for (const int row : rows_of(B, column)) {
      rte_linear_solver_sparse_compute_sparsity_backsolve_dfs(L, row, visited, row_ind);
    }
    // The search finds nodes in no useful order. The elimination needs ascending rows, because
    // with a lower triangular L a row's value is final only after the smaller pivots that feed it.
    // If B's column lists rows 2 and 0, the search may yield 2, 0 and the sort makes it 0, 2.
    std::sort(row_ind.begin() + col_ptrs.back(), row_ind.end());
    col_ptrs.push_back(static_cast<int>(row_ind.size()));
  }
  // The size is read from col_ptrs here, before the vector is moved away below. Only the structure
  // is filled in; the values come with each evaluation.
  SparseMatrixHandle result(
      rte_linear_solver_create_sparse_matrix(L.nbr_rows, B.nbr_cols, col_ptrs.back()));
  if (!result) return nullptr;
  result->col_ptrs = std::move(col_ptrs);
  result->row_ind = std::move(row_ind);
  return result;
}

// For each column of B, the positions of the entries that contribute to A B.
std::vector<std::vector<int>> product_patterns(const Matrix& A, const Matrix& B) {
  std::vector<std::vector<int>> patterns(B.nbr_cols);
  for (int column = 0; column < B.nbr_cols; ++column) {
    for (int k = B.col_ptrs[column]; k < B.col_ptrs[column + 1]; ++k) {
      // An entry of B in row r multiplies column r of A, so it contributes nothing if that column
      // has no entries. This depends on structure alone, which is why the list can be reused for
      // every evaluation.
      if (!rows_of(A, B.row_ind[k]).empty()) patterns[column].push_back(k);
    }
  }
  return patterns;
}

void log_sparsity(const rte_block_solver_t& block, const Sparse& sparse) {
  const LogScope scope(block.log, kLogLevelInfo, "LinearSparsity",
                       "Sparsity information in <block:%s>", block.label);
  if (!scope) return;
  const auto describe = [&](const Matrix& matrix, const char* text) {
    // The arguments follow the order of the placeholders in the descriptions: columns, rows,
    // non-zeros.
    rte_log_fmt(block.log, scope.node(), logInfo, text, matrix.nbr_cols, matrix.nbr_rows,
                matrix.nnz);
  };
  for (const Part& part : kParts) describe(*(sparse.*part.matrix), part.description);
  describe(*sparse.M1,
           "Torn matrix L^(-1)A12 <numberOfColumns: %d> <numberOfRows: %d> <nonZeroElements: %d>");
}

// dense += A(:, column) * factor
void add_column(const Matrix& A, int column, double factor, std::span<double> dense) {
  // This accumulates, so the caller must have cleared or deliberately preloaded `dense`. A
  // negative factor subtracts.
  for (int k = A.col_ptrs[column]; k < A.col_ptrs[column + 1]; ++k) {
    dense[A.row_ind[k]] += A.x[k] * factor;
  }
}

// M1(:, column) = L^-1 A12(:, column)
void rte_linear_solver_sparse_backsolve(Sparse& sparse, int column) {
  // Needs work_x all zero and the diagonal of L already inverted. Take L = [2 0; 4 5] and the
  // column (6, 22). Pivot 0 gives 6 * 0.5 = 3 and leaves 22 - 4 * 3 = 10 in row 1; pivot 1 gives
  // 10 * 0.2 = 2.
  const Matrix& L = *sparse.L;
  Matrix& M1 = *sparse.M1;
  std::vector<double>& w = sparse.work_x;
  add_column(*sparse.A12, column, 1.0, w);
  for (int k = M1.col_ptrs[column]; k < M1.col_ptrs[column + 1]; ++k) {
    const int pivot = M1.row_ind[k];
    // The diagonal must be the first stored entry of each column of L; the entries after it are
    // the ones eliminated below.
    const int diagonal = L.col_ptrs[pivot];
    // Taking the value also clears its place. As the pattern covers every row touched, work_x is
    // all zero again for the next column.
    const double value = std::exchange(w[pivot], 0.0) * L.x[diagonal];
    M1.x[k] = value;
    for (int p = diagonal + 1; p < L.col_ptrs[pivot + 1]; ++p) w[L.row_ind[p]] -= L.x[p] * value;
  }
}

// J(:, column) -= A21 M1(:, column)
void rte_linear_solver_sparse_multiply_column(const Sparse& sparse, int column, DenseMatrix& J) {
  for (const int k : sparse.M1_patterns[column]) {
    add_column(*sparse.A21, sparse.M1->row_ind[k], -sparse.M1->x[k], J.column(column));
  }
}

void rte_linear_solver_sparse_add_inplace(const Matrix& A, DenseMatrix& J) {
  for (int column = 0; column < A.nbr_cols; ++column) add_column(A, column, 1.0, J.column(column));
}

// Forms J = A22 - A21 L^-1 A12. With scalars L = 2, A12 = 6, A21 = 5 and A22 = 20, M1 is 3 and J
// is -15 + 20 = 5.
void assemble_schur_complement(Sparse& sparse, DenseMatrix& J) {
  Matrix& L = *sparse.L;
  for (int column = 0; column < L.nbr_cols; ++column) {
    double& diagonal = L.x[L.col_ptrs[column]];
    // The reciprocals overwrite L's values, so L must be evaluated anew before each call: a second
    // pass over the same values would turn 4 into 0.25 and back into 4.
    diagonal = 1 / diagonal;
  }
  // Both the products and A22 are added onto J, so the previous matrix has to go first.
  J.set_to_zero();
  for (int column = 0; column < sparse.A12->nbr_cols; ++column) {
    rte_linear_solver_sparse_backsolve(sparse, column);
    rte_linear_solver_sparse_multiply_column(sparse, column, J);
  }
  rte_linear_solver_sparse_add_inplace(*sparse.A22, J);
}

}  // namespace

// The new record is attached only when complete. After a failure Jsp stays null, and
// fetch_jacobian tries the set-up again at its next call.
int rte_linear_solver_sparse_setup(rte_block_solver_t* block) {
  rte_linear_solver_sparse_delete(block);
  if (block->Jacobian_structure == nullptr) {
    rte_log_node(block->log, logError, "MissingJacobianSparsity",
                 "The method to compute the Jacobian structure is missing in <block: %s>.",
                 block->label);
    return -1;
  }
  auto sparse = std::make_unique<Sparse>();
  if (!rte_linear_solver_init_sparse_matrices(*block, *sparse)) return -1;
  sparse->M1 = rte_linear_solver_sparse_compute_sparsity_backsolve(*sparse->L, *sparse->A12);
  if (!sparse->M1) return -1;
  sparse->M1_patterns = product_patterns(*sparse->A21, *sparse->M1);
  // The new elements are zero, which is the state the first elimination expects.
  sparse->work_x.resize(sparse->L->nbr_cols);
  // Logging comes before the move below, which leaves `sparse` null.
  log_sparsity(*block, *sparse);
  block->record<rte_linear_solver_t>().Jsp = std::move(sparse);
  return 0;
}

// Requires a successful set-up, since Jsp is dereferenced without a check; fetch_jacobian sees to
// that.
int rte_linear_solver_sparse_compute_jacobian(rte_block_solver_t* block) {
  if (block->Jacobian == nullptr) {
    rte_log_node(block->log, logError, "MissingJacobian",
                 "The method to compute the Jacobian is missing in <block: %s>.", block->label);
    return -1;
  }
  Sparse& sparse = *block->record<rte_linear_solver_t>().Jsp;
  int result = 0;
  for (const Part& part : kParts) {
    double* values = (sparse.*part.matrix)->x.data();
    // The parts are all evaluated even if one fails. The codes are merged bitwise, so non-zero
    // means failure, but the number need not be any single code: 1 and 2 give 3.
    result |= block->Jacobian(block->problem_data, nullptr, &values, part.values);
  }
  if (result != 0) {
    rte_log_node(block->log, logError, "Jacobian",
                 "Failed to evaluate the sparse Jacobian in <block: %s>.", block->label);
    // Returning here leaves the block's J as it was.
    return result;
  }
  assemble_schur_complement(sparse, block->J);
  return 0;
}

// Also works when nothing has been set up, as on the first call from the set-up itself.
void rte_linear_solver_sparse_delete(rte_block_solver_t* block) {
  block->record<rte_linear_solver_t>().Jsp.reset();
}

}  // namespace tarnwick

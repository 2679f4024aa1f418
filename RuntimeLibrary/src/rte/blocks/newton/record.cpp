// Creation and deletion of the Newton solver's record.
#include "rte/blocks/newton/record.h"

#include <new>

#include "rte/blocks/newton/linear_step.h"
#include "rte/blocks/newton/newton_log.h"
#include "rte/blocks/newton/newton_solver.h"
#include "rte/blocks/newton/residual.h"

namespace tarnwick {
namespace {

// Builds a block's solver record with its matrices, vectors and work arrays at full size, and
// hands KINSOL the callbacks that lead back into this solver. The C functions wrap creation and
// deletion, and columns_of lends out a matrix as an array of column pointers held in the record.
constexpr newton::KinsolCallbacks kCallbacks = {
    .residual = newton::kin_f,
    .set_up_jacobian = newton::rte_kin_lsetup,
    .find_step = newton::rte_kin_lsolve,
    .error = newton::kin_err,
    .info = newton::kin_info,
    .creation_failed = newton::rte_kinsol_error_handling,
};

constexpr int kLapackWorkPerVariable = 5;  // dgelss needs five reals, dgecon four.

}  // namespace

// kinsol is built from kin_y_scale, so that member must stay declared ahead of it: members are
// initialized in the order of their declaration.
rte_kinsol_solver_t::rte_kinsol_solver_t(rte_block_solver_t* block)
    : kin_y_scale(block->n, 1.0),
      kinsol(block, kCallbacks, block->x, kin_y_scale, block->f_scale),
      saved_state(block->n),
      kin_stol(block->options->min_tol) {
  const int n = block->n;
  for (DenseMatrix* matrix : {&J_Dependency, &J_LU, &JTJ, &J_sing}) *matrix = DenseMatrix(n, n);
  for (auto* vector : {&rScale, &cScale, &singular_values, &last_residual, &gradient,
                       &active_bounds, &range_limits, &work_vector, &work_vector2, &work_vector3}) {
    vector->resize(n);
  }
  for (auto* vector : {&jac_compression_groups, &jac_compression_group_index, &lapack_iwork}) {
    vector->resize(n);
  }
  lapack_ipiv.resize(saved_state.lapack_ipiv.size());
  sundials_permutationwork.resize(n);
  lapack_work.resize(kLapackWorkPerVariable * n);
  column_pointers.resize(n);
  range_limited.resize(n);
  // Room for a maximum and a minimum per variable, so three variables need six entries. Filling
  // the list later then allocates nothing.
  bounds.reserve(2 * n);
}

int rte_kinsol_solver_new(rte_kinsol_solver_t** solver_ptr, rte_block_solver_t* block) {
  try {
    *solver_ptr = new rte_kinsol_solver_t(block);
    return 0;
  } catch (const std::bad_alloc&) {
    // When memory runs out, *solver_ptr is left unassigned.
    return -1;
  }
}

void rte_kinsol_solver_delete(rte_block_solver_t* block) { block->solver.reset(); }

double** newton::columns_of(const rte_block_solver_t* block, DenseMatrix& matrix) {
  std::vector<double*>& columns = solver_of(block).column_pointers;
  for (int j = 0; j < block->n; ++j) columns[j] = matrix.column(j).data();
  return columns.data();
}

}  // namespace tarnwick

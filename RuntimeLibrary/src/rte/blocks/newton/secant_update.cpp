// Updates of the Jacobian between its evaluations. Each changes J so that J p = dF, where dF is the
// change of the residual over the step p, and returns false where its formula is not defined.
#include "rte/blocks/newton/secant_update.h"

#include <cmath>

#include "rte/blocks/newton/factorization.h"
#include "rte/blocks/newton/newton_log.h"
#include "rte/blocks/newton/vector_math.h"

namespace tarnwick::newton {
namespace {

// y = dF - J p, less those entries that are lost in the rounding of the residuals.
ConstVector secant_defect(rte_block_solver_t* block, ConstVector p, ConstVector b) {
  rte_kinsol_solver_t& solver = solver_of(block);
  const Vector y = solver.work_vector;
  multiply(block->J, p, y);
  for (int i = 0; i < block->n; ++i) {
    const double b_before = solver.last_residual[i];
    const double defect = (b_before - b[i]) - y[i];
    const double noise = (std::abs(b[i]) + std::abs(b_before)) * kEpsilon;
    y[i] = std::abs(defect) >= noise ? defect : 0.0;
  }
  return y;
}

// The least change, in scaled variables: J += y (D_u^2 p)^T / |D_u p|^2. See Dennis and Schnabel,
// section 8.3.
bool rte_kin_make_Broyden_update(rte_block_solver_t* block, ConstVector p, ConstVector b) {
  const ConstVector s = solver_of(block).kin_y_scale;
  const double step_squared = rte_kinsol_calc_v1twwv2(p, p, s);
  if (step_squared == 0.0) return false;

  const bool keep_zeros =
      block->options->experimental(rte_block_solver_experimental_Broyden_with_zeros);
  const ConstVector y = secant_defect(block, p, b);
  for (int j = 0; j < block->n; ++j) {
    for (int i = 0; i < block->n; ++i) {
      if (keep_zeros && block->J(i, j) == 0.0) continue;
      block->J(i, j) += y[i] / step_squared * p[j] * s[j] * s[j];
    }
  }
  return true;
}

// Of rank two: J += dF (D_u^2 p)^T / |D_u p|^2 - J p (J^T D_F^2 dF)^T / (dF^T D_F^2 J p).
bool rte_kin_make_modifiedBFGS_update(rte_block_solver_t* block, ConstVector p, ConstVector b) {
  rte_kinsol_solver_t& solver = solver_of(block);
  const ConstVector s = solver.kin_y_scale;
  const Vector dF = solver.work_vector;
  const Vector g = solver.work_vector2;
  const Vector Jp = solver.work_vector3;
  for (int i = 0; i < block->n; ++i) dF[i] = solver.last_residual[i] - b[i];
  weight_twice(dF, block->f_scale, Jp);
  multiply_transposed(block->J, Jp, g);
  multiply(block->J, p, Jp);

  const double step_squared = rte_kinsol_calc_v1twwv2(p, p, s);
  const double alignment = rte_kinsol_calc_v1twwv2(dF, Jp, block->f_scale);
  if (step_squared == 0.0 || alignment == 0.0) return false;
  for (int j = 0; j < block->n; ++j) {
    for (int i = 0; i < block->n; ++i) {
      block->J(i, j) += dF[i] * p[j] * s[j] * s[j] / step_squared - Jp[i] * g[j] / alignment;
    }
  }
  return true;
}

// The least relative change of each row, under which zeros stay zero: Bogle and Perkins, "A new
// sparsity preserving quasi-Newton update for solving nonlinear equations", SIAM J. Sci. Stat.
// Comput. 11 (1990).
bool rte_kin_make_sparse_Broyden_update(rte_block_solver_t* block, ConstVector p, ConstVector b) {
  const ConstVector y = secant_defect(block, p, b);
  DenseMatrix& J = block->J;
  for (int i = 0; i < block->n; ++i) {
    double row_weight = 0.0;
    for (int j = 0; j < block->n; ++j) row_weight += p[j] * p[j] * J(i, j) * J(i, j);
    if (row_weight < kEpsilon) continue;
    for (int j = 0; j < block->n; ++j) J(i, j) += y[i] * p[j] * J(i, j) * J(i, j) / row_weight;
  }
  return true;
}

}  // namespace

bool uses_secant_updates(const rte_block_solver_options_t& options) {
  return options.jacobian_update_mode == rte_broyden_jacobian_update_mode ||
         options.experimental(rte_block_solver_experimental_use_modifiedBFGS) ||
         options.experimental(rte_block_solver_experimental_Sparse_Broyden);
}

void update_jacobian(rte_block_solver_t* block, ConstVector p, ConstVector b) {
  const auto apply = [&](const auto& update, const char* name) {
    {
      const BlockTimer timer(block, block->broyden_update_time);
      if (!update(block, p, b)) return;
      solver_of(block).has_secant_updates = true;
      log_jacobian(block, name);
    }
    rte_kin_factorize_jacobian(block);
  };
  const rte_block_solver_options_t& options = *block->options;
  if (options.jacobian_update_mode == rte_broyden_jacobian_update_mode) {
    apply(rte_kin_make_Broyden_update, "BroydenJacobianUpdate");
  }
  if (options.experimental(rte_block_solver_experimental_use_modifiedBFGS)) {
    apply(rte_kin_make_modifiedBFGS_update, "ModifiedBFGSJacobianUpdate");
  }
  if (options.experimental(rte_block_solver_experimental_Sparse_Broyden)) {
    apply(rte_kin_make_sparse_Broyden_update, "SparseBroydenJacobianUpdate");
  }
}

}  // namespace tarnwick::newton

// The factors of the Jacobian, what takes their place when it is singular, and its condition.
#include "rte/blocks/newton/factorization.h"

#include <sundials/sundials_dense.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "rte/blocks/newton/differences.h"
#include "rte/blocks/newton/newton_log.h"
#include "rte/blocks/newton/residual.h"
#include "rte/support/lapack.h"

namespace tarnwick::newton {
namespace {

constexpr double kSingularConditionNumber = 1e100;

bool factorizes_with_sundials(const rte_block_solver_t* block) {
  return block->options->experimental(rte_block_solver_experimental_LU_through_sundials);
}

// Scales the rows and the columns of J_LU, as far as LAPACK finds that worth while.
void equilibrate(rte_block_solver_t* block) {
  rte_kinsol_solver_t& solver = solver_of(block);
  const int n = block->n;
  double row_ratio = 0.0, column_ratio = 0.0, largest = 0.0;
  int info = 0;
  dgeequ_(&n, &n, solver.J_LU.data(), &n, solver.rScale.data(), solver.cScale.data(), &row_ratio,
          &column_ratio, &largest, &info);
  if (info != 0) return log_equilibration_failure(block, info);
  dlaqge_(&n, &n, solver.J_LU.data(), &n, solver.rScale.data(), solver.cScale.data(), &row_ratio,
          &column_ratio, &largest, &solver.equed);
}

bool factorize(rte_block_solver_t* block, bool equilibrated) {
  rte_kinsol_solver_t& solver = solver_of(block);
  solver.J_LU = block->J;
  solver.equed = 'N';
  if (equilibrated) equilibrate(block);
  return rte_LU_factorization(block, solver.J_LU) == 0;
}

// A column may be zero only because the change of the residual was lost in its rounding.
bool widen_difference(rte_block_solver_t* block, int j) {
  const Vector column = block->J.column(j);
  for (const double widening : {10.0, 100.0}) {
    const double delta = widening * block->options->jacobian_finite_difference_delta;
    if (!(0.0 < delta && delta < 1.0)) break;
    if (rte_kinsol_one_sided_differences_for_one_column(block, delta, j, column) != 0) break;
    if (!rte_kinsol_is_zero_column(column.data(), block->n)) {
      log_recovered_column(block, j, delta);
      return true;
    }
  }
  return false;
}

// Returns whether any column of J has become non-zero.
bool rte_kinsol_zero_column_jacobian_handling(rte_block_solver_t* block) {
  bool has_residual = false;  // A Jacobian from the block itself comes without one.
  bool recovered = false;
  for (int j = 0; j < block->n; ++j) {
    if (!rte_kinsol_is_zero_column(block->J.column(j).data(), block->n)) continue;
    if (!has_residual && refresh_residual(block) != 0) break;
    has_residual = true;
    recovered |= widen_difference(block, j);
  }
  return recovered;
}

// JTJ = J^T D_F^2 J + D_u^2, the positive definite matrix of a Levenberg-Marquardt step.
void rte_kinsol_reg_matrix(rte_block_solver_t* block) {
  rte_kinsol_solver_t& solver = solver_of(block);
  for (int j = 0; j < block->n; ++j) {
    for (int i = 0; i <= j; ++i) {
      solver.JTJ(i, j) = solver.JTJ(j, i) =
          rte_kinsol_calc_v1twwv2(block->J.column(i), block->J.column(j), block->f_scale);
    }
    solver.JTJ(j, j) += solver.kin_y_scale[j] * solver.kin_y_scale[j];
  }
  log_regularized_matrix(block);
}

// Steps now come from J itself, so the equilibration of its failed factors no longer applies.
void treat_as_singular(rte_block_solver_t* block) {
  rte_kinsol_solver_t& solver = solver_of(block);
  solver.J_is_singular_flag = true;
  solver.equed = 'N';
  if (block->n > 1 && solver.handling_of_singular_jacobian_flag == kRegularization) {
    rte_kinsol_reg_matrix(block);
    rte_LU_factorization(block, solver.JTJ);
  }
}

// Estimates 1 / (norm |A^-1|) in the infinity norm, and destroys A. Empty if A is singular.
std::optional<double> reciprocal_condition(rte_block_solver_t* block, DenseMatrix& A, double norm) {
  rte_kinsol_solver_t& solver = solver_of(block);
  const int n = block->n;
  if (rte_linear_algebra_LU_factorize(A.data(), solver.lapack_iwork.data(), n) != 0) return {};
  double estimate = 0.0;
  int info = 0;
  dgecon_("I", &n, A.data(), &n, &norm, &estimate, solver.lapack_work.data(),
          solver.lapack_iwork.data(), &info);
  return estimate;
}

}  // namespace

int rte_kin_factorize_jacobian(rte_block_solver_t* block) {
  const BlockTimer timer(block, block->factorization_time);
  rte_kinsol_solver_t& solver = solver_of(block);
  const bool equilibrated = block->n > 1 && block->options->use_jacobian_equilibration_flag;
  const bool regular = factorize(block, equilibrated) ||
                       (rte_kinsol_zero_column_jacobian_handling(block) && factorize(block, false));
  if (regular) {
    solver.J_is_singular_flag = false;
  } else if (block->n > 1) {
    // A damped step often leaves a singular point. If it has not, the singularity is there to stay.
    solver.handling_of_singular_jacobian_flag =
        solver.J_is_singular_flag ? kMinimumNorm : kRegularization;
    log_singular_jacobian(block);
    treat_as_singular(block);
  }
  return 0;
}

int rte_LU_factorization(rte_block_solver_t* block, DenseMatrix& matrix) {
  rte_kinsol_solver_t& solver = solver_of(block);
  if (factorizes_with_sundials(block)) {
    solver.factors = Factors::kSundials;
    return static_cast<int>(SUNDlsMat_denseGETRF(columns_of(block, matrix), block->n, block->n,
                                                 solver.sundials_permutationwork.data()));
  }
  solver.factors = Factors::kLapack;
  return rte_linear_algebra_LU_factorize(matrix.data(), solver.lapack_ipiv.data(), block->n);
}

int rte_LU_solve(rte_block_solver_t* block, DenseMatrix& factors, Vector x) {
  rte_kinsol_solver_t& solver = solver_of(block);
  if (solver.factors == Factors::kSundials) {
    SUNDlsMat_denseGETRS(columns_of(block, factors), block->n,
                         solver.sundials_permutationwork.data(), x.data());
    return 0;
  }
  return rte_linear_algebra_LU_solve(factors.data(), solver.lapack_ipiv.data(), x.data(), block->n);
}

bool has_usable_factors(const rte_block_solver_t* block) {
  const Factors factors = solver_of(block).factors;
  if (factors != Factors::kRestored) return factors != Factors::kNone;
  // A saved state holds neither the equilibration nor the pivots of SUNDIALS.
  return !block->options->use_jacobian_equilibration_flag && !factorizes_with_sundials(block);
}

void rte_regularize_and_do_condition_estimate_on_scaled_jacobian(rte_block_solver_t* block) {
  const rte_kinsol_solver_t& solver = solver_of(block);
  if (solver.J_is_singular_flag) {
    treat_as_singular(block);  // The regularized matrix depends on the scales.
  } else if (block->using_max_min_scaling_flag) {
    const double condition = rte_calculate_jacobian_condition_number(block);
    log_regularization_test(block, condition);
    if (condition > solver.kin_reg_tol) treat_as_singular(block);
  }
  if (block->n > 1 && block->options->check_jac_cond_flag) rte_kinsol_log_jacobian_cond_nbr(block);
}

double rte_calculate_jacobian_condition_number(rte_block_solver_t* block) {
  const int n = block->n;
  const double norm =
      dlange_("I", &n, &n, block->J.data(), &n, solver_of(block).lapack_work.data());
  block->J_scale = block->J;
  const std::optional<double> reciprocal = reciprocal_condition(block, block->J_scale, norm);
  return reciprocal ? 1.0 / *reciprocal : kSingularConditionNumber;
}

void rte_kinsol_log_jacobian_cond_nbr(rte_block_solver_t* block) {
  DenseMatrix& scaled = block->J_scale;
  scaled = block->J;
  if (block->options->residual_equation_scaling_mode != rte_residual_scaling_none) {
    for (int j = 0; j < block->n; ++j) {
      const double size =
          std::max({std::abs(block->nominal[j]), std::abs(block->x[j]), solver_of(block).kin_stol});
      for (int i = 0; i < block->n; ++i) scaled(i, j) = scaled(i, j) * size * block->f_scale[i];
    }
  }
  // The scaling is meant to give every row the size 1, so that is taken for the norm.
  log_scaled_condition(block, reciprocal_condition(block, scaled, 1.0));
}

int rte_kinsol_is_zero_column(const double* column, int n) {
  return std::all_of(column, column + std::max(n, 0), [](double entry) { return entry == 0.0; });
}

}  // namespace tarnwick::newton

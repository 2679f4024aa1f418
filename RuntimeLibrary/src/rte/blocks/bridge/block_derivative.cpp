// Derivatives of a solved block. With residuals r(x, u) = 0, a change du of the block's inputs
// moves the iteration variables by the solution of
//
//   (dr/dx) dx = -(dr/du) du.
#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <span>
#include <string>

#include "rte/blocks/bridge/block_residual.h"
#include "rte/instance/directional_derivative.h"
#include "rte/instance/instance.h"
#include "rte/instance/store.h"
#include "rte/instance/try_point.h"
#include "rte/support/c_locale.h"
#include "rte/support/linear_algebra.h"

namespace tarnwick {
namespace {

using Block = rte_block_residual_t;

void negate(std::span<double> values) {
  std::ranges::transform(values, values.begin(), std::negate());
}

// Unlike rte_block_dir_der, this works on the derivatives that `dz` holds.
int call_dF(Block& block, rte_real_t* dx, rte_real_t* dRes, int mode) {
  // The derivative is taken at the point in `block.x`, with the residuals in `block.res`, so both
  // must belong to the solution before any of the functions below is called.
  if (block.dF == nullptr) return -1;
  return guarded(block.rte, [&] {
    return block.dF(block.rte, block.x.data(), dx, block.res.data(), dRes, mode);
  });
}

// The Jacobian is evaluated one level up, where it cannot disturb the derivatives found so far.
int evaluate_jacobian_apart(Block& block) {
  rte_t* rte = block.rte;
  // The level above must exist: the highest index allowed is kDerivativeLevels - 1. The index is
  // raised before the buffer is set up, and lowered again whether or not the evaluation succeeds.
  if (rte->dz_active_index + 1 >= kDerivativeLevels) return -1;
  ++rte->dz_active_index;
  const DerivativeBuffer buffer(rte);
  const int result = block.evaluate_jacobian(&block, block.jac.data());
  --rte->dz_active_index;
  return result;
}

int factorize_jacobian(Block& block) {
  // Cleared first, so that a failed evaluation cannot leave old factors marked as current.
  block.has_factors = false;
  if (const int failure = evaluate_jacobian_apart(block)) return failure;
  // The factorization overwrites its matrix. `jac` keeps the original, which the least squares
  // solution needs when the matrix is singular.
  block.fac = block.jac;
  block.singular_jacobian =
      rte_linear_algebra_LU_factorize(block.fac.data(), block.ipiv.data(), block.n) != 0;
  // Set for a singular matrix too, which is not an error here. The flag says that the Jacobian is
  // up to date; `singular_jacobian` tells solve_for_derivatives which way to go.
  block.has_factors = true;
  if (block.singular_jacobian != 0) {
    rte_log_node(block.rte->log.get(), logWarning, "SingularJacobian",
                 "Singular Jacobian detected for <dir_block: %s> at <t: %f>", block.label,
                 model_time(block.rte));
  }
  return 0;
}

// Replaces the right-hand side in `dv` by the solution.
bool solve_for_derivatives(Block& block) {
  if (block.singular_jacobian == 0) {
    return rte_linear_algebra_LU_solve(block.fac.data(), block.ipiv.data(), block.dv.data(),
                                       block.n) == 0;
  }
  // DGELSS destroys the matrix it is given, so each solve starts from a new copy. The factors lost
  // with it are not missed, since `singular_jacobian` sends later solves down this path as well.
  block.fac = block.jac;
  const int info = solve_least_squares(block.n, block.n, block.fac.data(), block.dv.data(),
                                       block.work_ivs.data(), block.dgelss_rwork);
  if (info == 0) return true;
  rte_log_node(block.rte->log.get(), logWarning, "Warning",
               "DGELSS failed to solve the linear system in <block: %s> with error code "
               "<error: %s>",
               block.label, std::to_string(info));
  return false;
}

// Leaves the derivatives of the iteration variables in `dv`.
int differentiate_iteration_variables(Block& block) {
  std::ranges::fill(block.dx, 0.0);
  if (const int failure =
          call_dF(block, block.dx.data(), block.dv.data(), RTE_BLOCK_MODE_INITIALIZE)) {
    return failure;
  }
  // Existing factors are reused only if the instance caches block Jacobians. Otherwise each
  // directional derivative evaluates and factorizes anew.
  if (block.rte->cached_block_jacobians != 1 || !block.has_factors) {
    if (const int failure = factorize_jacobian(block)) return failure;
  }
  // `dx` is still zero here, because the column-wise Jacobian evaluation resets each seed. What
  // the call leaves in `dv` is therefore the effect of the inputs alone, (dr/du) du.
  if (const int failure =
          call_dF(block, block.dx.data(), block.dv.data(), RTE_BLOCK_MODE_DIR_DER_INPUTS)) {
    return failure;
  }
  // For r = 2x - u and du = 4, `dv` holds -4 and becomes 4; dividing by dr/dx = 2 gives dx = 2.
  negate(block.dv);
  return solve_for_derivatives(block) ? 0 : -1;
}

}  // namespace

int rte_ode_unsolved_block_dir_der(rte_t* rte, rte_block_residual_t* block) {
  const LogScope scope(
      rte->log.get(), kLogLevelInfo, "SolverInvocation",
      "Starting solver at <t:%E> in directional derivative <block:%s> with <nvars:%d> variables",
      model_time(rte), block->label, block->n);
  // A block without iteration variables has no system to solve and goes straight to the last call.
  if (block->n > 0) {
    if (const int failure = differentiate_iteration_variables(*block)) return failure;
  }
  // The derivatives just found take the place of `dx` in this call; `dres` only receives its
  // output.
  return call_dF(*block, block->dv.data(), block->dres.data(), RTE_BLOCK_MODE_WRITE_SOLUTION);
}

int rte_kinsol_solver_evaluate_jacobian(rte_block_residual_t* block, rte_real_t* jacobian) {
  std::ranges::fill(block->dx, 0.0);
  // Seeds one variable at a time, and each result is one column. The columns are written one after
  // the other: with n = 2, the first fills entries 0 and 1, the second 2 and 3.
  for (double& seed : block->dx) {
    seed = 1.0;
    const int result =
        call_dF(*block, block->dx.data(), block->dres.data(), RTE_BLOCK_MODE_RESIDUAL);
    seed = 0.0;
    if (result != 0) return result;
    jacobian = std::ranges::copy(block->dres, jacobian).out;
  }
  return 0;
}

int rte_linear_solver_evaluate_jacobian(rte_block_residual_t* block, rte_real_t* jacobian) {
  const int result = rte_block_residual(block, nullptr, jacobian, RTE_BLOCK_MODE_EVALUATE_JACOBIAN);
  // The sign must agree with the column-wise evaluation above, because the right-hand side is
  // negated the same way for both kinds. `jacobian` must have room for the n * n entries of `jac`.
  negate(std::span(jacobian, block->jac.values().size()));
  return result;
}

// Approximates the Jacobian by central differences and prints each entry to the standard output.
// It overwrites `jac`, `res` and `dres` of the block.
int rte_block_jacobian_fd(rte_block_residual_t* block, rte_real_t* x, rte_real_t delta_rel,
                          rte_real_t delta_abs) {
  int result = 0;
  for (int j = 0; j < block->n; ++j) {
    const double value = x[j];
    // The increment takes the sign of the value: -3 with delta_abs 1 and delta_rel 0.01 gives
    // -0.04. The sign cancels in the quotient below. If x[j] can be zero, delta_abs must not be,
    // or the increment vanishes.
    const double delta = (value < 0 ? value - delta_abs : value + delta_abs) * delta_rel;
    x[j] = value + delta;
    // The codes are merged bit by bit, so a nonzero result says that some evaluation failed, but
    // not with which code. The loop goes on regardless.
    result |= rte_block_residual(block, x, block->res.data(), RTE_BLOCK_MODE_RESIDUAL);
    x[j] = value - delta;
    result |= rte_block_residual(block, x, block->dres.data(), RTE_BLOCK_MODE_RESIDUAL);
    // Puts back the saved value, since subtracting the increment again could leave a rounding
    // error.
    x[j] = value;

    for (int i = 0; i < block->n; ++i) {
      block->jac(i, j) = (block->res[i] - block->dres[i]) * 0.5 / delta;
      std::array<char, 32> line;
      print_to(line, "%12.12e\n", block->jac(i, j));
      std::fputs(line.data(), stdout);
    }
  }
  return result;
}

}  // namespace tarnwick

// The textbook Newton iteration.
#include "rte/blocks/simple_newton_solver.h"

#include <algorithm>
#include <span>

#include "rte/support/lapack.h"
#include "rte/support/linear_algebra.h"

namespace tarnwick {
namespace {

// Both are absolute, whatever the size of the variables and the residuals.
constexpr double kIncrement = 1e-4;
constexpr double kResidualTolerance = 1e-8;

constexpr int kMaxIterations = 101;

bool call(rte_block_solver_t* block, int mode) {
  return block->call_F(block->x.data(), block->res.data(), mode) == 0;
}

bool evaluate(rte_block_solver_t* block) { return call(block, RTE_BLOCK_MODE_RESIDUAL); }

bool has_converged(const rte_block_solver_t* block) {
  return rte_linear_algebra_norm(block->res.data(), block->n) < kResidualTolerance;
}

// With a singular Jacobian LAPACK leaves the right-hand side alone, so the step is the residual
// itself. That often moves x to where the Jacobian is regular.
void take_step(rte_block_solver_t* block) {
  const int n = block->n;
  const int right_hand_sides = 1;
  int info = 0;
  dgesv_(&n, &right_hand_sides, block->jac.data(), &n, block->ipiv.data(), block->res.data(), &n,
         &info);
  rte_linear_algebra_daxpy(-1.0, block->res.data(), block->x.data(), n);
}

}  // namespace

int rte_simple_newton_solve(rte_block_solver_t* block) {
  if (!call(block, RTE_BLOCK_MODE_INITIALIZE) || !evaluate(block)) return -1;
  for (int iteration = 0; !has_converged(block); ++iteration) {
    if (iteration == kMaxIterations) return -1;
    if (rte_simple_newton_jac(block) != 0 || !evaluate(block)) return -1;
    take_step(block);
    if (!evaluate(block)) return -1;
  }
  return 0;
}

int rte_simple_newton_jac(rte_block_solver_t* block) {
  const std::size_t n = block->n;
  const auto column = [&](std::size_t j) { return std::span(block->jac).subspan(j * n, n); };

  for (std::size_t j = 0; j < n; ++j) std::ranges::copy(block->res, column(j).begin());
  for (std::size_t j = 0; j < n; ++j) {
    block->x[j] += kIncrement;
    const bool evaluated = evaluate(block);
    block->x[j] -= kIncrement;
    if (!evaluated) return -1;
    std::ranges::transform(block->res, column(j), column(j).begin(),
                           [](double moved, double base) { return (moved - base) / kIncrement; });
  }
  return 0;
}

void rte_simple_newton_delete(rte_block_solver_t* /*block*/) {}

}  // namespace tarnwick

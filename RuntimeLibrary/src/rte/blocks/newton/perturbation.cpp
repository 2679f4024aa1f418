// The Newton solver's last resort.
#include "rte/blocks/newton/perturbation.h"

#include <algorithm>
#include <cmath>

#include "rte/blocks/newton/newton_log.h"
#include "rte/blocks/newton/residual.h"

namespace tarnwick::newton {
namespace {

// Takes the equation with the largest scaled residual and, for up to three of its strongest
// variables, sets the variable to where the linearized equation would be zero, cut to its bounds.
// The first point that evaluates and lowers that residual is kept. Otherwise x is copied back.
constexpr int kMaxCandidates = 3;

// The variables on which a residual depends most, the strongest first, and none without influence.
std::span<const int> strongest_variables(rte_block_solver_t* block, int row) {
  rte_kinsol_solver_t& solver = solver_of(block);
  const Vector strength = solver.work_vector;
  for (int j = 0; j < block->n; ++j) strength[j] = std::abs(block->J(row, j));

  int count = 0;
  while (count < kMaxCandidates) {
    const auto strongest = std::ranges::max_element(strength);
    // Each pick zeroes its entry, so at most n indices are written even when n is below three.
    // With |J| = {0, 4, 1} the picks are 1 and 2.
    if (!(*strongest > 0.0)) break;
    solver.lapack_iwork[count++] = static_cast<int>(strongest - strength.begin());
    *strongest = 0.0;
  }
  return std::span(solver.lapack_iwork).first(count);
}

int evaluate(rte_block_solver_t* block) {
  return block->call_F(block->x.data(), block->res.data(), RTE_BLOCK_MODE_RESIDUAL);
}

}  // namespace

int rte_perturb_worst_residual(rte_block_solver_t* block) {
  rte_kinsol_solver_t& solver = solver_of(block);
  const ScaledEntry worst = worst_residual(block);
  const int i = worst.index;
  const std::span<const int> candidates = strongest_variables(block, i);
  const Vector start = solver.work_vector2;
  std::ranges::copy(block->x, start.begin());

  LogScope scope = log_perturbation(block, i, candidates);
  for (const int j : candidates) {
    // The division is sound because only entries of non-zero size became candidates. With x = 5, F
    // = 6 and J = 2 the target is 2, and a minimum of 3 holds it at 3.
    const double moved = block->x[j] - solver.kinsol.residual()[i] / block->J(i, j);
    block->x[j] = std::max(std::min(moved, block->max[j]), block->min[j]);
    const int status = evaluate(block);
    log_perturbed_point(block, scope);
    if (status == 0 && std::abs(block->res[i] * block->f_scale[i]) < worst.magnitude()) {
      return kResidualReduced;
    }
  }
  scope.leave();

  std::ranges::copy(start, block->x.begin());
  // Makes block->res belong to the restored x again.
  evaluate(block);
  return -1;
}

}  // namespace tarnwick::newton

// The block's Jacobian at the iterate.
#include "rte/blocks/newton/jacobian.h"

#include <algorithm>
#include <cmath>

#include "rte/blocks/newton/differences.h"
#include "rte/blocks/newton/newton_log.h"
#include "rte/blocks/newton/residual.h"

namespace tarnwick::newton {
namespace {

// Fills the block's J at the current iterate from one of four sources: the block's callback, its
// directional derivatives, or differences taken by single columns or by groups of columns. The
// source is chosen anew for each evaluation from the options, the functions the block supplies and
// the flag that tells whether a column partition exists. set_up_compression has to succeed before
// groups can be used. If a grouped evaluation fails, that flag is lowered for one repeat by single
// columns. On request, J is also compared with plain differences.
enum class Source { kDifferences, kCompressedDifferences, kCallback, kDirectionalDerivatives };

bool wants_compression(const rte_block_solver_t* block) {
  return block->options->jacobian_calculation_mode == rte_compression_jacobian_calculation_mode;
}

Source source_of(const rte_block_solver_t* block) {
  if (block->options->jacobian_calculation_mode ==
      rte_calculate_externally_jacobian_calculation_mode) {
    // In this mode a missing callback leads to plain differences, even if the block has dF or a
    // column partition.
    return block->Jacobian != nullptr ? Source::kCallback : Source::kDifferences;
  }
  // Directional derivatives win over compression, even when compression was asked for.
  if (block->dF != nullptr) return Source::kDirectionalDerivatives;
  return wants_compression(block) && solver_of(block).has_compression_setup_flag
             ? Source::kCompressedDifferences
             : Source::kDifferences;
}

// Column j is the derivative along the j-th unit vector.
int differentiate_columns(rte_block_solver_t* block) {
  int status = 0;
  std::ranges::fill(block->dx, 0.0);
  for (int j = 0; j < block->n; ++j) {
    block->dx[j] = 1.0;
    // The codes are merged by OR and the loop runs on, so a nonzero result tells that some column
    // failed, but not which.
    status |= block->dF(block->problem_data, block->x.data(), block->dx.data(), block->res.data(),
                        block->dres.data(), RTE_BLOCK_MODE_RESIDUAL);
    // Back to zero, so that exactly one entry is 1 in the next call: for n = 3 and j = 1, dx is
    // (0, 1, 0).
    block->dx[j] = 0.0;
    std::ranges::copy(block->dres, block->J.column(j).begin());
  }
  return status;
}

int fill_jacobian(rte_block_solver_t* block, Source source) {
  block->J.set_to_zero();
  if (source == Source::kDirectionalDerivatives) return differentiate_columns(block);
  if (source == Source::kCallback) {
    return block->Jacobian(block->problem_data, block->x.data(), columns_of(block, block->J),
                           RTE_BLOCK_JACOBIAN_MODE_VALUES);
  }
  // Only the two kinds of differences get here, and they need the residual at the iterate to
  // subtract from.
  if (const int status = refresh_residual(block); status != 0) return status;
  return source == Source::kDifferences ? difference_columns(block)
                                        : difference_column_groups(block);
}

void rte_kinsol_check_jacobian(const rte_block_solver_t* block, const DenseMatrix& differences) {
  for (int j = 0; j < block->n; ++j) {
    for (int i = 0; i < block->n; ++i) {
      const double expected = differences(i, j);
      // The 1 keeps the measure finite for an expected 0. An entry of 100 against 99 gives 1 / (1
      // + 99) = 0.01.
      const double error = std::abs(block->J(i, j) - expected) / (1.0 + std::abs(expected));
      if (error >= block->options->block_jacobian_check_tol) {
        log_jacobian_mismatch(block, i, j, expected, error);
      }
    }
  }
}

int fill_and_check_jacobian(rte_block_solver_t* block, Source source) {
  // Differences come first because each filling overwrites J. They are then moved aside to
  // J_scale, and J ends up with the values of the chosen source.
  const int difference_status = fill_jacobian(block, Source::kDifferences);
  if (source == Source::kDifferences) {
    log_nothing_to_check(block);
    return difference_status;
  }
  DenseMatrix& differences = block->J_scale;
  differences = block->J;
  const int status = fill_jacobian(block, source);
  if (status == 0 && difference_status == 0) rte_kinsol_check_jacobian(block, differences);
  // Directional derivatives also fail if the differences did; for the other sources a failure
  // there only skips the comparison.
  return source == Source::kDirectionalDerivatives ? status | difference_status : status;
}

}  // namespace

void set_up_compression(rte_block_solver_t* block) {
  rte_kinsol_solver_t& solver = solver_of(block);
  if (solver.has_compression_setup_flag) return;
  if (!wants_compression(block) || block->Jacobian == nullptr) return;
  // Only the pattern is asked for, and there is no iterate yet, so the callback gets a null x in
  // this mode.
  const int status =
      block->Jacobian(block->problem_data, nullptr, columns_of(block, solver.J_Dependency),
                      RTE_BLOCK_JACOBIAN_MODE_DEPENDENCY);
  // The flag stays down after a failure, so columns are differenced singly and the next call tries
  // again.
  if (status != 0 || rte_kin_setup_column_partition(block) != 0) return;
  log_column_partition(block);
  solver.has_compression_setup_flag = true;
}

int kin_dF(rte_block_solver_t* block) {
  const BlockTimer timer(block, block->jac_eval_time);
  // Counted before the evaluation, so failed ones count too, and the log message that follows
  // shows the number of this one.
  ++block->nb_jevals;
  log_jacobian_start(block);
  const Source source = source_of(block);
  const int status = block->options->block_jacobian_check ? fill_and_check_jacobian(block, source)
                                                          : fill_jacobian(block, source);
  if (status == 0) log_jacobian(block, "JacobianUpdated");
  return status;
}

int evaluate_jacobian(rte_block_solver_t* block) {
  const int status = kin_dF(block);
  if (status == 0 || source_of(block) != Source::kCompressedDifferences) return status;

  // A group cannot retreat from a point that fails, as a single column can.
  rte_kinsol_solver_t& solver = solver_of(block);
  log_compression_failure(block);
  // With the flag down, source_of chooses plain differences for the repeat. It is raised again
  // whatever the outcome, since the partition itself is still valid.
  solver.has_compression_setup_flag = false;
  const int second_status = kin_dF(block);
  solver.has_compression_setup_flag = true;
  return second_status;
}

}  // namespace tarnwick::newton

// Changes of the residual scales, between the runs of a solve and within its first.
#include "rte/blocks/newton/rescaling.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "rte/blocks/newton/factorization.h"
#include "rte/blocks/newton/jacobian.h"
#include "rte/blocks/newton/linear_step.h"
#include "rte/blocks/newton/newton_log.h"
#include "rte/blocks/newton/vector_math.h"
#include "rte/blocks/residual_scaling.h"

namespace tarnwick::newton {
namespace {

// A residual stagnates when, over a step cut to less than this fraction, it fails to halve.
constexpr double kShortStep = 0.1;
constexpr double kExpectedReduction = 2.0;
constexpr double kStagnationRelief = 100.0;  // By which its scale is then divided.

// No scale may grow, or the line search would see a rise in a residual that has fallen.
void lower_scales_to_jacobian(rte_block_solver_t* block) {
  const Vector before = solver_of(block).work_vector;
  std::ranges::copy(block->f_scale, before.begin());
  log_aggressive_rescaling(block);
  rte_update_f_scale(block);
  for (int i = 0; i < block->n; ++i) block->f_scale[i] = std::min(block->f_scale[i], before[i]);
  rte_regularize_and_do_condition_estimate_on_scaled_jacobian(block);
  log_lowered_scales(block);
}

// When the line search cuts two steps short although their Jacobians were new, and the same
// residual dominates both times, that residual weighs too much.
void relieve_stagnating_residual(rte_block_solver_t* block, ConstVector b, int iteration) {
  rte_kinsol_solver_t& solver = solver_of(block);
  const std::optional<StagnationWatch> watch = std::exchange(solver.stagnation, std::nullopt);
  if (solver.lambda >= kShortStep) return;

  const ScaledEntry worst = largest_scaled_entry(b, block->f_scale);
  if (!watch) {
    solver.stagnation = StagnationWatch{worst.index, worst.magnitude(), iteration};
  } else if (worst.index == watch->idx_for_max_res && iteration != watch->iter_of_first_occurence &&
             watch->first_res_val_for_idx / worst.magnitude() < kExpectedReduction) {
    block->f_scale[worst.index] /= kStagnationRelief;
    solver.force_new_newton_solve = true;
    log_relieved_residual(block, worst.index);
  }
}

void watch_for_stagnation(rte_block_solver_t* block, ConstVector b, int iteration) {
  rte_kinsol_solver_t& solver = solver_of(block);
  if (solver.J_is_singular_flag) return;
  if (std::exchange(solver.lambda_calc_iter, iteration) != iteration) {
    solver.lambda = fraction_of_step_taken(solver);
  }
  if (block->force_rescaling) solver.lambda = 1.0;  // New scales are on their way in any case.
  if (block->n > 1 && solver.updated_jacobian_flag && solver.limits.last_xnorm > 0.0) {
    relieve_stagnating_residual(block, b, iteration);
  }
}

bool is_within_nominals(const rte_block_solver_t* block, double tolerance) {
  const ConstVector F = solver_of(block).kinsol.residual();
  for (int i = 0; i < block->n; ++i) {
    if (!(std::abs(F[i]) <= tolerance * std::abs(block->residual_heuristic_nominal[i]))) {
      return false;
    }
  }
  return true;
}

bool exceeds_by_jacobian(const rte_block_solver_t* block, double tolerance) {
  const ConstVector F = solver_of(block).kinsol.residual();
  for (int i = 0; i < block->n; ++i) {
    if (std::abs(F[i]) > tolerance * size_of_residual(*block, i)) return true;
  }
  return false;
}

}  // namespace

int evaluate_updated_jacobian(rte_block_solver_t* block) {
  return solver_of(block).has_secant_updates ? rte_kin_lsetup(block) : 0;
}

int rescale_residuals(rte_block_solver_t* block) {
  if (const int status = evaluate_updated_jacobian(block); status != 0) return status;
  if (block->options->residual_equation_scaling_mode != rte_residual_scaling_none) {
    kin_char_log(block, kLetterRescaled);
  }
  rte_update_f_scale(block);
  rte_regularize_and_do_condition_estimate_on_scaled_jacobian(block);
  return 0;
}

int rescale_at_iterate(rte_block_solver_t* block) {
  block->force_rescaling = 0;  // The scales are taken below, whether or not J is evaluated.
  if (const int status = rte_kin_lsetup(block); status != 0) return status;
  return rescale_residuals(block);
}

bool residual_exceeds(rte_block_solver_t* block, double tolerance) {
  if (evaluate_updated_jacobian(block) != 0) return true;  // Nothing vouches for the residual.
  if (exceeds_by_jacobian(block, tolerance)) return true;
  if (solver_of(block).updated_jacobian_flag) return false;  // J is the iterate's already.
  if (is_within_nominals(block, tolerance)) return false;    // No J could make it exceed.

  // J is an earlier iterate's. One is evaluated here, and the solve goes on with the J it had,
  // unless the residual exceeds by the new one, from which new scales are then to be taken.
  std::ranges::copy(block->J.values(), block->jac.begin());
  const int status = evaluate_jacobian(block);
  if (status == 0 && exceeds_by_jacobian(block, tolerance)) {
    adopt_evaluated_jacobian(block);
    return true;
  }
  std::ranges::copy(block->jac, block->J.values().begin());
  return status != 0;
}

void adapt_residual_scales(rte_block_solver_t* block, ConstVector b) {
  const rte_kinsol_solver_t& solver = solver_of(block);
  const int iteration = solver.kinsol.iterations();
  if (!solver.is_first_newton_solve_flag || iteration <= 1) return;

  const auto mode = block->options->residual_equation_scaling_mode;
  if (mode == rte_residual_scaling_auto) {
    watch_for_stagnation(block, b, iteration);
  } else if (mode == rte_residual_scaling_aggressive_auto ||
             (mode == rte_residual_scaling_full_jacobian_auto && solver.updated_jacobian_flag)) {
    lower_scales_to_jacobian(block);
  }
}

// KINSOL does not tell the fraction, but it scales |D_F J p| by it. A step with an active bound was
// already shortened when KINSOL got it.
double fraction_of_step_taken(const rte_kinsol_solver_t& solver) {
  const double fraction = solver.sJpnorm != 0.0 ? solver.kinsol.sJpnorm() / solver.sJpnorm : 1.0;
  return solver.limits.has_active_bounds() ? fraction * solver.limits.max_step_ratio : fraction;
}

}  // namespace tarnwick::newton

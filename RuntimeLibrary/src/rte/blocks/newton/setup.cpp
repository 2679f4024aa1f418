// What the Newton solver prepares before KINSOL runs.
#include "rte/blocks/newton/setup.h"

#include <algorithm>
#include <cmath>

#include "rte/blocks/newton/factorization.h"
#include "rte/blocks/newton/jacobian.h"
#include "rte/blocks/newton/linear_step.h"
#include "rte/blocks/newton/newton_log.h"
#include "rte/blocks/newton/residual.h"
#include "rte/blocks/newton/run.h"
#include "rte/blocks/newton/secant_update.h"
#include "rte/blocks/newton/step_limits.h"

namespace tarnwick::newton {
namespace {

constexpr double kDeriveFromTolerance = -1;  // A value of `regularization_tolerance`.

// A Jacobian that is kept or only updated needs watching, and renewing when progress is slow.
bool monitors_residual(const rte_block_solver_options_t& options) {
  return options.jacobian_update_mode == rte_reuse_jacobian_update_mode ||
         uses_secant_updates(options);
}

// KINSOL wants the interval between two checks of progress to divide that between two Jacobians.
int progress_check_interval(int jacobian_interval) {
  for (const int divisor : {5, 3, 2}) {
    if (jacobian_interval % divisor == 0) return divisor;
  }
  return 1;
}

double max_newton_step(const rte_block_solver_t* block) {
  double size = 1.0;
  for (const double nominal : block->nominal) size = std::max(size, std::abs(nominal));
  return size * block->options->step_limit_factor;
}

// Everything that follows from the options and the block's attributes, and is in no saved state.
void configure(rte_block_solver_t* block) {
  const rte_block_solver_options_t& options = *block->options;
  rte_kinsol_solver_t& solver = solver_of(block);
  solver.kinsol.set_residual_monitoring(monitors_residual(options));
  solver.kinsol.set_jacobian_intervals(options.max_iter_no_jacobian,
                                       progress_check_interval(options.max_iter_no_jacobian));
  solver.kinsol.set_max_iterations(options.max_iter);
  solver.kinsol.set_max_step(max_newton_step(block));
  stop_on_small_step(block);
  solver.kin_reg_tol = options.regularization_tolerance == kDeriveFromTolerance
                           ? 1.0 / options.res_tol
                           : options.regularization_tolerance;
  if (!solver.time_of_last_completed_step) {
    solver.time_of_last_completed_step = block->cur_time - 1.0;
  }
  rte_kinsol_init_bounds(block);
  log_fixed_variables(block);
  set_up_compression(block);
  solver.is_configured = true;
}

void scale_variables(rte_block_solver_t* block) {
  if (block->options->iteration_variable_scaling_mode == rte_iter_var_scaling_none) return;
  rte_kinsol_solver_t& solver = solver_of(block);
  for (int j = 0; j < block->n; ++j) {
    const double size = std::abs(block->nominal[j]);
    solver.kin_y_scale[j] = 1.0 / (size == 0.0 ? solver.kin_stol : size);
  }
}

// What the last solve has learnt about its own iterates says nothing about those to come.
void forget_last_solve(rte_kinsol_solver_t& solver) {
  solver.updated_jacobian_flag = false;
  solver.stagnation.reset();
  solver.lambda_calc_iter = -1;
}

int evaluate_first_residual(rte_block_solver_t* block) {
  int status = refresh_residual(block);
  if (status != 0 && rte_kinsol_use_nominals_as_start(block)) {
    rte_kinsol_set_nominals_as_start(block);
    log_evaluating_at_nominals(block);
    status = refresh_residual(block);
  }
  if (status != 0) log_initial_residual_failure(block);
  return status;
}

}  // namespace

int rte_kinsol_init(rte_block_solver_t* block) {
  rte_kinsol_solver_t& solver = solver_of(block);
  log_solver_options(block);
  solver.kin_stol = block->options->residual_tolerance();
  solver.time_of_last_completed_step.reset();
  scale_variables(block);
  configure(block);
  forget_last_solve(solver);

  const int status = evaluate_first_residual(block);
  if (rte_kin_lsetup(block) != 0) {
    log_initial_jacobian_failure(block);
    return 1;
  }
  return status;
}

int prepare_later_solve(rte_block_solver_t* block) {
  rte_kinsol_solver_t& solver = solver_of(block);
  if (!solver.is_configured) configure(block);
  forget_last_solve(solver);

  if (rte_block_solver_use_save_restore_state_behaviour(block)) {
    if (const int code = rte_kinsol_restore_state(block); code != 0) return code;
  }
  const int code = block->call_F(block->x.data(), block->res.data(), RTE_BLOCK_MODE_INITIALIZE);
  if (code != 0) {
    log_unreadable_start(block, code);
    return code;
  }
  if ((solver.force_new_J_flag || !has_usable_factors(block)) && rte_kin_lsetup(block) != 0) {
    log_initial_jacobian_failure(block);
    return -1;
  }
  return 0;
}

int rte_kinsol_use_nominals_as_start(const rte_block_solver_t* block) {
  return block->options->use_nominals_as_fallback_in_init && block->init &&
         std::ranges::count(block->start_set, 0.0) > 0;
}

void rte_kinsol_set_nominals_as_start(rte_block_solver_t* block) {
  for (int j = 0; j < block->n; ++j) {
    const double nominal = block->nominal[j];
    const double fallback = block->max[j] >= nominal ? nominal : -nominal;
    block->x[j] = block->start_set[j] != 0.0 ? block->initial[j] : fallback;
  }
  // The step limits only keep an iterate within the bounds. From outside, it may end at a root
  // there.
  if (block->options->enforce_bounds_flag) clamp_to_bounds(block);
}

}  // namespace tarnwick::newton

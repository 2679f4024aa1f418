// A solve of a Newton block: the runs of KINSOL, and what is tried when they fail.
#include "rte/blocks/newton/newton_solver.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "rte/blocks/iteration_variables.h"
#include "rte/blocks/newton/jacobian.h"
#include "rte/blocks/newton/newton_log.h"
#include "rte/blocks/newton/perturbation.h"
#include "rte/blocks/newton/record.h"
#include "rte/blocks/newton/rescaling.h"
#include "rte/blocks/newton/residual.h"
#include "rte/blocks/newton/run.h"
#include "rte/blocks/newton/setup.h"
#include "rte/blocks/newton/step_limits.h"
#include "rte/blocks/root_check.h"

namespace tarnwick {
namespace newton {
namespace {

// So close to the last completed step, relative to its time, a shorter step is unlikely to help the
// integrator, and a residual of up to this many tolerances is better than a failure.
constexpr double kNearCompletedStep = 0.01;
constexpr double kLessAccurateFactor = 100;

constexpr int kMaxConfirmingRuns = 3;

bool uses_brent(const rte_block_solver_t* block) {
  return block->n == 1 && block->options->use_Brent_in_1d_flag;
}

int write_back(rte_block_solver_t* block) {
  return block->call_F(block->x.data(), nullptr, RTE_BLOCK_MODE_WRITE_SOLUTION);
}

bool rescaling_is_due(const rte_block_solver_t* block) {
  return block->init || block->force_rescaling ||
         (block->options->rescale_each_step_flag && block->cur_time > block->scale_update_time);
}

int run_first(rte_block_solver_t* block) {
  rte_kinsol_solver_t& solver = solver_of(block);
  const bool descend =
      block->options->experimental(rte_block_solver_experimental_steepest_descent_first);
  if (descend) solver.kinsol.set_residual_monitoring(true);
  solver.use_steepest_descent_flag = descend;
  solver.is_first_newton_solve_flag = true;
  solver.force_new_newton_solve = false;

  const int flag = rte_kinsol_invoke_kinsol(block);

  solver.kinsol.set_jacobian_at_start(false);  // From now on a run begins with the last one.
  solver.is_first_newton_solve_flag = false;
  solver.use_steepest_descent_flag = false;
  if (descend) solver.kinsol.set_residual_monitoring(false);
  return flag;
}

int run_steepest_descent(rte_block_solver_t* block) {
  rte_kinsol_solver_t& solver = solver_of(block);
  log_steepest_descent_attempt(block);
  solver.use_steepest_descent_flag = true;
  const int flag = run_kinsol(block);
  solver.use_steepest_descent_flag = false;
  return flag;
}

// For a run that was accepted. Scales from a point where the Jacobian was far larger can let any
// residual pass, even that of a block without a root, so the residual must be within the solver's
// tolerance by the scales at the iterate as well.
bool passed_by_stale_scales(rte_block_solver_t* block) {
  return block->options->residual_equation_scaling_mode != rte_residual_scaling_none &&
         block->options->solver_exit_criterion_mode != rte_exit_criterion_step &&
         residual_exceeds(block, solver_of(block).kin_stol);
}

// Scales taken at a poor start can hide a large residual as well as keep a good one from passing.
bool needs_rescaled_run(rte_block_solver_t* block, int first_flag) {
  return block->options->residual_equation_scaling_mode != rte_residual_scaling_none &&
         (first_flag != 0 || block->init || solver_of(block).force_new_newton_solve ||
          passed_by_stale_scales(block));
}

int run_rescaled(rte_block_solver_t* block) {
  if (rescale_residuals(block) != 0) return KIN_LSETUP_FAIL;
  solver_of(block).force_new_newton_solve = false;
  stop_on_small_residual(block);
  const int flag = rte_kinsol_invoke_kinsol(block);
  stop_on_small_step(block);
  return flag;
}

// Takes the result of a retry, and goes on with new scales while a success rests on stale ones.
int confirm(rte_block_solver_t* block, int flag) {
  for (int runs = 0; flag == 0 && passed_by_stale_scales(block); ++runs) {
    if (runs == kMaxConfirmingRuns) {
      log_passed_only_by_stale_scales(block);
      return kPassedOnlyByStaleScales;
    }
    log_rescaling_attempt(block, flag);
    block->nb_iters += solver_of(block).kinsol.iterations();
    flag = run_rescaled(block);
  }
  return flag;
}

int run_from_nominals(rte_block_solver_t* block) {
  rte_kinsol_set_nominals_as_start(block);
  log_solving_from_nominals(block);
  return confirm(block, rte_kinsol_invoke_kinsol(block));
}

bool may_ignore_bounds(const rte_block_solver_t* block) {
  return block->init && block->options->enforce_bounds_flag &&
         block->options->start_from_last_integrator_step == 1 &&
         solver_of(block).has_had_bounds_limitations;
}

// The way from the start to a root within the bounds may lead outside them. The option is switched
// off, and not just the limits, because the block's function reads it too.
int solve_ignoring_bounds(rte_block_solver_t* block) {
  std::ranges::copy(block->initial, block->x.begin());
  log_ignoring_bounds(block);
  block->options->enforce_bounds_flag = 0;
  const int flag = rte_kinsol_solver_solve(block);
  block->options->enforce_bounds_flag = 1;
  rte_kinsol_init_bounds(block);
  // A root left outside the bounds would be the start of the next solve, and be accepted there.
  const bool was_outside = clamp_to_bounds(block);
  return flag == 0 && was_outside ? kSolutionOutOfBounds : flag;
}

bool is_near_completed_step(const rte_block_solver_t* block) {
  const double step_time = solver_of(block).time_of_last_completed_step.value_or(0.0);
  return (block->cur_time - step_time) / std::abs(step_time) < kNearCompletedStep;
}

// The worst scaled residual, if it is within the allowance for a less accurate solution both by the
// scales of the run and by scales taken afresh at the iterate. The run's may come from a Jacobian
// far from it: towards a minimum of |f| that is no root the slope, and with it the size that the
// scales give a residual, tends to 0.
std::optional<double> less_accurate_residual(rte_block_solver_t* block) {
  const double allowance = kLessAccurateFactor * block->options->res_tol;
  const double norm = worst_residual(block).magnitude();
  if (!(norm < allowance)) return std::nullopt;
  if (block->options->residual_equation_scaling_mode == rte_residual_scaling_none) return norm;

  rte_kinsol_solver_t& solver = solver_of(block);
  const int status = rescale_at_iterate(block);
  // As after any failed run, the next solve takes a new Jacobian and new scales at its start.
  solver.force_new_J_flag = true;
  block->force_rescaling = 1;
  if (status != 0) return std::nullopt;
  const double fresh = worst_residual(block).magnitude();
  return fresh < allowance ? std::optional(fresh) : std::nullopt;
}

int accept_or_perturb(rte_block_solver_t* block, int flag) {
  // The failed run may have left the residual of a trial point, or none at all.
  if (refresh_residual(block) != 0) return flag;
  if (const std::optional<double> norm = less_accurate_residual(block)) {
    log_less_accurate_solution(block, *norm);
    solver_of(block).accepted_less_accurately = true;
    return 0;
  }
  if (rte_perturb_worst_residual(block) != kResidualReduced) return -1;
  log_restart(block);
  return confirm(block, rte_kinsol_invoke_kinsol(block));
}

// After the first run and the rescaled one have both failed.
int try_other_starts(rte_block_solver_t* block, int flag) {
  if (rte_kinsol_use_nominals_as_start(block)) flag = run_from_nominals(block);
  if (flag != 0 && may_ignore_bounds(block)) flag = solve_ignoring_bounds(block);
  if (flag == 0) return 0;

  log_no_convergence(block);
  if (flag == kSolutionOutOfBounds || !is_near_completed_step(block)) return flag;
  return accept_or_perturb(block, flag);
}

int rescale_and_retry(rte_block_solver_t* block, int first_flag) {
  rte_kinsol_solver_t& solver = solver_of(block);
  log_rescaling_attempt(block, first_flag);
  block->nb_iters += solver.kinsol.iterations();
  const int flag = confirm(block, run_rescaled(block));
  if (flag == 0) return 0;

  solver.force_new_J_flag = true;
  block->force_rescaling = 1;
  if (first_flag != 0) return try_other_starts(block, flag);
  log_rescaled_run_failure(block);
  return flag;
}

// The J of the solve is the iterate's only where it was evaluated there, and neither a step nor a
// secant update has followed.
int jacobian_at_iterate(rte_block_solver_t* block) {
  const rte_kinsol_solver_t& solver = solver_of(block);
  if (solver.updated_jacobian_flag && !solver.has_secant_updates) return 0;
  return evaluate_jacobian(block);
}

// Under the step criterion a small step is convergence, whatever the residual.
int confirm_root(rte_block_solver_t* block) {
  if (block->options->solver_exit_criterion_mode == rte_exit_criterion_step) return 0;
  rte_kinsol_solver_t& solver = solver_of(block);
  const double tolerance = solver.accepted_less_accurately
                               ? kLessAccurateFactor * block->options->res_tol
                               : block->options->residual_tolerance();
  const int code =
      rte_confirm_root(block, solver.kinsol.residual(), tolerance, jacobian_at_iterate);
  if (code != 0) {  // As after any failed run, the next solve starts with a new J and new scales.
    solver.force_new_J_flag = true;
    block->force_rescaling = 1;
  }
  return code;
}

int solve(rte_block_solver_t* block) {
  solver_of(block).accepted_less_accurately = false;
  const int status = block->init ? rte_kinsol_init(block) : prepare_later_solve(block);
  if (status != 0) return status;
  if (rescaling_is_due(block)) rescale_residuals(block);

  int flag = run_first(block);
  if (flag != 0 && block->options->experimental(rte_block_solver_experimental_steepest_descent)) {
    flag = run_steepest_descent(block);
  }
  if (needs_rescaled_run(block, flag)) flag = rescale_and_retry(block, flag);
  if (flag == 0) flag = confirm_root(block);

  write_back(block);  // The model holds the last point evaluated, which need not be the iterate.
  block->nb_iters += solver_of(block).kinsol.iterations();
  return flag;
}

int keep_completed_step(rte_block_solver_t* block) {
  rte_kinsol_solver_t& solver = solver_of(block);
  solver.time_of_last_completed_step = block->cur_time;
  if (const int code = read_last_accepted_x(*block); code != 0) return code;
  rte_kinsol_solver_save_state(block, &solver.saved_state);
  log_saved_state(block);
  return 0;
}

}  // namespace
}  // namespace newton

int rte_kinsol_solver_solve(rte_block_solver_t* block) {
  if (block->n == 0) return newton::write_back(block);  // Only explicit equations are left.
  return newton::uses_brent(block) ? rte_brent_solver_solve(block) : newton::solve(block);
}

int rte_kinsol_completed_integrator_step(rte_block_solver_t* block) {
  if (!rte_block_solver_use_save_restore_state_behaviour(block)) return 0;
  return newton::uses_brent(block) ? rte_brent_completed_integrator_step(block)
                                   : newton::keep_completed_step(block);
}

}  // namespace tarnwick

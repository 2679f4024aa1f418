// The log of the course of a solve: its options, its start, its retries and its saved state.
#include "rte/blocks/newton/newton_log.h"

namespace tarnwick::newton {
namespace {

// Writes one debug node with the solver state. The saving and the restoring of the state both come
// through here, so the two nodes hold the same fields in the same order and can be compared.
// `format` must take the block label as its one argument.
void log_state(const rte_block_solver_t* block, const char* type, const char* format) {
  const LogScope scope(block->log, kLogLevelDebug, type, format, block->label);
  if (!scope) return;
  const rte_kinsol_solver_t& solver = solver_of(block);
  // The log takes an array and a count, so a single value goes in by its address with a count of
  // 1. The address is that of the parameter, which lives until the call returns.
  const auto write_int = [&](const char* name, int value) {
    rte_log_ints(block->log, scope.node(), logInfo, name, &value, 1);
  };
  const auto write_real = [&](const char* name, double value) {
    rte_log_reals(block->log, scope.node(), logInfo, name, &value, 1);
  };
  // The values are those of the last accepted point, which need not be the current `block->x`.
  log_vector(block, scope, "ivs", block->last_accepted_x);
  // `mbset` comes from `saved_state`, the other two counts from the live KINSOL object. The saved
  // state must therefore be filled before this runs, or the line shows an older `mbset` beside
  // current counts.
  rte_log_fmt(block->log, scope.node(), logInfo, "<mbset: %d> <nni: %d> < nnilset: %d>",
              solver.saved_state.mbset, solver.kinsol.iterations(),
              solver.kinsol.iteration_of_last_setup());
  write_int("handling_singular", solver.handling_of_singular_jacobian_flag);
  write_int("is_singular", solver.J_is_singular_flag);
  write_int("force_rescaling", block->force_rescaling);
  write_real("residual_scaling_update_time", block->scale_update_time);
  log_vector(block, scope, "iv_scaling", solver.kin_y_scale);
  log_vector(block, scope, "residual_scaling", block->f_scale);
  write_real("kin_stol", solver.kin_stol);
}

}  // namespace

void log_solver_options(const rte_block_solver_t* block) {
  const LogScope scope = block_scope(block, kLogLevelInfo, "SolverOptions");
  if (!scope) return;
  // `value` keeps the type of the option, and the format passes through a parameter, so a mismatch
  // is easy to overlook. An option that changes from an integer to a real type needs `%g` in place
  // of `%d` in its line below.
  const auto line = [&](const char* format, auto value) {
    rte_log_fmt(block->log, scope.node(), logInfo, format, value);
  };
  const rte_block_solver_options_t& options = *block->options;
  line("Tolerance <tolerance: %g>", options.res_tol);
  line("Max number of iterations <max_iter: %d>", options.max_iter);
  line("Step limit <step_limit_factor: %g>", options.step_limit_factor);
  // Written only when some experimental mode is set, so a log without this line means that there
  // was none.
  if (options.experimental_mode != rte_block_solver_experimental_none) {
    line("Experimental <experimental_mode: %d>", options.experimental_mode);
  }
  line(" <rescale_after_singular_jac: %d>", options.rescale_after_singular_jac_flag);
  line(" <use_Brent_in_1d: %d>", options.use_Brent_in_1d_flag);
  line(" <check_jac_cond: %d>", options.check_jac_cond_flag);
  line(" <enforce_bounds: %d>", options.enforce_bounds_flag);
  line(" <iteration_variable_scaling: %d>", options.iteration_variable_scaling_mode);
  line(" <residual_equation_scaling: %d>", options.residual_equation_scaling_mode);
  line(" <solver_exit_criterion: %d>", options.solver_exit_criterion_mode);
  line(" <regularization_tolerance: %g>", options.regularization_tolerance);
  line(" <min_residual_scaling_factor: %g>", options.min_residual_scaling_factor);
  line(" <max_residual_scaling_factor: %g>", options.max_residual_scaling_factor);
  line(" <jacobian_finite_difference_delta: %g>", options.jacobian_finite_difference_delta);
  line(" <use_jacobian_equilibration: %d>", options.use_jacobian_equilibration_flag);
  line(" <Brent_ignore_error: %d>", options.brent_ignore_error_flag);
  line(" <jacobian_update_mode: %d>", options.jacobian_update_mode);
  line(" <jacobian_calculation_mode: %d>", options.jacobian_calculation_mode);
  // Read from the log itself, unlike the other lines, which take their values from `options`.
  line(" <log_level: %d>", log_level(block->log));
  line(" <jacobian_check: %d>", options.block_jacobian_check);
  line(" <jacobian_check_tolerance: %g>", options.block_jacobian_check_tol);
  line(" <step_limit_factor: %g>", options.step_limit_factor);
  line(" <max_iter_no_jacobian: %d>", options.max_iter_no_jacobian);
  line(" <active_bounds_mode: %d>", options.active_bounds_mode);
  line(" <start_from_last_integrator_step: %d>", options.start_from_last_integrator_step);
}

// Gives one warning for each variable whose bounds leave it no room. It only reports: the variable
// stays in the iteration and its bounds stay as they are.
void log_fixed_variables(const rte_block_solver_t* block) {
  for (int j = 0; j < block->n; ++j) {
    // The comparison is exact. Bounds of 2.0 and 2.0 are reported, while 2.0 and 2.0 + 1e-15 are
    // not. A variable without bounds has `-kNotGiven` and `kNotGiven`, which differ, so it is
    // skipped too.
    if (block->min[j] != block->max[j]) continue;
    rte_log_node(block->log, logWarning, "MinAndMaxEqual", "Min and max equal for <Iter: #r%d#>.",
                 block->value_references[j]);
  }
}

// The caller passes the point at which the evaluation failed, because that need not be what
// `block->x` holds when the failure is logged.
void log_residual_failure(const rte_block_solver_t* block, int code, ConstVector point) {
  const LogScope scope = warning_scope(
      block, "ErrOutput", "<errorCode: %d> returned from function evaluation in <block: %s>", code,
      block->label);
  // The vector gets the category of its scope, a warning, instead of the default one, so the point
  // is filed with the message it explains.
  log_vector(block, scope, "ivs", point, logWarning);
}

// Concerns the evaluation of the residual at the start, before any iteration.
// `log_solving_from_nominals` uses the same node type for a whole solve that failed, so only the
// text tells the two apart.
void log_evaluating_at_nominals(const rte_block_solver_t* block) {
  rte_log_node(block->log, logWarning, "NominalsAsInitialGuess",
               "Failed to evaluate the residual using the default initial guess. Attempting using "
               "the nominal values in <block:%s>",
               block->label);
}

void log_initial_residual_failure(const rte_block_solver_t* block) {
  rte_log_node(block->log, logError, "InitialEvaluation",
               "Residual function evaluation failed at initial point for <block: %s>",
               block->label);
}

void log_initial_jacobian_failure(const rte_block_solver_t* block) {
  // During initialization the node has the same type as a failed residual at the start, so one
  // search finds both. In later solves it is a plain error.
  rte_log_node(block->log, logError, block->init ? "InitialEvaluation" : "Error",
               "Jacobian evaluation failed at initial point for <block: %s>", block->label);
}

// The code comes before the label in the argument list because the format names them in that
// order.
void log_unreadable_start(const rte_block_solver_t* block, int code) {
  rte_log_node(block->log, logWarning, "ErrorReadingInitialGuess",
               "<errorCode: %d> returned from <block: %s> when reading initial guess.", code,
               block->label);
}

void log_steepest_descent_attempt(const rte_block_solver_t* block) {
  log_progress(block, "Attempting steepest descent iterations");
}

// Notes each rescaling, and adds a warning only if the run before it failed. `first_flag` is what
// that run returned.
void log_rescaling_attempt(const rte_block_solver_t* block, int first_flag) {
  rte_log_node(block->log, logInfo, "Rescaling", "Attempting rescaling in <block:%s>",
               block->label);
  // KINSOL returns 0 on success and `KIN_STEP_LT_STPTOL` when it stops because the scaled step has
  // become very small, which may well be at a solution. Neither counts as a failure here. A
  // negative code, with which KINSOL reports an error, goes on to the warning.
  if (first_flag == 0 || first_flag == KIN_STEP_LT_STPTOL) return;
  rte_log_node(block->log, logWarning, "NonlinearBlockConvergenceWarning",
               "Failed to converge when solving nonlinear <block: %s> with the initial residual "
               "equation scaling at <time: %f>. Will update scaling and retry. ",
               block->label, block->cur_time);
}

// For the case where the first run succeeded and only the run with new scales failed. Calling it
// after a failed first run would make its text untrue.
void log_rescaled_run_failure(const rte_block_solver_t* block) {
  rte_log_node(
      block->log, logError, "Error",
      "The equations with initial scaling solved fine, re-scaled equations failed in <block: %s>",
      block->label);
}

// A residual is judged after multiplication by its scale. For example, a residual of 5 with a
// stale scale of 1e-8 counts as 5e-8 and passes a tolerance of 1e-6, but with a scale of 1 at the
// end point it does not. The node type is that of `log_no_convergence`, so a search by type finds
// both.
void log_passed_only_by_stale_scales(const rte_block_solver_t* block) {
  rte_log_node(block->log, logError, "NonlinearBlockConvergenceError",
               "Failed to find a solution for <block: %s> at <time: %f>. Each run passed the "
               "residual only by scales that do not hold where it ended.",
               block->label, block->cur_time);
}

void log_solving_from_nominals(const rte_block_solver_t* block) {
  rte_log_node(block->log, logWarning, "NominalsAsInitialGuess",
               "Failed to compute a solution using the default initial guess. Attempting using the "
               "nominal values in <block:%s>",
               block->label);
}

// Only announces the next attempt. Neither the lifting of the bounds nor the check of the final
// solution happens here.
void log_ignoring_bounds(const rte_block_solver_t* block) {
  rte_log_node(block->log, logWarning, "NonlinearSolverIgnoreBounds",
               "Iteration variable bounds limited the step during solve of <block:%s>. Will try to "
               "solve ignoring bounds and verify that final solution is within bounds.",
               block->label);
}

void log_no_convergence(const rte_block_solver_t* block) {
  rte_log_node(block->log, logError, "NonlinearBlockConvergenceError",
               "Failed to find a solution for <block: %s> at <time: %f>. Could not converge even "
               "after re-scaling the residual equations.",
               block->label, block->cur_time);
}

// `norm` is the caller's, while the tolerance is read from the options now. It is a warning and
// not an error because the solution is kept.
void log_less_accurate_solution(const rte_block_solver_t* block, double norm) {
  rte_log_node(block->log, logWarning, "AcceptedLessAccurateSolution",
               "Failed to find a solution for nonlinear <block: %s> at <time: %f> with tolerance "
               "<tol: %f> but accepted solution with max norm <fnorm: %f> anyway.",
               block->label, block->cur_time, block->options->res_tol, norm);
}

// Logs the state before the perturbation and hands the open scope to the caller. The caller must
// keep it until `log_perturbed_point` has run, so that the values before and after stand in the
// same node.
LogScope log_perturbation(const rte_block_solver_t* block, int residual,
                          std::span<const int> variables) {
  LogScope scope(block->log, kLogLevelInfo, "PerturbResidual",
                 "Will try to perturb <residual: %d> in <block: %s> by trying to change values of:",
                 residual, block->label);
  // `variables` holds indices of iteration variables, not value references. For {2, 5} the node
  // lists `value_references[2]` and `value_references[5]`.
  log_entries(block, scope, "IterationVariables", logInfo, variables.size(), [&](std::size_t k) {
    rte_log_vref_(block->log, 'r', block->value_references[variables[k]]);
  });
  const ConstVector F = solver_of(block).kinsol.residual();
  // These residuals are multiplied by their scales, whereas `log_perturbed_point` writes
  // `block->res` as it stands. Allow for that when comparing the two lists.
  log_computed(block, scope, "Residuals", [&](std::size_t i) { return F[i] * block->f_scale[i]; });
  return scope;
}

// Reads `x` and `res` from the block, so the perturbed point must already be stored and evaluated,
// and no other evaluation may have overwritten `res` since.
void log_perturbed_point(const rte_block_solver_t* block, const LogScope& scope) {
  log_vector(block, scope, "new_iv_values", block->x);
  log_vector(block, scope, "new_residuals", block->res);
}

void log_restart(const rte_block_solver_t* block) {
  rte_log_node(block->log, logWarning, "NonlinearSolverRestart",
               "Restarting Newton at a slightly perturbed position in <block: %s> at <time: %f>",
               block->label, block->cur_time);
}

// Call it once `saved_state` has been filled, since part of the node is read from there.
void log_saved_state(const rte_block_solver_t* block) {
  log_state(block, "KinsolSaveState", "Saving the Kinsol state in <block:%s>");
}

void log_restored_state(const rte_block_solver_t* block) {
  log_state(block, "KinsolRestoreState", "Restoring the Kinsol state in <block:%s>");
}

}  // namespace tarnwick::newton

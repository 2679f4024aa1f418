// Everything that the Newton solver writes to the log. Each function tests the log level itself,
// and none changes the course of a solve.
#pragma once

#include <optional>
#include <span>

#include "rte/blocks/newton/record.h"
#include "rte/support/log.h"

namespace tarnwick::newton {

inline bool logs_at(const rte_block_solver_t* block, int level) {
  return log_level(block->log) >= level;
}

// An info node, opened if the log level is at least `level`, that begins with the block's name.
inline LogScope block_scope(const rte_block_solver_t* block, int level, const char* type) {
  return {block->log, level, type, "<block:%s>", block->label};
}

// The same without any text.
inline LogScope bare_scope(const rte_block_solver_t* block, int level, const char* type) {
  if (!logs_at(block, level)) return {};
  return {block->log, rte_log_enter(block->log, logInfo, type)};
}

// A warning node, opened if warnings are logged.
template <class... Values>
LogScope warning_scope(const rte_block_solver_t* block, const char* type, const char* format,
                       const Values&... values) {
  if (!log_passes(block->log, logWarning)) return {};
  return {block->log, rte_log_enter_fmt(block->log, logWarning, type, format, values...)};
}

// Writes into the scope's node, if it has one.
inline void log_vector(const rte_block_solver_t* block, const LogScope& scope, const char* name,
                       ConstVector values, rte_log_category_t category = logInfo) {
  if (!scope) return;
  rte_log_reals(block->log, scope.node(), category, name, values.data(), block->n);
}

// The same for a vector that is not stored: `append(k)` adds entry k, or nothing, for k < count.
template <class Append>
void log_entries(const rte_block_solver_t* block, const LogScope& scope, const char* name,
                 rte_log_category_t category, std::size_t count, const Append& append) {
  if (!scope) return;
  const rte_log_node_t vector = rte_log_enter_vector_(block->log, scope.node(), category, name);
  for (std::size_t k = 0; k < count; ++k) append(k);
  rte_log_leave(block->log, vector);
}

// The same for a vector of n reals given by a formula.
template <class Formula>
void log_computed(const rte_block_solver_t* block, const LogScope& scope, const char* name,
                  const Formula& entry) {
  log_entries(block, scope, name, logInfo, block->n,
              [&](std::size_t i) { rte_log_real_(block->log, entry(i)); });
}

// A run and its table of progress (progress_log.cpp).

// What happened in an iteration, as its row of the table shows it.
enum ProgressLetter : char {
  kLetterJacobian = 'J',
  kLetterSecondSetup = 'x',
  kLetterRescaled = 's',
  kLetterDescent = 'd',
  kLetterRegularized = 'r',
  kLetterMinimumNorm = 'm',
};

extern "C" {
void kin_char_log(const rte_block_solver_t* block, ProgressLetter letter);
void kin_info(const char* module, const char* function, const char* msg, rte_block_solver_t* block);
void rte_kinsol_solver_print_solve_start(const rte_block_solver_t* block, rte_log_node_t* destnode);
void rte_kinsol_solver_print_solve_end(const rte_block_solver_t* block, const rte_log_node_t* node,
                                       int flag);
}

int kinsol_print_level(const rte_block_solver_t* block);
void log_progress(const rte_block_solver_t* block, const char* message);
void log_initial_guess_accepted(rte_block_solver_t* block);
void log_last_iterate(const rte_block_solver_t* block, int flag);

// Why a run has failed (failure_log.cpp).

extern "C" {
void kin_err(int err_code, const char* module, const char* function, const char* msg,
             rte_block_solver_t* block);
void rte_kinsol_error_handling(const rte_block_solver_t* block, int flag);
}

void log_stalled_run(rte_block_solver_t* block, int flag);

// The course of a solve (solve_log.cpp).

void log_solver_options(const rte_block_solver_t* block);
void log_fixed_variables(const rte_block_solver_t* block);
void log_residual_failure(const rte_block_solver_t* block, int code, ConstVector point);
void log_evaluating_at_nominals(const rte_block_solver_t* block);
void log_initial_residual_failure(const rte_block_solver_t* block);
void log_initial_jacobian_failure(const rte_block_solver_t* block);
void log_unreadable_start(const rte_block_solver_t* block, int code);
void log_steepest_descent_attempt(const rte_block_solver_t* block);
void log_rescaling_attempt(const rte_block_solver_t* block, int first_flag);
void log_rescaled_run_failure(const rte_block_solver_t* block);
void log_passed_only_by_stale_scales(const rte_block_solver_t* block);
void log_solving_from_nominals(const rte_block_solver_t* block);
void log_ignoring_bounds(const rte_block_solver_t* block);
void log_no_convergence(const rte_block_solver_t* block);
void log_less_accurate_solution(const rte_block_solver_t* block, double norm);
LogScope log_perturbation(const rte_block_solver_t* block, int residual,
                          std::span<const int> variables);
void log_perturbed_point(const rte_block_solver_t* block, const LogScope& scope);
void log_restart(const rte_block_solver_t* block);
void log_saved_state(const rte_block_solver_t* block);
void log_restored_state(const rte_block_solver_t* block);

// The Jacobian, its factors and the scales taken from it (jacobian_log.cpp).

void log_jacobian_start(const rte_block_solver_t* block);
void log_jacobian(const rte_block_solver_t* block, const char* type);
void log_jacobian_mismatch(const rte_block_solver_t* block, int row, int column, double expected,
                           double error);
void log_nothing_to_check(const rte_block_solver_t* block);
void log_column_partition(const rte_block_solver_t* block);
void log_partition_failure(const rte_block_solver_t* block);
void log_compression_failure(const rte_block_solver_t* block);
void log_equilibration_failure(const rte_block_solver_t* block, int info);
void log_recovered_column(const rte_block_solver_t* block, int column, double delta);
void log_singular_jacobian(const rte_block_solver_t* block);
void log_regularized_matrix(const rte_block_solver_t* block);
void log_regularization_test(const rte_block_solver_t* block, double condition);
void log_scaled_condition(const rte_block_solver_t* block, std::optional<double> reciprocal);
void log_aggressive_rescaling(const rte_block_solver_t* block);
void log_lowered_scales(const rte_block_solver_t* block);
void log_relieved_residual(const rte_block_solver_t* block, int residual);

// The direction and the limits of a step (step_log.cpp).

LogScope log_linear_solve(const rte_block_solver_t* block);
void log_linear_system(const rte_block_solver_t* block, const LogScope& scope, ConstVector rhs);
void log_singular_gradient(const rte_block_solver_t* block, double norm, bool is_zero);
void log_minimum_norm_solution(const rte_block_solver_t* block, int rank);
LogScope log_switch_update(const rte_block_solver_t* block);
void log_discrete_variables(const rte_block_solver_t* block, const LogScope& scope,
                            const char* heading);
LogScope log_unbounded_step(const rte_block_solver_t* block, ConstVector p);
void log_turn_to_gradient(const rte_block_solver_t* block, const LogScope& scope, ConstVector p,
                          double descent, double length);
void log_zero_step(const rte_block_solver_t* block);
void log_projected_step(const rte_block_solver_t* block, const LogScope& scope, ConstVector p);
void log_bounds_ratio(const rte_block_solver_t* block);
void log_ranges(const rte_block_solver_t* block, ConstVector longest);
void log_limiting_bounds(const rte_block_solver_t* block);

}  // namespace tarnwick::newton

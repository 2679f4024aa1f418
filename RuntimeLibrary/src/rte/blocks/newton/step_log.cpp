// The log of the direction and the limits of a step.
#include <algorithm>

#include "rte/blocks/newton/newton_log.h"

namespace tarnwick::newton {
namespace {

// The variables on which a bound has had at least the given effect, first by their maxima.
void log_bounded_variables(const rte_block_solver_t* block, const char* type, BoundEffect least) {
  const std::vector<Bound>& bounds = solver_of(block).bounds;
  const LogScope scope = bare_scope(block, kLogLevelVerbose, type);
  // The table mixes both kinds, and a variable with two bounds has two entries in it. Going
  // through it once for each kind gives separate lists of maxima and minima.
  for (const BoundKind kind : {kMaximum, kMinimum}) {
    const char* name = kind == kMaximum ? "max" : "min";
    log_entries(block, scope, name, logInfo, bounds.size(), [&](std::size_t k) {
      // Effects are compared by their order, so `kActive` has to rank above `kLimiting`, and
      // `kNone` below both. `k` counts bounds and not variables, which is why the value reference
      // is looked up through `bound_vindex`.
      if (bounds[k].bound_kind != kind || bounds[k].bound_limiting < least) return;
      rte_log_vref_(block->log, 'r', block->value_references[bounds[k].bound_vindex]);
    });
  }
}

}  // namespace

// The caller keeps this scope open and passes it to `log_linear_system`, so that the matrix and
// the right-hand side land inside it.
LogScope log_linear_solve(const rte_block_solver_t* block) {
  return {block->log, kLogLevelDebug, "KinsolLinearSolver",
          "Solving the linear system in <block:%s>", block->label};
}

void log_linear_system(const rte_block_solver_t* block, const LogScope& scope, ConstVector rhs) {
  // Without an open scope the n by n matrix is not written at all.
  if (!scope) return;
  rte_log_real_matrix(block->log, scope.node(), logInfo, "jacobian", block->J.data(), block->n,
                      block->n);
  log_vector(block, scope, "rhs", rhs);
}

// The two nodes are independent. The first depends on the log level, the second only on the
// caller's verdict `is_zero`, so at the verbose level a zero gradient yields both.
void log_singular_gradient(const rte_block_solver_t* block, double norm, bool is_zero) {
  if (logs_at(block, kLogLevelVerbose)) {
    rte_log_node(block->log, logInfo, "Gradient",
                 "Singular point with gradient (<norm:%g>) in <block: %s>.", norm, block->label);
  }
  if (is_zero) {
    rte_log_node(block->log, logWarning, "ZeroGradient",
                 "Singular point with near-zero gradient (<norm:%g>) detected in <block: %s>.",
                 norm, block->label);
  }
}

void log_minimum_norm_solution(const rte_block_solver_t* block, int rank) {
  const LogScope scope(block->log, kLogLevelVerbose, "MinimumNorm",
                       "Found the minimum norm solution.");
  if (!scope) return;
  // Read from the solver record, so this must run before another decomposition replaces the values
  // that belong to `rank`.
  log_vector(block, scope, "singular_values", solver_of(block).singular_values);
  rte_log_fmt(block->log, scope.node(), logInfo, "<rank:%d>", rank);
}

LogScope log_switch_update(const rte_block_solver_t* block) {
  // The callback is optional. An empty scope stands for its absence, and `log_discrete_variables`
  // relies on this.
  if (block->log_discrete_variables == nullptr) return {};
  return {block->log, kLogLevelVerbose, "RegularizationDiscreteUpdate",
          "Evaluating switches after regularization."};
}

void log_discrete_variables(const rte_block_solver_t* block, const LogScope& scope,
                            const char* heading) {
  // Also guards the call below: `log_switch_update` opens no scope when the callback is null, so
  // an open scope from there means that it can be called.
  if (!scope) return;
  rte_log_comment(block->log, logInfo, heading);
  block->log_discrete_variables(block->problem_data, scope.node());
}

LogScope log_unbounded_step(const rte_block_solver_t* block, ConstVector p) {
  LogScope scope = bare_scope(block, kLogLevelVerbose, "StepDirection");
  log_vector(block, scope, "unbounded_step", p);
  return scope;
}

// The progress letter and the message are written whether or not `scope` is open; only the
// gradient scaling depends on it. `descent` is the scaled product of the step with the gradient,
// which is negative for a direction of descent.
void log_turn_to_gradient(const rte_block_solver_t* block, const LogScope& scope, ConstVector p,
                          double descent, double length) {
  log_vector(block, scope, "projected_newton_step", p);
  kin_char_log(block, kLetterDescent);
  rte_log_node(block->log, logInfo, "StepNotDescent",
               "Projected Newton step is not descent in <block: %s>, scaled scalar product with "
               "gradient <spxg: %g>, trying steepest descent",
               block->label, descent);
  if (!scope) return;
  rte_log_node(block->log, logInfo, "GradientScaling",
               "Used gradient scaling is <gs: %g> in <block: %s>", length, block->label);
}

void log_zero_step(const rte_block_solver_t* block) {
  rte_log_node(block->log, logWarning, "StepIsZero",
               "Projected steepest descent step is zero in <block: %s>", block->label);
}

void log_projected_step(const rte_block_solver_t* block, const LogScope& scope, ConstVector p) {
  // Without an active bound the shortening is left to KINSOL.
  const StepLimits& limits = solver_of(block).limits;
  // With an active bound, `project` has already multiplied the step by the ratio, and doing it
  // again would log too short a step. Take a ratio of 0.5 and a component of 4: without active
  // bounds `p` still holds 4 and 2 is logged; with one, `p` already holds 2 and is logged
  // unchanged.
  const double ratio = limits.has_active_bounds() ? 1.0 : limits.max_step_ratio;
  log_computed(block, scope, "projected_step", [&](std::size_t j) { return ratio * p[j]; });
}

// Called at the end of `check_bounds`, before `check_ranges` can lower the ratio further. A
// smaller value in the node of `log_ranges` is thus due to the ranges.
void log_bounds_ratio(const rte_block_solver_t* block) {
  if (!logs_at(block, kLogLevelVerbose)) return;
  rte_log_node(block->log, logInfo, "BoundsMaxStepRatio",
               "Step ratio after bounds check <lambda_max_bounds: %g>",
               solver_of(block).limits.max_step_ratio);
}

void log_ranges(const rte_block_solver_t* block, ConstVector longest) {
  if (!logs_at(block, kLogLevelVerbose)) return;
  const rte_kinsol_solver_t& solver = solver_of(block);
  // An entry of `kNotGiven` belongs to a variable that does not move in this step, or that has no
  // finite limit.
  log_vector(block, bare_scope(block, kLogLevelVerbose, "StepLimits"), "range", longest);
  rte_log_node(block->log, logInfo, "RangeMaxStepRatio",
               "Step ratio after range check <lambda_max_range: %g>", solver.limits.max_step_ratio);
  // Avoids an empty node when no variable was limited by its range.
  if (std::ranges::count(solver.range_limited, true) == 0) return;
  const LogScope scope = bare_scope(block, kLogLevelVerbose, "RangeLimited");
  log_entries(block, scope, "range", logInfo, block->n, [&](std::size_t j) {
    if (solver.range_limited[j]) rte_log_vref_(block->log, 'r', block->value_references[j]);
  });
}

void log_limiting_bounds(const rte_block_solver_t* block) {
  const StepLimits& limits = solver_of(block).limits;
  // This list asks for at least a limiting effect, so it also names the variables held at a bound.
  // The second list names only those.
  if (limits.has_limiting_bounds()) {
    log_bounded_variables(block, "LimitationBounds", BoundEffect::kLimiting);
  }
  if (limits.has_active_bounds()) {
    log_bounded_variables(block, "ActiveBounds", BoundEffect::kActive);
  }
}

}  // namespace tarnwick::newton

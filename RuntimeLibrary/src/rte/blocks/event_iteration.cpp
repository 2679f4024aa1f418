// The local event iteration of a block.
//
// The fixed-point iteration alternates between solving with the discrete variables held and
// updating them at the solution. It can jump back and forth over a consistent state. The enhanced
// iteration then walks from the current point toward each new solution only as far as the first
// discrete change, so that it passes through every state on the way.
//
// Neither loop needs a limit of its own, because the block's update counts its calls.
#include "rte/blocks/event_iteration.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "rte/support/c_locale.h"

namespace tarnwick {
namespace {

using Point = std::vector<rte_real_t>;

constexpr int kNoConsistentSolution = 1;

// A discrete change is located to within this part of a step.
constexpr double kBisectionTolerance = 1e-10;

// A loop that shows by this iteration may be rounding noise, if the solutions on either side of it
// differ by less than so many tolerances.
constexpr int kLastIterationOfNoise = 2;
constexpr double kNoiseInTolerances = 100;

// How a loop ended.
struct Outcome {
  bool consistent = false;
  int status = rte_block_solver_status_success;  // Of the last update; negative: a solve failed.
  int iteration = 0;
};

struct Update {
  rte_block_solver_status_t status;
  bool changed;
};

Update update_discrete_variables(rte_block_solver_t& block) {
  int changed = 0;
  const rte_block_solver_status_t status =
      block.update_discrete_variables(block.problem_data, &changed);
  return {status, changed != 0};
}

// Failures are negative, so that none can be mistaken for the status of an update.
int solve_continuous_part(rte_block_solver_t& block) {
  const int result = block.solve(&block);
  block.init = 0;
  return result > 0 ? -1 : result;
}

bool is_consistent_at(rte_block_solver_t& block, Point& x) {
  return block.check_discrete_variables_change(block.problem_data, x.data()) == kNothingChanges;
}

void write_to_model(rte_block_solver_t& block, Point& x) {
  block.call_F(x.data(), nullptr, RTE_BLOCK_MODE_WRITE_SOLUTION);
}

// Logging. Each `text` has places for the label, the iteration and the time.

void log_message(const rte_block_solver_t& block, const LogScope& scope, const char* text,
                 int iteration) {
  if (!scope) return;
  rte_log_fmt(block.log, scope.node(), logInfo, text, block.label, iteration, block.cur_time);
}

void log_error(const rte_block_solver_t& block, const char* text, int iteration) {
  rte_log_node(block.log, logError, "Error", text, block.label, iteration, block.cur_time);
}

void log_point(const rte_block_solver_t& block, const LogScope& scope, const char* name,
               const Point& x) {
  if (scope) rte_log_reals(block.log, scope.node(), logInfo, name, x.data(), block.n);
}

void log_discrete_variables(const rte_block_solver_t& block, const LogScope& scope) {
  if (scope) block.log_discrete_variables(block.problem_data, scope.node());
}

// `heading` has a place for the number of the iteration, counted from 1.
void log_progress(const rte_block_solver_t& block, const char* heading, const char* kind,
                  int iteration) {
  if (!log_passes(block.log, logInfo)) return;
  std::array<char, 64> message;
  print_to(message, heading, iteration + 1);
  rte_log_node(block.log, logInfo, "Progress",
               "<source:%s><block:%s><message:%s><kind:%s><iter:%I>", "rte_block_solver",
               block.label, message.data(), kind, iteration);
}

void log_failed_update(const rte_block_solver_t& block, Update update, int pass) {
  const auto error = [&](const char* text) { log_error(block, text, pass); };
  if (!update.changed) {
    error("Error updating discrete variables with the new x <block:%s, iter:%I> at <t:%E>");
  } else if (update.status == rte_block_solver_status_err_event_eval) {
    error("Error evaluating switches <block:%s, iter:%I> at <t:%E>");
  } else if (update.status == rte_block_solver_status_inf_event_loop) {
    error(
        "Detected infinite loop in enhanced fixed point iteration in <block:%s, iter:%I> at "
        "<t:%E>");
  } else if (update.status == rte_block_solver_status_event_non_converge) {
    error(
        "Failed to converge during switches iteration due to too many iterations in "
        "<block:%s, iter:%I> at <t:%E>");
  } else if (update.status == rte_block_solver_status_err_f_eval) {
    error("Error updating discrete variables <block:%s, iter:%I> at <t:%E>");
  }
}

int report_failure(const rte_block_solver_t& block, int iteration) {
  log_error(block,
            "Failed to find a consistent solution in event iteration in <block:%s, iter:%I> at "
            "<t:%E>",
            iteration);
  return kNoConsistentSolution;
}

Outcome iterate_to_fixed_point(rte_block_solver_t& block) {
  for (int iteration = 0;; ++iteration) {
    const LogScope scope(block.log, kLogLevelInfo, "BlockIteration",
                         "Event iteration <iter:%I> at <t:%E>", iteration, block.cur_time);
    log_progress(block, "Event iteration %d", "BeginEventIteration", iteration);

    if (const int failure = solve_continuous_part(block)) {
      return {.status = failure, .iteration = iteration};
    }
    const Update update = update_discrete_variables(block);
    log_point(block, scope, "ivs", block.x);
    log_discrete_variables(block, scope);
    if (update.status != rte_block_solver_status_success) {
      return {.status = update.status, .iteration = iteration};
    }
    if (!update.changed) {
      log_message(block, scope,
                  "Found consistent solution using fixed point iteration in <block:%s, iter:%I> at "
                  "<t:%E>",
                  iteration);
      return {.consistent = true, .iteration = iteration};
    }
    log_message(block, scope, "Detected discrete variables change in <block:%s, iter:%I> at <t:%E>",
                iteration);
  }
}

// The point at `step` along the way from x_from to x_to. `x` may be x_from itself.
void compute_reduced_step(const rte_block_solver_t& block, double step, Point& x) {
  for (int i = 0; i < block.n; ++i) {
    x[i] = block.x_from[i] + step * (block.x_to[i] - block.x_from[i]);
  }
}

// The shortest step from x_from toward x_to that changes a discrete variable, by bisection.
double compute_minimal_step(rte_block_solver_t& block) {
  double unchanged = 0.0;
  double changed = 1.0;
  while (changed - unchanged >= kBisectionTolerance) {
    const double middle = unchanged + (changed - unchanged) / 2;
    compute_reduced_step(block, middle, block.x_trial);
    (is_consistent_at(block, block.x_trial) ? unchanged : changed) = middle;
  }
  return changed;
}

// Takes the solver's new solution as the target, and goes there if no discrete change stands in the
// way. Otherwise the model is left at x_from.
bool try_new_solution(rte_block_solver_t& block, const LogScope& scope) {
  block.x_to = block.x;
  write_to_model(block, block.x_from);
  log_point(block, scope, "ivs (old)", block.x_from);
  log_point(block, scope, "ivs (new)", block.x_to);
  log_discrete_variables(block, scope);
  const bool consistent = is_consistent_at(block, block.x_to);
  log_discrete_variables(block, scope);
  if (consistent) write_to_model(block, block.x_to);
  return consistent;
}

Outcome walk_from_change_to_change(rte_block_solver_t& block) {
  for (int pass = 0;; ++pass) {
    const LogScope scope(block.log, kLogLevelInfo, "BlockIteration",
                         "Enhanced block iteration <iter:%I> at <t:%g>", pass, block.cur_time);
    log_progress(block, "Enhanced event iteration %d", "BeginEnhancedEventIteration", pass);

    const double step = compute_minimal_step(block);
    compute_reduced_step(block, step, block.x_from);
    if (scope) rte_log_reals(block.log, scope.node(), logInfo, "step", &step, 1);
    write_to_model(block, block.x_from);

    const Update update = update_discrete_variables(block);
    if (!update.changed || update.status != rte_block_solver_status_success) {
      log_failed_update(block, update, pass);
      return {.status = update.status, .iteration = pass};
    }
    if (const int failure = solve_continuous_part(block)) {
      return {.status = failure, .iteration = pass};
    }
    if (try_new_solution(block, scope)) {
      log_message(block, scope,
                  "Found consistent solution using enhanced fixed point iteration in "
                  "<block:%s, iter:%I> at <t:%E>",
                  pass);
      return {.consistent = true, .iteration = pass};
    }
  }
}

// Whether the loop that ended the fixed-point iteration comes from a solution that lies on a
// switch, so that rounding alone decides the side.
bool loop_is_noise(const rte_block_solver_t& block, const Outcome& loop) {
  if (loop.status != rte_block_solver_status_inf_event_loop ||
      loop.iteration > kLastIterationOfNoise || block.inf_loop_condition == 1) {
    return false;
  }
  for (int i = 0; i < block.n; ++i) {
    const double noise = block.nominal[i] * block.options->res_tol * kNoiseInTolerances;
    if (!(std::abs(block.x_from[i] - block.x_to[i]) < noise)) return false;
  }
  return true;
}

// The loop says nothing of the entry values, which the event may have left far from a solution.
// They must solve the block as its solver would take a root: the residual, scaled as the solver
// scales it, within the solver's tolerance.
bool entry_values_solve_block(rte_block_solver_t& block) {
  if (block.call_F(block.x_entry.data(), block.res.data(), RTE_BLOCK_MODE_RESIDUAL) != 0) {
    return false;
  }
  double norm = 0.0;
  rte_scaled_vector_norm(block.res.data(), block.f_scale.data(), block.n, kMaxNorm, &norm);
  return norm <= block.options->residual_tolerance();
}

void log_rejected_entry_values(const rte_block_solver_t& block) {
  rte_log_node(block.log, logError, "InfiniteLoopRejected",
               "Rejected the loop in event iteration in <block: %s> at <t:%E>: the iteration "
               "variable values on entry do not solve the block.",
               block.label, block.cur_time);
}

bool accept_entry_values(rte_block_solver_t& block) {
  write_to_model(block, block.x_entry);
  update_discrete_variables(block);
  if (!entry_values_solve_block(block)) {
    log_rejected_entry_values(block);
    return false;
  }
  rte_log_node(block.log, logInfo, "InfiniteLoopAccepted",
               "Accepted first solution in event iteration in <block: %s> at <t:%E> due to that "
               "the iteration variable values are seen as numerically identical in-between the "
               "discrete updates.",
               block.label, block.cur_time);
  return true;
}

int run_enhanced_iteration(rte_block_solver_t& block, const Outcome& fixed_point, bool at_initial) {
  LogScope scope(block.log, kLogLevelInfo, "EnhancedBlockIterations",
                 "Starting enhanced event iteration at <t:%E>", block.cur_time);
  rte_log_node(block.log, logInfo, "Progress", "<source:%s><block:%s><message:%s><kind:%s>",
               "rte_block_solver", block.label, "Starting enhanced event iterations",
               "BeginEnhancedEventIterations");

  block.x_from = block.x;
  update_discrete_variables(block);
  const int first_solve = solve_continuous_part(block);
  if (try_new_solution(block, LogScope())) {
    rte_log_node(block.log, logInfo, "FirstEnhancedSolutionConsistent",
                 "Found consistent solution on first try in enhanced fixed point iteration in "
                 "<block:%s, iter:%I> at <t:%E>",
                 block.label, 0, block.cur_time);
    return first_solve;
  }

  const bool acceptable = !at_initial && loop_is_noise(block, fixed_point);
  const Outcome outcome =
      first_solve == 0 ? walk_from_change_to_change(block) : Outcome{.status = first_solve};
  if (outcome.consistent) return 0;
  if (acceptable && outcome.status == rte_block_solver_status_inf_event_loop &&
      accept_entry_values(block)) {
    return 0;
  }
  scope.leave();
  return report_failure(block, outcome.iteration);
}

bool may_enhance(const rte_block_solver_t& block, const Outcome& outcome) {
  const bool unsettled = outcome.status == rte_block_solver_status_inf_event_loop ||
                         outcome.status == rte_block_solver_status_event_non_converge;
  return unsettled && block.check_discrete_variables_change != nullptr && block.n > 0;
}

}  // namespace

int solve_with_events(rte_block_solver_t& block, bool at_initial) {
  const LogScope scope(block.log, kLogLevelInfo, "BlockEventIterations",
                       "Starting block (local) event iteration at <t:%E> in <block:%s>",
                       block.cur_time, block.label);
  log_point(block, scope, "ivs", block.x);
  const Update first = update_discrete_variables(block);
  log_discrete_variables(block, scope);
  block.x_entry = block.x;

  const Outcome outcome = first.status == rte_block_solver_status_success
                              ? iterate_to_fixed_point(block)
                              : Outcome{.status = first.status};
  if (outcome.consistent) return 0;
  if (may_enhance(block, outcome)) return run_enhanced_iteration(block, outcome, at_initial);
  return report_failure(block, outcome.iteration);
}

}  // namespace tarnwick

// Keeps a step within the bounds of the iteration variables and, if asked, within their ranges.
#include "rte/blocks/newton/step_limits.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "rte/blocks/newton/newton_log.h"
#include "rte/blocks/newton/vector_math.h"

namespace tarnwick::newton {
namespace {

constexpr double kJustShort = 1.0 - kEpsilon;

// Only two bounds of the same sign say something about the size of a variable.
double range_limit(double min, double max, double step_limit_factor) {
  const bool has_range = min != -kNotGiven && max != kNotGiven && max > min && max * min > 0.0;
  return has_range ? (max - min) * step_limit_factor : kNotGiven;
}

// A step that would have to be cut to less than this fraction is not worth taking.
double least_step_ratio(const rte_block_solver_t* block) {
  const rte_block_solver_options_t& options = *block->options;
  return options.experimental(rte_block_solver_experimental_active_bounds_threshold)
             ? options.active_bounds_threshold
             : 2 * solver_of(block).kin_stol;
}

// For a step that crosses the bound. `gap` and `step` are measured towards the bound, and within
// `margin` of it a variable is as good as there.
bool becomes_active(double gap, double step, double margin, double least_ratio) {
  const bool ends_at_bound = step < gap + margin;
  const bool starts_at_bound = 0.0 <= gap && gap < margin;
  const bool leaves_no_room =
      gap * kJustShort / step < least_ratio || (gap - margin) / step < least_ratio;
  return ends_at_bound || starts_at_bound || leaves_no_room;
}

void shorten(StepLimits& limits, double ratio, int variable, bool by_range) {
  if (!(ratio < limits.max_step_ratio)) return;
  limits.max_step_ratio = ratio;
  limits.last_bounding_index = variable;
  limits.range_most_limiting = by_range;
}

// The component of a variable with an active bound moves from `p` to `active_bounds`.
void check_bounds(rte_block_solver_t* block, ConstVector unlimited, Vector p) {
  rte_kinsol_solver_t& solver = solver_of(block);
  const double least_ratio = least_step_ratio(block);
  for (Bound& bound : solver.bounds) {
    const int j = bound.bound_vindex;
    const double outward = bound.bound_kind;
    const double gap = outward * (bound.value - block->x[j]);
    const double step = outward * unlimited[j];
    bound.bound_limiting = BoundEffect::kNone;
    if (step <= gap * kJustShort) continue;

    ++solver.limits.last_num_limiting_bounds;
    solver.has_had_bounds_limitations = true;
    if (becomes_active(gap, step, std::abs(block->nominal[j]) * solver.kin_stol, least_ratio)) {
      bound.bound_limiting = BoundEffect::kActive;
      ++solver.limits.last_num_active_bounds;
      solver.active_bounds[j] = outward * gap * kJustShort;
      p[j] = 0.0;
    } else {
      bound.bound_limiting = BoundEffect::kLimiting;
      shorten(solver.limits, gap * kJustShort / step, j, /*by_range=*/false);
    }
  }
  log_bounds_ratio(block);
}

// No variable moves by more than `step_limit_factor` times its own size or the width of its range.
void check_ranges(rte_block_solver_t* block, ConstVector p) {
  rte_kinsol_solver_t& solver = solver_of(block);
  const Vector longest = solver.work_vector;
  for (int j = 0; j < block->n; ++j) {
    double& to_bound = solver.active_bounds[j];
    const double move = std::abs(p[j] != 0.0 ? p[j] : to_bound);
    const double size = std::max(std::abs(block->x[j]), std::abs(block->nominal[j]));
    longest[j] = move == 0.0
                     ? kNotGiven
                     : std::min(size * block->options->step_limit_factor, solver.range_limits[j]);
    solver.range_limited[j] = move >= longest[j];
    if (!solver.range_limited[j]) continue;
    if (to_bound != 0.0) {
      to_bound = std::copysign(longest[j], to_bound);
    } else {
      shorten(solver.limits, longest[j] / move, j, /*by_range=*/true);
    }
  }
  log_ranges(block, longest);
}

// Takes the held variables to their bounds, and the others as far as they are allowed.
void project(rte_block_solver_t* block, const StepRequest& step) {
  rte_kinsol_solver_t& solver = solver_of(block);
  const double ratio = solver.limits.max_step_ratio;
  for (int j = 0; j < block->n; ++j) {
    const double to_bound = std::exchange(solver.active_bounds[j], 0.0);
    step.p[j] = to_bound != 0.0 ? to_bound : ratio * step.p[j];
  }
  step.sFdotJp *= ratio;
  step.sJpnorm *= ratio;
  solver.sJpnorm = step.sJpnorm;
  solver.limits.last_xnorm = weighted_norm(step.p, solver.kin_y_scale) * kJustShort;
}

}  // namespace

int rte_kinsol_init_bounds(rte_block_solver_t* block) {
  rte_kinsol_solver_t& solver = solver_of(block);
  solver.limits = {};
  solver.bounds.clear();
  for (int j = 0; j < block->n; ++j) {
    const double min = block->min[j];
    const double max = block->max[j];
    solver.range_limits[j] = range_limit(min, max, block->options->step_limit_factor);
    if (!block->options->enforce_bounds_flag) continue;
    if (max != kNotGiven) solver.bounds.push_back({j, kMaximum, max});
    if (min != -kNotGiven) solver.bounds.push_back({j, kMinimum, min});
  }
  return 0;
}

void rte_kinsol_limit_step(rte_block_solver_t* block, const StepRequest& step) {
  const BlockTimer timer(block, block->bounds_handling_time);
  rte_kinsol_solver_t& solver = solver_of(block);
  const double length = weighted_norm(step.p, solver.kin_y_scale);
  solver.limits = {.last_xnorm = length};
  if (!block->options->enforce_bounds_flag || length == 0.0) {
    return solver.kinsol.limit_current_step(2 * length);
  }

  std::ranges::copy(step.p, step.b.begin());
  check_bounds(block, step.b, step.p);
  if (block->options->step_limit_factor <= 1.0) check_ranges(block, step.p);
  log_limiting_bounds(block);

  // Every step is now as long as it may be, which KINSOL must not take for divergence.
  solver.kinsol.forget_steps_at_limit();
  if (solver.limits.has_active_bounds()) {
    project(block, step);
    solver.kinsol.limit_current_step(solver.limits.last_xnorm);
  } else {
    solver.kinsol.limit_current_step(length * solver.limits.max_step_ratio);
  }
}

bool clamp_to_bounds(rte_block_solver_t* block) {
  bool moved = false;
  for (int j = 0; j < block->n; ++j) {
    double& x = block->x[j];
    moved |= x > block->max[j] || x < block->min[j];
    x = std::max(std::min(x, block->max[j]), block->min[j]);
  }
  return moved;
}

}  // namespace tarnwick::newton

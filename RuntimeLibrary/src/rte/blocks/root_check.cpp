// The check of an accepted point: within the nominals, at the rounding level of the terms, or
// confirmed by a short Newton step that shrinks the residual, or in one dimension by a sign change.
#include "rte/blocks/root_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "rte/blocks/block_solver.h"
#include "rte/support/joined_text.h"
#include "rte/support/lapack.h"

namespace tarnwick {
namespace {

// A residual computed from terms of size t carries rounding errors of some units of eps t.
constexpr double kRoundingUnits = 256;
// So far beyond the sizes of the variables and their start values, the iteration has drifted, and
// the terms have grown until the residual is lost in their rounding errors.
constexpr double kFarAway = 1e6;
// From near a simple root a Newton step leaves of the residual about its scaled size times the
// relative curvature, so very little after a solve has passed it. Beside a step or a kink it
// leaves it as large, or larger; on a drift, the slope lags the terms.
constexpr double kRootShrink = 0.1;
// Where the residual has passed by its scales, a Newton step is a small part of the variables'
// sizes: in their units at most the condition number of the scaled Jacobian times the scaled
// residual. A longer one shows J all but singular, as on a drift, where the iterates follow a
// valley of |f| out to where the residual sinks into the rounding errors of its terms.
constexpr double kLongestStep = 0.01;
constexpr double kWorstCondition = 1e6;

enum class Verdict {
  kRoot,
  kJacobianFailed,
  kEvaluationFailed,
  kSingular,
  kLongStep,
  kNoShrink,
};

constexpr char kNoRoot[] =
    "No root in <block: %s>: <residual: %g> of <equation: %I> passed only beside the size of its "
    "slope or terms, and ";
constexpr auto kJacobianFailedText = joined(kNoRoot, "no Jacobian can be evaluated there.");
constexpr auto kEvaluationFailedText =
    joined(kNoRoot, "the residual cannot be evaluated beside it.");
constexpr auto kSingularText = joined(kNoRoot, "the Jacobian there is singular.");
constexpr auto kLongStepText = joined(
    kNoRoot, "a Newton step from there goes far, as where the Jacobian is all but singular.");
constexpr auto kNoShrinkText =
    joined(kNoRoot, "a Newton step from there does not shrink the residual.");

const char* text_of(Verdict verdict) {
  switch (verdict) {
    case Verdict::kJacobianFailed:
      return kJacobianFailedText.data();
    case Verdict::kEvaluationFailed:
      return kEvaluationFailedText.data();
    case Verdict::kSingular:
      return kSingularText.data();
    case Verdict::kLongStep:
      return kLongStepText.data();
    case Verdict::kNoShrink:
    case Verdict::kRoot:
      break;
  }
  return kNoShrinkText.data();
}

bool is_within_nominal(const rte_block_solver_t* block, int i, double f, double tolerance) {
  return std::abs(f) <= tolerance * std::abs(block->residual_heuristic_nominal[i]);
}

// Some units of rounding of sum_j |J_ij| |x_j| at the point.
double rounding_level(const rte_block_solver_t* block, int i) {
  double terms = 0.0;
  for (int j = 0; j < block->n; ++j) terms += std::abs(block->J(i, j)) * std::abs(block->x[j]);
  return block->root_check.rounding_units * kEpsilon * terms;
}

bool is_settled(const rte_block_solver_t* block, int i, double f, double tolerance) {
  return is_within_nominal(block, i, f, tolerance) || std::abs(f) <= rounding_level(block, i);
}

bool are_within_nominals(const rte_block_solver_t* block, std::span<const double> f,
                         double tolerance) {
  for (int i = 0; i < block->n; ++i) {
    if (!is_within_nominal(block, i, f[i], tolerance)) return false;
  }
  return true;
}

bool are_settled(const rte_block_solver_t* block, std::span<const double> f, double tolerance) {
  for (int i = 0; i < block->n; ++i) {
    if (!is_settled(block, i, f[i], tolerance)) return false;
  }
  return true;
}

bool has_drifted(const rte_block_solver_t* block) {
  for (int j = 0; j < block->n; ++j) {
    const double described = std::max(block->nominal[j], std::abs(block->initial[j]));
    if (std::abs(block->x[j]) > kFarAway * described) return true;
  }
  return false;
}

double size_of_variable(const rte_block_solver_t* block, int j) {
  return std::max(std::abs(block->x[j]), block->nominal[j]);
}

// The size of residual i: the most that it changes when one variable moves by its own size, and
// at least its nominal.
double size_of_residual(const rte_block_solver_t* block, int i) {
  double size = std::abs(block->residual_heuristic_nominal[i]);
  for (int j = 0; j < block->n; ++j) {
    size = std::max(size, std::abs(block->J(i, j)) * size_of_variable(block, j));
  }
  return std::isfinite(size) && size > 0 ? size : 1.0;
}

// The largest part of a residual above the rounding level of its terms at x, in units of its
// nominal. Unlike a residual scaled by the slope it cannot shrink by moving from one equation to
// another that has larger terms.
double excess_over_rounding(const rte_block_solver_t* block, std::span<const double> f) {
  double excess = 0.0;
  for (int i = 0; i < block->n; ++i) {
    const double above = std::abs(f[i]) - rounding_level(block, i);
    excess = std::max(excess, above / std::abs(block->residual_heuristic_nominal[i]));
  }
  return excess;
}

double scaled_norm(const rte_block_solver_t* block, std::span<const double> f) {
  double norm = 0.0;
  for (int i = 0; i < block->n; ++i) {
    norm = std::max(norm, std::abs(f[i]) / size_of_residual(block, i));
  }
  return norm;
}

// The residual that is furthest from settled, for the log.
int worst_unsettled(const rte_block_solver_t* block, std::span<const double> f, double tolerance) {
  int worst = 0;
  double largest = -1.0;
  for (int i = 0; i < block->n; ++i) {
    const double scaled = std::abs(f[i]) / std::abs(block->residual_heuristic_nominal[i]);
    if (!is_settled(block, i, f[i], tolerance) && scaled > largest) {
      worst = i;
      largest = scaled;
    }
  }
  return worst;
}

bool evaluate(rte_block_solver_t* block, std::span<double> y, std::span<double> f) {
  ++block->nb_fevals;
  if (block->call_F(y.data(), f.data(), RTE_BLOCK_MODE_RESIDUAL) != 0) return false;
  return std::ranges::all_of(f, [](double value) { return std::isfinite(value); });
}

double within_bounds(const rte_block_solver_t* block, int j, double y) {
  if (block->options->enforce_bounds_flag == 0) return y;
  return std::clamp(y, block->min[j], block->max[j]);
}

// The Newton step d = -J^-1 f, into the trial point x + d. Where the residual has passed by its
// scales, the step is short, unless J is all but singular, as on a drift or at a step.
Verdict take_newton_step(rte_block_solver_t* block, RootCheckSpace& space) {
  const int n = block->n;
  if (!std::ranges::all_of(block->J.values(), [](double v) { return std::isfinite(v); })) {
    return Verdict::kSingular;
  }
  std::ranges::copy(block->J.values(), block->jac.begin());
  int info = 0;
  dgetrf_(&n, &n, block->jac.data(), &n, block->ipiv.data(), &info);
  if (info != 0) return Verdict::kSingular;
  std::ranges::transform(space.f, space.trial.begin(), [](double f) { return -f; });
  const int right_hand_sides = 1;
  dgetrs_("N", &n, &right_hand_sides, block->jac.data(), &n, block->ipiv.data(), space.trial.data(),
          &n, &info);
  const double reach = std::min(kLongestStep, kWorstCondition * scaled_norm(block, space.f));
  for (int j = 0; j < n; ++j) {
    if (!std::isfinite(space.trial[j])) return Verdict::kSingular;
    if (std::abs(space.trial[j]) > reach * size_of_variable(block, j)) {
      return Verdict::kLongStep;
    }
    space.trial[j] = within_bounds(block, j, block->x[j] + space.trial[j]);
  }
  return Verdict::kRoot;
}

// Near a root the step shrinks the residual by much, or leaves it settled. The terms are those at
// x, of which the step is a small part.
Verdict judge_trial(rte_block_solver_t* block, RootCheckSpace& space, double tolerance) {
  if (!evaluate(block, space.trial, space.trial_f)) return Verdict::kEvaluationFailed;
  if (are_settled(block, space.trial_f, tolerance)) return Verdict::kRoot;
  const double before = excess_over_rounding(block, space.f);
  return excess_over_rounding(block, space.trial_f) <= kRootShrink * before ? Verdict::kRoot
                                                                            : Verdict::kNoShrink;
}

bool have_same_sign(double a, double b) { return (a > 0 && b > 0) || (a < 0 && b < 0); }

// In one dimension a sign change beside x is a root, or a jump across zero. Otherwise J becomes the
// slope between the two sides, which at a kink or a step is no slope of either, and nothing is
// decided yet.
std::optional<Verdict> look_to_either_side(rte_block_solver_t* block, RootCheckSpace& space) {
  const double x = block->x[0];
  const double f = space.f[0];
  const double increment =
      block->options->jacobian_finite_difference_delta * std::max(std::abs(x), block->nominal[0]);
  const double side[2] = {within_bounds(block, 0, x - increment),
                          within_bounds(block, 0, x + increment)};
  double side_f[2] = {};
  for (int k = 0; k < 2; ++k) {
    space.trial[0] = side[k];
    if (!evaluate(block, space.trial, space.trial_f)) return Verdict::kEvaluationFailed;
    side_f[k] = space.trial_f[0];
  }
  if (!have_same_sign(side_f[0], f) || !have_same_sign(f, side_f[1])) return Verdict::kRoot;

  if (!(side[0] < side[1])) return Verdict::kSingular;
  block->J(0, 0) = (side_f[1] - side_f[0]) / (side[1] - side[0]);
  return std::nullopt;
}

Verdict judge(rte_block_solver_t* block, RootCheckSpace& space, double tolerance,
              JacobianAtPoint jacobian_at_point) {
  if (jacobian_at_point != nullptr && jacobian_at_point(block) != 0) {
    return Verdict::kJacobianFailed;
  }
  if (block->n == 1) {
    if (const std::optional<Verdict> sides = look_to_either_side(block, space)) return *sides;
  }
  // Rounding can leave a residual above the tolerance at a root, but only where a Newton step
  // would stay near it.
  if (const Verdict step = take_newton_step(block, space); step != Verdict::kRoot) return step;
  if (are_settled(block, space.f, tolerance)) return Verdict::kRoot;
  return judge_trial(block, space, tolerance);
}

void log_no_root(const rte_block_solver_t* block, std::span<const double> f, int i,
                 Verdict verdict) {
  const LogScope scope(block->log, rte_log_enter_fmt(block->log, logError, "RootNotConfirmed",
                                                     text_of(verdict), block->label, f[i], i));
  rte_log_reals(block->log, scope.node(), logError, "ivs", block->x.data(), block->n);
  rte_log_reals(block->log, scope.node(), logError, "residuals", f.data(), block->n);
}

}  // namespace

RootCheckSpace::RootCheckSpace(int n) : storage_(3 * n + 2 * n * n) {
  const auto size = static_cast<std::size_t>(n);
  std::span<double> rest = storage_;
  for (std::span<double>* part : {&f, &trial, &trial_f}) {
    *part = rest.first(size);
    rest = rest.subspan(size);
  }
  kept_J = rest.first(size * size);
  kept_J_scale = rest.subspan(size * size);
}

int rte_confirm_root(rte_block_solver_t* block, std::span<const double> f, double tolerance,
                     JacobianAtPoint jacobian_at_point) {
  // Without residual scales a residual is judged as it is, which no slope can make small.
  if (block->options->residual_equation_scaling_mode == rte_residual_scaling_none) return 0;
  if (are_within_nominals(block, f, tolerance)) return 0;

  RootCheckSpace& space = block->root_check;
  std::ranges::copy(f, space.f.begin());
  std::ranges::copy(block->J.values(), space.kept_J.begin());
  std::ranges::copy(block->J_scale.values(), space.kept_J_scale.begin());
  space.rounding_units = has_drifted(block) ? 0.0 : kRoundingUnits;
  const std::int64_t evaluations = block->nb_fevals;
  const Verdict verdict = judge(block, space, tolerance, jacobian_at_point);
  const int worst = worst_unsettled(block, space.f, tolerance);
  std::ranges::copy(space.kept_J, block->J.values().begin());
  std::ranges::copy(space.kept_J_scale, block->J_scale.values().begin());
  if (block->nb_fevals != evaluations) {  // The model is to stand at x again.
    std::ranges::copy(block->x, space.trial.begin());
    evaluate(block, space.trial, space.trial_f);
  }
  if (verdict == Verdict::kRoot) return 0;
  log_no_root(block, space.f, worst, verdict);
  return kRootNotConfirmed;
}

}  // namespace tarnwick

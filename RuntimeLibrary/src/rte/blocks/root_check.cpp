// The check of an accepted point: within the nominals, at the rounding level of the terms, nearer
// zero after a few Newton steps, with every residual changing sign or at its noise floor beside
// it, or in one dimension beside a sign change. A Newton step that goes far, or steps that bring
// the residual, above its noise, no nearer zero, show that there is no root; where the check cannot
// go on, the root is not confirmed.
#include "rte/blocks/root_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "rte/blocks/block_solver.h"
#include "rte/blocks/residual_scaling.h"
#include "rte/support/joined_text.h"
#include "rte/support/lapack.h"

namespace tarnwick {
namespace {

// A residual computed from terms of size t carries rounding errors of some units of eps t.
constexpr double kRoundingUnits = 256;
// A residual at its noise floor comes to this part of itself, or across zero, at some point
// beside it; beside a step or a kink above zero it does not.
constexpr double kRootShrink = 0.5;
// Beside a root of multiplicity m a Newton step leaves (1 - 1/m)^m of the residual's excess, never
// more than 1/e, and steps with a J corrected along them beside a kink near the root no more than
// this part; toward a least |f| above zero the part grows to 1, and beside a step or a kink above
// zero the residual stays as large, or grows.
constexpr double kSteadyShrink = 0.7;
// The steps take J as the solver left it, which a difference across a kink beside the root, or the
// noise of the residual, may have spoilt, and correct it along each step. So the first steps need
// not shrink the residual. A few steady ones prove nothing: toward a least |f| above zero far
// along the way they shrink it as at a double root, until it nears that least value. So the
// steps go on until the residual is settled, which at a double root takes some tens of them.
constexpr int kNewtonSteps = 64;
constexpr int kUntestedSteps = 3;
// Where the residual has passed by its scales, a root lies within a small part of the variables'
// sizes. A Newton step that goes further shows J all but singular, as on a drift, where the
// iterates follow a valley of |f| out to where the residual sinks into the rounding errors of its
// terms.
constexpr double kLongestStep = 0.01;
// So far beyond the sizes of the variables and their start values, the iterates may have drifted.
// There a residual at its rounding level is a root only where rounding errors of that size move
// the root that J locates by at most this part of the variables' sizes.
constexpr double kFarAway = 1e3;
constexpr double kRoundingReach = 1e-6;
// A residual computed through inner iterations with a tolerance carries a noise that no step can
// shrink. Moves of these parts of the Newton step, to either side, change a smooth residual
// linearly; the part of the change that is not linear is noise, and a residual that lies within
// a few times it is at its noise floor. Each pair of points is one more chance for a residual at
// its floor to show a value nearer zero.
constexpr double kNoiseProbes[] = {1.0 / 16, 1.0 / 64, 1.0 / 256};
constexpr double kNoiseFloor = 0.25;
constexpr double kHuge = std::numeric_limits<double>::max();

enum class Verdict {
  kRoot,
  kJacobianFailed,
  kEvaluationFailed,
  kSingular,
  kLongStep,
  kLostInRounding,
  kNoShrink,
};

// Each names the block, the residual and its equation, then the reason.
constexpr char kNoRoot[] =
    "No root in <block: %s>: <residual: %g> of <equation: %I> passed only beside the size of its "
    "slope or terms, and ";
constexpr char kNotConfirmed[] =
    "The root in <block: %s> is not confirmed: <residual: %g> of <equation: %I> passed only beside "
    "the size of its slope or terms, and ";
constexpr auto kJacobianFailedText = joined(kNotConfirmed, "no Jacobian can be evaluated there.");
constexpr auto kEvaluationFailedText =
    joined(kNotConfirmed, "the residual cannot be evaluated beside it.");
constexpr auto kSingularText = joined(kNotConfirmed, "the Jacobian there is singular.");
constexpr auto kLostInRoundingText =
    joined(kNotConfirmed,
           "it lies within the rounding errors of its terms, by which J, all but singular there, "
           "cannot tell where a root is.");
constexpr auto kLongStepText = joined(
    kNoRoot, "a Newton step from there goes far, as where the Jacobian is all but singular.");
constexpr auto kNoShrinkText =
    joined(kNoRoot,
           "Newton steps from there bring the residual no nearer zero, and it is above its noise.");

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
    case Verdict::kLostInRounding:
      return kLostInRoundingText.data();
    case Verdict::kNoShrink:
    case Verdict::kRoot:
      break;
  }
  return kNoShrinkText.data();
}

bool is_within_nominal(const rte_block_solver_t* block, int i, double f, double tolerance) {
  return std::abs(f) <= tolerance * std::abs(block->residual_heuristic_nominal[i]);
}

// Some units of rounding of the terms at the point, where they tell that a root is near.
double rounding_level(const rte_block_solver_t* block, int i) {
  return block->root_check.rounding_units * kEpsilon * terms_of_residual(*block, i);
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

// Whether a variable lies so far beyond its nominal and its start value that the iterates may have
// drifted there.
bool has_drifted(const rte_block_solver_t* block) {
  for (int j = 0; j < block->n; ++j) {
    const double described = std::max(block->nominal[j], std::abs(block->initial[j]));
    if (std::abs(block->x[j]) > kFarAway * described) return true;
  }
  return false;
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

// A point beside x stays within the bounds that x lies within, wherever the residual may fail
// beyond them, and whether or not the solver enforces them.
double within_bounds(const rte_block_solver_t* block, int j, double y) {
  const double x = block->x[j];
  if (block->options->enforce_bounds_flag == 0 && (x < block->min[j] || x > block->max[j])) {
    return y;
  }
  return std::clamp(y, block->min[j], block->max[j]);
}

bool have_same_sign(double a, double b) { return (a > 0 && b > 0) || (a < 0 && b < 0); }

// In one dimension a sign change beside x is a root, or a jump across zero. Otherwise J becomes the
// slope between the two sides, which at a kink or a step is no slope of either, and nothing is
// decided yet. A side beyond which the residual cannot be evaluated, or that a bound takes back to
// x, tells nothing.
bool changes_sign_beside(rte_block_solver_t* block, RootCheckSpace& space) {
  const double x = block->x[0];
  const double f = space.f[0];
  const double increment =
      block->options->jacobian_finite_difference_delta * std::max(std::abs(x), block->nominal[0]);
  double side[2] = {x, x};
  double side_f[2] = {f, f};
  for (const int k : {0, 1}) {
    space.trial[0] = within_bounds(block, 0, k == 0 ? x - increment : x + increment);
    if (space.trial[0] == x || !evaluate(block, space.trial, space.trial_f)) continue;
    if (!have_same_sign(space.trial_f[0], f)) return true;
    side[k] = space.trial[0];
    side_f[k] = space.trial_f[0];
  }
  if (side[0] < side[1]) block->J(0, 0) = (side_f[1] - side_f[0]) / (side[1] - side[0]);
  return false;
}

double size_of_scaled_residual(const rte_block_solver_t* block, int i) {
  const double size = size_of_residual(*block, i);
  return std::isfinite(size) ? size : 1.0;
}

// The scaled Jacobian D_F J D_x, whose rows are divided by the residuals' sizes and columns
// multiplied by the variables', into `scaled_J`. False where J is not finite.
bool scale_jacobian(const rte_block_solver_t* block, RootCheckSpace& space) {
  const int n = block->n;
  if (!std::ranges::all_of(block->J.values(), [](double v) { return std::isfinite(v); })) {
    return false;
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      space.scaled_J[i + j * n] =
          block->J(i, j) * size_of_variable(*block, j) / size_of_scaled_residual(block, i);
    }
  }
  return true;
}

// The LU factors of `scaled_J` into the block's `jac` and `ipiv`, and the reciprocal of its
// condition number in the 1-norm. None where it is singular or not finite.
std::optional<double> factorize(rte_block_solver_t* block, RootCheckSpace& space) {
  const int n = block->n;
  if (!std::ranges::all_of(space.scaled_J, [](double v) { return std::isfinite(v); })) {
    return std::nullopt;
  }
  std::ranges::copy(space.scaled_J, block->jac.begin());
  const double norm = dlange_("1", &n, &n, block->jac.data(), &n, space.lapack_work.data());
  int info = 0;
  dgetrf_(&n, &n, block->jac.data(), &n, block->ipiv.data(), &info);
  if (info != 0) return std::nullopt;
  double reciprocal_condition = 0.0;
  dgecon_("1", &n, block->jac.data(), &n, &norm, &reciprocal_condition, space.lapack_work.data(),
          block->ipiv.data() + n, &info);
  return reciprocal_condition;
}

// Broyden's update of the scaled J by the step d from a point with residual f, which J took to a
// root, to one with residual f': J + D_F f' (D_x^-1 d)^T / |D_x^-1 d|^2, after which J d is the
// change of the residual along the step, as a difference across a kink beside the root need not
// have it.
void update_along(const rte_block_solver_t* block, RootCheckSpace& space,
                  std::span<const double> step, std::span<const double> f_after) {
  const int n = block->n;
  double length = 0.0;
  for (int j = 0; j < n; ++j) length += std::pow(step[j] / size_of_variable(*block, j), 2);
  if (!(length > 0)) return;
  for (int j = 0; j < n; ++j) {
    const double along = step[j] / size_of_variable(*block, j) / length;
    for (int i = 0; i < n; ++i) {
      space.scaled_J[i + j * n] += f_after[i] / size_of_scaled_residual(block, i) * along;
    }
  }
}

// The Newton step -J^-1 f by the factors of the scaled J. False where it is not finite.
bool newton_step(rte_block_solver_t* block, std::span<const double> f, std::span<double> step) {
  const int n = block->n;
  const int right_hand_sides = 1;
  int info = 0;
  for (int i = 0; i < n; ++i) step[i] = -f[i] / size_of_scaled_residual(block, i);
  dgetrs_("N", &n, &right_hand_sides, block->jac.data(), &n, block->ipiv.data(), step.data(), &n,
          &info);
  for (int j = 0; j < n; ++j) step[j] *= size_of_variable(*block, j);
  return std::ranges::all_of(step, [](double value) { return std::isfinite(value); });
}

// Whether the point x + `displacement` lies further from x than a root that f at x passes for can.
bool goes_far(const rte_block_solver_t* block, std::span<const double> displacement) {
  for (int j = 0; j < block->n; ++j) {
    if (std::abs(displacement[j]) > kLongestStep * size_of_variable(*block, j)) return true;
  }
  return false;
}

// Keeps, per residual, the least of its positive values and of its negative ones so far.
void note_values(RootCheckSpace& space, std::span<const double> f) {
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] > 0) space.least_positive[i] = std::min(space.least_positive[i], f[i]);
    if (f[i] < 0) space.least_negative[i] = std::min(space.least_negative[i], -f[i]);
  }
}

// The least |f_i| of the same sign as `value` so far, or 0 where one of the other sign has come.
double nearest_to_zero(const RootCheckSpace& space, int i, double value) {
  return value > 0 ? (space.least_negative[i] < kHuge ? 0.0 : space.least_positive[i])
                   : (space.least_positive[i] < kHuge ? 0.0 : space.least_negative[i]);
}

// Keeps the trial point as the best one, where its residual's excess is the least so far.
void keep_best(RootCheckSpace& space, double excess) {
  if (!(excess < space.best_excess)) return;
  space.best_excess = excess;
  std::ranges::copy(space.trial, space.best.begin());
  std::ranges::copy(space.trial_f, space.best_f.begin());
}

// Newton steps from x into `trial`, with the J of x corrected along each step by the change of the
// residual that the step made, so that a Jacobian that a difference across a kink or the residual's
// noise has spoilt serves no longer. Near a root of any multiplicity each step but the first few
// leaves at most kSteadyShrink of the residual's excess over its rounding level, until it is
// settled or reaches its noise. Beside a step or a kink without a root, or a least |f| above zero,
// the steps stall above zero.
Verdict follow_newton_steps(rte_block_solver_t* block, RootCheckSpace& space, double tolerance) {
  double last = excess_over_rounding(block, space.f);
  std::ranges::copy(block->x, space.trial.begin());
  std::ranges::copy(block->x, space.best.begin());
  std::ranges::copy(space.f, space.best_f.begin());
  space.best_excess = last;
  std::ranges::fill(space.least_positive, kHuge);
  std::ranges::fill(space.least_negative, kHuge);
  note_values(space, space.f);
  for (int k = 0; k < kNewtonSteps; ++k) {
    for (int j = 0; j < block->n; ++j) {
      const double next = within_bounds(block, j, space.trial[j] + space.step[j]);
      space.step[j] = next - space.trial[j];
      space.trial[j] = next;
      space.noise[j] = next - block->x[j];  // The displacement from x.
    }
    if (goes_far(block, space.noise)) return Verdict::kLongStep;
    if (!evaluate(block, space.trial, space.trial_f)) return Verdict::kEvaluationFailed;
    note_values(space, space.trial_f);
    if (are_settled(block, space.trial_f, tolerance)) return Verdict::kRoot;
    const double excess = excess_over_rounding(block, space.trial_f);
    keep_best(space, excess);
    // The first steps go by J as the solver left it, which may be no slope of the residual, and
    // by the corrections that have not yet undone that.
    if (k >= kUntestedSteps && !(excess <= kSteadyShrink * last)) return Verdict::kNoShrink;
    last = excess;
    update_along(block, space, space.step, space.trial_f);
    if (!factorize(block, space) || !newton_step(block, space.trial_f, space.step)) {
      return Verdict::kNoShrink;
    }
  }
  return Verdict::kRoot;
}

// Whether each residual that is not settled at the best point of the Newton steps has taken both
// signs at the points beside x, as where a kink beside the root keeps the steps from converging
// steadily. A step or a kink above zero, or a least |f| above it, keeps its sign.
bool changes_sign_beside_best(const rte_block_solver_t* block, const RootCheckSpace& space,
                              double tolerance) {
  for (int i = 0; i < block->n; ++i) {
    if (is_settled(block, i, space.best_f[i], tolerance)) continue;
    if (nearest_to_zero(space, i, space.best_f[i]) != 0) return false;
  }
  return true;
}

// Whether each residual that is not settled at the best point of the Newton steps lies within its
// own noise there: the part of its change to points a small part of the Newton step to either side
// that is not linear in the move, which a smooth residual shows none of, nor one that is constant,
// as beside a step. Beside a kink it shows the kink, which the noise of a residual that lies
// within it does not exceed. And the residual is at the floor of its noise only where a point
// beside brings it nearer zero, or to the other side, as no kink or step above zero does.
bool is_at_noise_floor(rte_block_solver_t* block, RootCheckSpace& space, double tolerance) {
  if (!newton_step(block, space.best_f, space.step)) return false;
  std::ranges::fill(space.noise, 0.0);
  for (const double reach : kNoiseProbes) {
    // Minus half the second difference f(y + s) - 2 f(y) + f(y - s), into `jitter`.
    std::ranges::copy(space.best_f, space.jitter.begin());
    for (const double part : {reach, -reach}) {
      for (int j = 0; j < block->n; ++j) {
        space.trial[j] = within_bounds(block, j, space.best[j] + part * space.step[j]);
      }
      if (!evaluate(block, space.trial, space.trial_f)) return false;
      note_values(space, space.trial_f);
      for (int i = 0; i < block->n; ++i) space.jitter[i] -= space.trial_f[i] / 2;
    }
    for (int i = 0; i < block->n; ++i) {
      space.noise[i] = std::max(space.noise[i], std::abs(space.jitter[i]));
    }
  }
  for (int i = 0; i < block->n; ++i) {
    if (is_settled(block, i, space.best_f[i], tolerance)) continue;
    const double residual = std::abs(space.best_f[i]);
    const double nearest = nearest_to_zero(space, i, space.best_f[i]);
    if (!(kNoiseFloor * residual <= space.noise[i] && nearest <= kRootShrink * residual)) {
      return false;
    }
  }
  return true;
}

Verdict judge(rte_block_solver_t* block, RootCheckSpace& space, double tolerance,
              JacobianAtPoint jacobian_at_point) {
  if (jacobian_at_point != nullptr && jacobian_at_point(block) != 0) {
    return Verdict::kJacobianFailed;
  }
  if (block->n == 1 && changes_sign_beside(block, space)) return Verdict::kRoot;
  const std::optional<double> reciprocal_condition =
      scale_jacobian(block, space) ? factorize(block, space) : std::nullopt;
  if (!reciprocal_condition || !newton_step(block, space.f, space.step)) return Verdict::kSingular;
  if (goes_far(block, space.step)) return Verdict::kLongStep;
  // A residual at the rounding level of its terms is a root, unless the iterates have drifted far
  // off along a valley of |f| where the scaled J is all but singular, so that errors of that size
  // move the root that J locates anywhere. Terms that grew with the variables, as a volume with a
  // length, leave J as it was.
  space.rounding_units = kRoundingUnits;
  const bool rounding_locates_root =
      !has_drifted(block) || kRoundingUnits * kEpsilon <= kRoundingReach * *reciprocal_condition;
  if (are_settled(block, space.f, tolerance)) {
    return rounding_locates_root ? Verdict::kRoot : Verdict::kLostInRounding;
  }
  if (!rounding_locates_root) space.rounding_units = 0.0;
  const Verdict steps = follow_newton_steps(block, space, tolerance);
  if (steps != Verdict::kNoShrink) return steps;
  if (changes_sign_beside_best(block, space, tolerance)) return Verdict::kRoot;
  return is_at_noise_floor(block, space, tolerance) ? Verdict::kRoot : Verdict::kNoShrink;
}

void log_rejection(const rte_block_solver_t* block, std::span<const double> f, int i,
                   Verdict verdict) {
  const LogScope scope(block->log, rte_log_enter_fmt(block->log, logError, "RootNotConfirmed",
                                                     text_of(verdict), block->label, f[i], i));
  rte_log_reals(block->log, scope.node(), logError, "ivs", block->x.data(), block->n);
  rte_log_reals(block->log, scope.node(), logError, "residuals", f.data(), block->n);
}

}  // namespace

RootCheckSpace::RootCheckSpace(int n) : storage_(14 * n + 3 * n * n) {
  const auto size = static_cast<std::size_t>(n);
  std::span<double> rest = storage_;
  for (std::span<double>* part : {&f, &step, &trial, &trial_f, &best, &best_f, &noise, &jitter,
                                  &least_positive, &least_negative}) {
    *part = rest.first(size);
    rest = rest.subspan(size);
  }
  lapack_work = rest.first(4 * size);
  rest = rest.subspan(4 * size);
  scaled_J = rest.first(size * size);
  rest = rest.subspan(size * size);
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
  space.rounding_units = 0.0;  // Until J at the point tells whether rounding can hide a root.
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
  log_rejection(block, space.f, worst, verdict);
  return kRootNotConfirmed;
}

}  // namespace tarnwick

// The search for a sign change of the residual, and the verdict when there is none.
#include <algorithm>
#include <cmath>
#include <limits>

#include "rte/blocks/brent/steps.h"

namespace tarnwick {
namespace brent {
namespace {

// Lengths, as multiples of the variable's nominal.
constexpr double kReach = 1e30;
constexpr double kFirstStep = 1e-3;
constexpr double kFirstStepNearRoot = 1e-6;

constexpr double kNearRootResidual = 1000 * kEpsilon;
// A step counts as long when it is more than this many first steps.
constexpr double kLongStep = 10;

struct Direction {
  double sign;
  const char* step_reduced;
  const char* step_too_small;
  const char* step_increased;
};

constexpr Direction kDown{
    -1.0, "Reducing bracketing step in negative direction to <lstep: %g>",
    "Too small bracketing step - modifying <lower_bound: %g> on the iteration variable",
    "Increasing bracketing step in negative direction to <lstep: %g>"};
constexpr Direction kUp{
    1.0, "Reducing bracketing step in positive direction to <ustep: %g>",
    "Too small bracketing step - modifying <upper_bound: %g> on the iteration variable",
    "Increasing bracketing step in positive direction to <ustep: %g>"};

// One end of the interval. It moves outward by a step that doubles after each success and halves
// after each failed evaluation.
class End {
 public:
  // `bound` is the block's minimum or maximum, whichever lies in this direction.
  End(rte_block_solver_t* block, const Direction& direction, double& bound, Point start,
      double first_step)
      : block_(block),
        direction_(direction),
        bound_(bound),
        limit_(block->options->enforce_bounds_flag != 0 ? bound : direction.sign * kNotGiven),
        first_step_(first_step),
        step_(first_step),
        point_(start) {
    const double reach = direction.sign * kReach * block->nominal[0];
    if (is_beyond(limit_, reach)) limit_ = reach;
  }

  Point point() const { return point_; }
  bool can_move() const { return is_beyond(limit_, point_.y); }

  Trial try_to_move() {
    Point next{choose_candidate()};
    const auto trial =
        static_cast<Trial>(rte_brent_try_bracket(block_, point_.y, point_.f, next.y, &next.f));
    if (trial == kEvaluationFailed) {
      shorten_step();
    } else if (trial == kNoSignChange) {
      point_ = next;
      step_ *= 2;
      log("BrentBracketStepIncreased", direction_.step_increased, step_);
    }
    return trial;
  }

 private:
  bool is_beyond(double y, double mark) const { return direction_.sign < 0 ? y < mark : y > mark; }
  double one_step_on() const { return point_.y + direction_.sign * step_; }

  // The modeller's start value is likely to lie near a root, so a long step stops there rather than
  // leap over it.
  double choose_candidate() {
    double candidate = one_step_on();
    if (is_beyond(candidate, limit_)) {
      candidate = limit_;
      step_ = std::abs(limit_ - point_.y);
    }
    const double original = *block_->record<rte_brent_solver_t>().originalStart;
    if (is_beyond(original, point_.y) && !is_beyond(original, candidate) &&
        step_ > kLongStep * first_step_) {
      step_ = first_step_;
      return original;
    }
    return candidate;
  }

  // Where even the shortest step fails, the residual's domain ends. The block's bound moves there
  // and stays, so that later solves need not find the edge again.
  void shorten_step() {
    step_ /= 2;
    log("BrentBracketStepReduced", direction_.step_reduced, step_);
    if (step_ <= kEpsilon * block_->nominal[0] || one_step_on() == point_.y) {
      log("BrentBracketStepTooSmall", direction_.step_too_small, point_.y);
      limit_ = bound_ = point_.y;
    }
  }

  void log(const char* type, const char* format, double value) const {
    rte_log_node(block_->log, kLogLevelSteps, type, format, value);
  }

  rte_block_solver_t* block_;
  const Direction& direction_;
  double& bound_;
  double limit_;
  double first_step_;
  double step_;
  Point point_;
};

// Never 0, which no doubling would lengthen.
double first_step(double nominal, double f, double newton_step) {
  double step = newton_step;
  if (step > kFirstStep * nominal) {
    step = nominal * (std::abs(f) < kNearRootResidual ? kFirstStepNearRoot : kFirstStep);
  }
  return std::max(step, std::numeric_limits<double>::min());
}

// The end toward which the residual falls in magnitude, or else the one that is free; null if
// neither is.
End* end_to_move(End& lower, End& upper, double f_start) {
  const bool rising = upper.point().f > lower.point().f;
  const bool root_seems_lower = rising == (f_start > 0);
  if (lower.can_move() && (root_seems_lower || !upper.can_move())) return &lower;
  return upper.can_move() ? &upper : nullptr;
}

}  // namespace

Trial find_bracket(rte_block_solver_t* block, Point start, double newton_step, Point& best) {
  const double step = first_step(block->nominal[0], start.f, newton_step);
  End lower(block, kDown, block->min[0], start, step);
  End upper(block, kUp, block->max[0], start, step);
  while (End* end = end_to_move(lower, upper, start.f)) {
    const Trial trial = end->try_to_move();
    if (trial == kBracketFound || trial == kExactRoot) return trial;
    keep_if_better(best, end->point());
  }
  return kNoSignChange;
}

}  // namespace brent

int rte_brent_try_bracket(rte_block_solver_t* block, double x_cur, double f_cur, double x_bracket,
                          double* f_bracket) {
  using namespace brent;
  if (brentf(x_bracket, f_bracket, block) != 0) {
    rte_log_node(block->log, kLogLevelSteps, "BrentTryBracket",
                 "Unable to evaluate residual at <iv: %g>", x_bracket);
    return kEvaluationFailed;
  }
  const Point reached{x_bracket, *f_bracket};
  rte_log_node(block->log, kLogLevelSteps, "BrentTryBracket",
               "Trying to bracket the root with <iv: %g, f: %g>", reached.y, reached.f);

  if (is_zero(reached.f)) {
    block->x[0] = reached.y;
    rte_log_node(block->log, kLogLevelSteps, "BrentBracketExact",
                 "Got zero residual while bracketing");
    return kExactRoot;
  }
  if (have_same_sign(reached.f, f_cur)) return kNoSignChange;

  const Point current{x_cur, f_cur};
  const Point& positive = reached.f > 0 ? reached : current;
  const Point& negative = reached.f > 0 ? current : reached;
  auto& solver = block->record<rte_brent_solver_t>();
  solver.y_pos_min = positive.y;
  solver.f_pos_min = positive.f;
  solver.y_neg_max = negative.y;
  solver.f_neg_max = negative.f;
  return kBracketFound;
}

int rte_brent_test_best_guess(rte_block_solver_t* block, double xBest, double fBest) {
  // An infinite slope would scale any residual into the tolerance, so it counts as unknown.
  double slope = 0.0;
  if (brentdf(xBest, fBest, &slope, block) != 0) slope = 0.0;
  block->J(0, 0) = slope;
  rte_update_f_scale(block);

  double scaled = 0.0;
  rte_scaled_vector_norm(&fBest, block->f_scale.data(), 1, kMaxNorm, &scaled);
  const double tolerance = block->options->res_tol;
  const bool logged = log_level(block->log) >= brent::kLogLevelSolve;
  if (scaled <= tolerance) {
    if (logged) {
      rte_log_node(block->log, logInfo, "BrentSmallestResidualSuccess",
                   "The smallest scaled residual computed, <res_scaled: %f>, is small enough in "
                   "<block: %s>",
                   scaled, block->label);
    }
    return RTE_BRENT_SUCCESS;
  }
  if (logged) {
    rte_log_node(block->log, logInfo, "BrentSmallestResidualFailure",
                 "The smallest scaled residual computed is not good enough in <block: %s>. "
                 "Scaled residual <res_scaled: %f>, <iv_lower_bound: %f>, <tolerance: %f> ",
                 block->label, scaled, xBest, tolerance);
  }
  return RTE_BRENT_FAILED;
}

}  // namespace tarnwick

// The Newton steps that bring the start of the search for a bracket close to the root.
#include <algorithm>
#include <cmath>

#include "rte/blocks/brent/steps.h"

namespace tarnwick {
namespace {

using brent::Point;

// The loop computes at most ten steps but takes at most nine: with nine taken it computes the
// tenth and stops before the residual there is evaluated.
constexpr int kMaxNewtonSteps = 10;
// The steps have paid when they leave less than this part of the residual.
constexpr double kRequiredReduction = 0.01;

// A short Newton iteration that gives up at the first sign of trouble.
class NewtonStart {
 public:
  // The log node opened here stays open as long as the object lives, so the notes of the iteration
  // land inside it.
  NewtonStart(rte_block_solver_t* block, Point start)
      : block_(block),
        scope_(block->log, brent::kLogLevelSolve, "BrentNewton",
               "Starting Newton to find a good initial for Brent in <block:%s> <initial_f:%f>",
               block->label, start.f),
        point_(start) {}

  // Returns false when an evaluation fails.
  bool run() {
    // Convergence is tested before the first step as well, so a start that is already a root costs
    // no evaluation and leaves `step_` at kNoStep.
    for (int taken = 0; !has_converged(); ++taken) {
      double df = 0.0;
      if (brentdf(point_.y, point_.f, &df, block_) != 0) {
        return fail(
            "Residual derivative function evaluation failed during Newton for block <block: %s>");
      }
      // Dividing by so small a slope would throw the next point far away. Stopping here is no
      // failure: `run` still returns true, and the caller judges the point reached so far.
      if (std::abs(df) < kEpsilon) {
        note("The residual derivative is too small <df: %f>. Stopping Newton.", df);
        break;
      }

      const double previous_step = step_;
      step_ = point_.f / df;
      note(
          "Iteration variable <ivs: %f>, Function value <f: %f>, Derivative value <df: %f>, "
          "Delta <delta:%f>",
          point_.y, point_.f, df, step_);
      Point next{within_bounds(point_.y - step_)};
      // A step may grow, but not to more than twice the one before: after 0.3, a step of 0.5 is
      // taken and one of 0.7 ends the iteration. The first two steps are exempt.
      if (taken > 1 && std::abs(step_) > 2 * std::abs(previous_step)) {
        note("Not making progress with Newton. Stopping Newton.");
        break;
      }
      if (taken + 1 == kMaxNewtonSteps) break;

      if (brentf(next.y, &next.f, block_) != 0) {
        return fail("Residual function evaluation failed during Newton for block <block: %s>");
      }
      // The point moves only after its residual is known, so `point_` always pairs a y with its
      // own f, even when an evaluation fails.
      point_ = next;
    }
    return true;
  }

  Point point() const { return point_; }
  // Of the last step computed, whether or not it was taken.
  double step_length() const { return std::abs(step_); }

 private:
  bool has_converged() const {
    if (brent::is_zero(point_.f)) {
      note("The residual meets the tolerance requirement <res: %f>. Stopping Newton.", point_.f);
      return true;
    }
    // `step_` is the full Newton step, before any clamping to the bounds. Its initial value,
    // kNoStep, is meant to keep this test from passing before a step has been computed.
    if (std::abs(step_) < kEpsilon * block_->nominal[0]) {
      note("The step is too small <delta: %f>. Stopping Newton.", step_);
      return true;
    }
    return false;
  }

  double within_bounds(double y) const {
    if (block_->options->enforce_bounds_flag == 0) return y;
    if (y < block_->min[0]) {
      note("Clamping iteration variable <ivs: %f> to minimum, <min: %f>", y, block_->min[0]);
      return block_->min[0];
    }
    if (y > block_->max[0]) {
      note("Clamping iteration variable <ivs: %f> to maximum, <max: %f>", y, block_->max[0]);
      return block_->max[0];
    }
    return y;
  }

  template <class... Values>
  void note(const char* format, const Values&... values) const {
    if (scope_) rte_log_fmt(block_->log, scope_.node(), logInfo, format, values...);
  }

  bool fail(const char* format) const {
    rte_log_node(block_->log, logError, "Error", format, block_->label);
    return false;
  }

  rte_block_solver_t* block_;
  LogScope scope_;
  Point point_;
  double step_ = brent::kNoStep;
};

}  // namespace

int rte_brent_newton(rte_block_solver_t* block, double* x0, double* f0, double* d) {
  NewtonStart newton(block, {*x0, *f0});
  if (!newton.run() || newton.step_length() == 0) return -1;

  const Point reached = newton.point();
  // With an initial residual of 5, the point reached must have one below 0.05; for a tiny initial
  // residual kEpsilon is the limit instead. The outputs are written only after this test, which is
  // what leaves the caller's values alone on -1.
  if (std::abs(reached.f) >= std::max(kRequiredReduction * std::abs(*f0), kEpsilon)) return -1;
  *x0 = reached.y;
  *f0 = reached.f;
  *d = newton.step_length();
  return 0;
}

}  // namespace tarnwick

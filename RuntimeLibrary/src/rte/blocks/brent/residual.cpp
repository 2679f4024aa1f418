// The residual of a block of one equation, its derivative, and the Newton steps that use both.
#include <algorithm>
#include <cmath>

#include "rte/blocks/block_diagnostics.h"
#include "rte/blocks/brent/steps.h"

namespace tarnwick {
namespace {

using brent::Point;

// The nominal under which no finite residual is too large: only its sign matters.
constexpr double kUnlimitedResidual = 1.7976931348623157e278;
constexpr double kRelativeIncrement = 1e-8;

constexpr int kMaxNewtonSteps = 10;
constexpr double kRequiredReduction = 0.01;

constexpr char kResidualFailed[] =
    "<errorCode: %d> returned when calling residual function in <block: %s>";

template <class... Values>
void warn_at(const rte_block_solver_t* block, double y, const char* type, const char* format,
             const Values&... values) {
  const LogScope scope(block->log,
                       rte_log_enter_fmt(block->log, logWarning, type, format, values...));
  rte_log_reals(block->log, scope.node(), logWarning, "ivs", &y, 1);
}

int directional_derivative(rte_block_solver_t* block, Point at, double& df) {
  block->dx[0] = 1.0;
  const int code = block->dF(block->problem_data, &at.y, block->dx.data(), &at.f,
                             block->dres.data(), RTE_BLOCK_MODE_RESIDUAL);
  block->dx[0] = 0.0;
  df = block->dres[0];
  if (code != 0) {
    warn_at(block, at.y, "Warning",
            "<errorCode: %d> returned when calling directional derivative function in <block: %s>",
            code, block->label);
  }
  return code;
}

// Steps away from zero, unless that crosses an enforced bound.
int difference_quotient(rte_block_solver_t* block, Point at, double& df) {
  const bool bounded = block->options->enforce_bounds_flag != 0;
  const auto out_of_bounds = [&](double y) { return y > block->max[0] || y < block->min[0]; };

  double increment = std::max(std::abs(at.y), block->nominal[0]) * kRelativeIncrement;
  if (at.y < 0) increment = -increment;
  if (bounded && out_of_bounds(at.y + increment)) increment = -increment;

  double f = 0.0;
  int code = brentf(at.y + increment, &f, block);
  const double other_side = at.y - increment;
  if (code != 0 && bounded && !out_of_bounds(other_side)) {
    increment = -increment;
    code = brentf(other_side, &f, block);
  }
  if (code != 0) {
    warn_at(block, other_side, "Warning", kResidualFailed, code, block->label);
    return code;
  }
  df = (f - at.f) / increment;
  return 0;
}

// A short Newton iteration that gives up at the first sign of trouble.
class NewtonStart {
 public:
  NewtonStart(rte_block_solver_t* block, Point start)
      : block_(block),
        scope_(block->log, brent::kLogLevelSolve, "BrentNewton",
               "Starting Newton to find a good initial for Brent in <block:%s> <initial_f:%f>",
               block->label, start.f),
        point_(start) {}

  // Returns false when an evaluation fails.
  bool run() {
    for (int taken = 0; !has_converged(); ++taken) {
      double df = 0.0;
      if (brentdf(point_.y, point_.f, &df, block_) != 0) {
        return fail(
            "Residual derivative function evaluation failed during Newton for block <block: %s>");
      }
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
      if (taken > 1 && std::abs(step_) > 2 * std::abs(previous_step)) {
        note("Not making progress with Newton. Stopping Newton.");
        break;
      }
      if (taken + 1 == kMaxNewtonSteps) break;

      if (brentf(next.y, &next.f, block_) != 0) {
        return fail("Residual function evaluation failed during Newton for block <block: %s>");
      }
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

int brentf(rte_real_t y, rte_real_t* f, void* problem_data) {
  auto* block = static_cast<rte_block_solver_t*>(problem_data);
  ++block->nb_fevals;
  if (rte_check_and_log_illegal_iv_input(block, &y, 1) != 0) return -1;
  if (const int code = block->call_F(&y, f, RTE_BLOCK_MODE_RESIDUAL); code != 0) {
    warn_at(block, y, "Warning", kResidualFailed, code, block->label);
    return code;
  }
  return rte_check_and_log_illegal_residual_output(block, f, &y, &kUnlimitedResidual, 1);
}

int brentdf(rte_real_t y, rte_real_t f, rte_real_t* df, void* problem_data) {
  auto* block = static_cast<rte_block_solver_t*>(problem_data);
  if (rte_check_and_log_illegal_iv_input(block, &y, 1) != 0) return -1;
  const int code = block->dF != nullptr ? directional_derivative(block, {y, f}, *df)
                                        : difference_quotient(block, {y, f}, *df);
  if (code != 0) return code;
  if (std::isfinite(*df)) return 0;
  warn_at(block, y, "NaNOutput", "Not a number in derivative from <block: %s>", block->label);
  return 1;
}

int rte_brent_newton(rte_block_solver_t* block, double* x0, double* f0, double* d) {
  NewtonStart newton(block, {*x0, *f0});
  if (!newton.run() || newton.step_length() == 0) return -1;

  const Point reached = newton.point();
  if (std::abs(reached.f) >= std::max(kRequiredReduction * std::abs(*f0), kEpsilon)) return -1;
  *x0 = reached.y;
  *f0 = reached.f;
  *d = newton.step_length();
  return 0;
}

}  // namespace tarnwick

// The residual of a block of one equation, and its derivative.
#include <algorithm>
#include <cmath>

#include "rte/blocks/block_diagnostics.h"
#include "rte/blocks/brent/steps.h"

namespace tarnwick {
namespace {

using brent::Point;

// The nominal under which no finite residual is too large: only its sign matters.
constexpr double kUnlimitedResidual = 1.7976931348623157e278;
// Near the square root of the double precision, the usual compromise for a one-sided difference: a
// larger step adds truncation error, a smaller one rounding error.
constexpr double kRelativeIncrement = 1e-8;

constexpr char kResidualFailed[] =
    "<errorCode: %d> returned when calling residual function in <block: %s>";

template <class... Values>
void warn_at(const rte_block_solver_t* block, double y, const char* type, const char* format,
             const Values&... values) {
  const LogScope scope(block->log,
                       rte_log_enter_fmt(block->log, logWarning, type, format, values...));
  rte_log_reals(block->log, scope.node(), logWarning, "ivs", &y, 1);
}

// With one variable, the derivative in direction 1 is df/dy itself. The seed goes back to zero
// before the code is looked at, so a failed call does not leave it set.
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

  // The nominal keeps the increment from vanishing near zero: y = 0 with nominal 10 gives 1e-7,
  // and y = -200 gives -2e-6 once the sign is turned.
  double increment = std::max(std::abs(at.y), block->nominal[0]) * kRelativeIncrement;
  if (at.y < 0) increment = -increment;
  // At y = 5 with an enforced maximum of 5, the increment 5e-8 would cross the bound, so the
  // residual is taken at 5 - 5e-8 instead.
  if (bounded && out_of_bounds(at.y + increment)) increment = -increment;

  double f = 0.0;
  int code = brentf(at.y + increment, &f, block);
  const double other_side = at.y - increment;
  // The second attempt, on the other side of y, is made only under enforced bounds and only if
  // that side lies within them.
  if (code != 0 && bounded && !out_of_bounds(other_side)) {
    increment = -increment;
    code = brentf(other_side, &f, block);
  }
  if (code != 0) {
    warn_at(block, other_side, "Warning", kResidualFailed, code, block->label);
    return code;
  }
  // The increment keeps its sign, so the quotient is right whichever side was evaluated.
  df = (f - at.f) / increment;
  return 0;
}

}  // namespace

// Has the signature of rte_brent_func_t, so that the search can call it through a pointer. The
// evaluation is counted before the input is checked, so a refused y counts too.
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
  // Without a derivative function this costs one or two more residual evaluations, which go
  // through brentf and are counted there.
  const int code = block->dF != nullptr ? directional_derivative(block, {y, f}, *df)
                                        : difference_quotient(block, {y, f}, *df);
  if (code != 0) return code;
  // Catches infinities as well as NaN, such as a difference quotient that overflows.
  if (std::isfinite(*df)) return 0;
  warn_at(block, y, "NaNOutput", "Not a number in derivative from <block: %s>", block->label);
  return 1;
}

}  // namespace tarnwick

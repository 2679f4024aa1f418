// How model functions report what goes wrong: domain warnings and assertions.
#pragma once

#include "rte/instance/checked_math.h"
#include "rte/instance/reports.h"

namespace tarnwick {

// The checked operations of one function. Each gives the IEEE result, and outside its domain logs a
// warning with the function's Modelica path and `text`, the Modelica source of the operation.
struct CheckedMath {
  const char* path;

  // Divisions are so frequent that the harmless ones avoid the call.
  double divide(double x, double y, const char* text) const {
    if (y != 0) [[likely]] {
      return x / y;
    }
    return rte_divide_function(path, x, y, text);
  }
  double pow(double x, double y, const char* text) const {
    return rte_pow_function(path, x, y, text);
  }
  double sqrt(double x, const char* text) const { return rte_sqrt_function(path, x, text); }
  double exp(double x, const char* text) const { return rte_exp_function(path, x, text); }
  double log(double x, const char* text) const { return rte_log_function(path, x, text); }
};

// Reports a failed assertion, with a message printed in the C locale. RTE_ASSERT_ERROR unwinds to
// the innermost try point, and RETURNS when there is none.
[[gnu::cold, gnu::format(printf, 2, 3)]] void fail_assertion(int level, const char* format, ...);

constexpr double square(double x) { return x * x; }

// Unlike std::clamp, this turns NaN into the lower bound.
constexpr double clamped(double x, double lower, double upper) {
  return rte_min(rte_max(x, lower), upper);
}

}  // namespace tarnwick

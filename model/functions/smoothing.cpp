/*
 * Bends a value gradually toward a limit instead of clipping it. smooth_positive holds the curve
 * for a lower limit of 0, which above_bound shifts to another lower bound and below_bound mirrors
 * for an upper one. smooth_bounds chooses between these two by comparing bound and transition, and
 * max_approximation reaches the curve through it. smooth_below has an exponential curve of its
 * own.
 */
#include "model/functions/smoothing.h"

#include <algorithm>
#include <array>

#include "model/functions/checks.h"

namespace tarnwick {
namespace {

// From this exponent on the logistic curve counts as 0, so that the exponential cannot overflow.
constexpr double kVanishingExponent = 75.0;

double above_bound(double x, double bound, double transition) {
  return smooth_positive(x - bound, transition - bound) + bound;
}

double below_bound(double x, double bound, double transition) {
  return bound - smooth_positive(bound - x, bound - transition);
}

}  // namespace

double smooth_below(double x, double start, double limit) {
  static constexpr CheckedMath kMath{"Corvane.Math.Smoothing.below"};
  // At x equal to start the formula below has decay 1 and yields start, so the branches meet.
  if (start > x) return x;
  const double rate = kMath.divide(1, limit - start, "1 / (Ulim - Llim)");
  const double decay = kMath.exp(rate * (start - x), "exp(1 / (Ulim - Llim) * (Llim - x))");
  return limit - decay * (limit - start);
}

double smooth_positive(double x, double width) {
  static constexpr CheckedMath kMath{"Corvane.Math.Smoothing.smoothBounds.SmoothLowerBound"};
  // A lambda, so that nothing is divided once x has reached width, even if width is 0.
  const auto exponent = [&] { return -2 * (kMath.divide(x, width, "x / del") - 1); };
  if (x >= width) return x;
  if (exponent() >= kVanishingExponent) return 0.0;
  // At x = width this is 2 * width / 2, which meets the identity; at x = 0 it is about 0.24 *
  // width.
  return kMath.divide(2 * width, 1 + kMath.exp(exponent(), "exp(-2 * (x / del - 1))"),
                      "2 * del / (1 + exp(-2 * (x / del - 1)))");
}

double smooth_bounds(std::span<const double> bounds, std::span<const double> transitions,
                     double x) {
  if (bounds.size() != transitions.size()) {
    fail_assertion(RTE_ASSERT_ERROR, "Bound and transition point vectors must be of the same size");
    return 0.0;
  }
  if (bounds.size() == 2) {
    // Each pair is sorted by itself, so its two values may come in either order.
    const auto [lower, upper] = std::minmax(bounds[0], bounds[1]);
    const auto [lower_transition, upper_transition] = std::minmax(transitions[0], transitions[1]);
    return below_bound(above_bound(x, lower, lower_transition), upper, upper_transition);
  }
  if (bounds.size() == 1) {
    return bounds[0] > transitions[0] ? below_bound(x, bounds[0], transitions[0])
                                      : above_bound(x, bounds[0], transitions[0]);
  }
  fail_assertion(RTE_ASSERT_ERROR, "Bounds vector must be of size 1 or 2 only");
  return 0.0;
}

double max_approximation(double x, double limit, double width, bool smooth) {
  if (!smooth) return rte_max(x, limit);
  return smooth_bounds(std::array{limit}, std::array{limit + width}, x);
}

}  // namespace tarnwick

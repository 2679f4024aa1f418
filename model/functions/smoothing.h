// Limits with a continuous slope, for quantities that a solver differentiates.
#pragma once

#include <span>

namespace tarnwick {

// Follows x up to `start`, and from there approaches `limit` exponentially.
double smooth_below(double x, double start, double limit);

// Follows x down to `width`, and from there approaches 0.
double smooth_positive(double x, double width);

// Keeps x within one or two bounds, leaving the identity at each bound's transition point. A single
// bound is an upper one when its transition lies below it. Other sizes fail an assertion.
double smooth_bounds(std::span<const double> bounds, std::span<const double> transitions, double x);

// max(x, limit); when `smooth`, with the corner rounded off from limit + width downwards.
double max_approximation(double x, double limit, double width, bool smooth);

}  // namespace tarnwick

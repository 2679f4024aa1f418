// Finds the first zero crossing of the event indicators inside an accepted step.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace tarnwick {

// The indicators at (t, y), and the state at a time inside the step. A negative result is a
// failure.
using FP_event_func = int (*)(int n_y, int n_g, double t, const double* y, double* g, void* ext);
using FP_interpolation = int (*)(int n_y, double t, double* y, void* ext);

// The first indicator that crosses zero from `from` to `to`, by the rule below, or empty.
std::optional<std::size_t> first_crossing(std::span<const double> from, std::span<const double> to);

inline constexpr int kNoEventLocated = 0;
inline constexpr int kEventLocated = 1;

// Returns one of the two, or the failure of a callback. An indicator crosses zero when it becomes
// positive or ceases to be; 0 and NaN are not positive.
//
// On entry `g_low` belongs to `t_low` and `y_high` to `*t_high`. On return `y_high` and `g_high`
// belong to `*t_high`, which an event has moved to the crossing, or past it by at most `TOL_inp`
// times the magnitude of the times. `g_low` and `g_mid` are overwritten.
extern "C" int rte_event_locator(int n_y, int n_g, double TOL_inp, double t_low, double* t_high,
                                 double* y_high, double* g_low, double* g_mid, double* g_high,
                                 FP_event_func f_event, void* f_event_EXT,
                                 FP_interpolation f_interp, void* f_interp_EXT);

}  // namespace tarnwick

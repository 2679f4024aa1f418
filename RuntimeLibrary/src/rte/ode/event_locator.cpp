// The Illinois variant of the secant method, applied to whichever indicator seems to cross first.
#include "rte/ode/event_locator.h"

#include <algorithm>
#include <cmath>

namespace tarnwick {
namespace {

// A trial point too near an end moves inward by at least one such part of the bracket.
constexpr double kInwardParts = 10.0;

bool crosses(double from, double to) { return (from > 0.0) != (to > 0.0); }

bool any_crosses(std::span<const double> from, std::span<const double> to) {
  return first_crossing(from, to).has_value();
}

// An interval over which some indicator crosses zero.
class Bracket {
 public:
  Bracket(double t_low, double& t_high, std::span<double> g_low, std::span<double> g_high,
          double tolerance)
      : t_low_(t_low), t_high_(t_high), g_low_(g_low), g_high_(g_high), tolerance_(tolerance) {}

  bool is_wide() const { return std::abs(t_high_ - t_low_) > tolerance_; }

  // Stays half the tolerance away from the ends, so that every pass gains something.
  double trial_time() const {
    const double width = t_high_ - t_low_;
    const double inward = width / std::min(2.0 * std::abs(width) / tolerance_, kInwardParts);
    double t = secant_time().value_or((t_low_ + t_high_) * 0.5);
    if (std::abs(t - t_low_) < 0.5 * tolerance_) t = t_low_ + inward;
    if (std::abs(t - t_high_) < 0.5 * tolerance_) t = t_high_ - inward;
    return t;
  }

  // Keeps the earlier part if it holds a crossing. An end that stays again and again loses weight,
  // which keeps the convergence superlinear.
  void cut_at(double t, std::span<const double> g) {
    const End moved = any_crosses(g_low_, g) ? End::kHigh : End::kLow;
    (moved == End::kHigh ? t_high_ : t_low_) = t;
    std::ranges::copy(g, (moved == End::kHigh ? g_high_ : g_low_).begin());
    if (moved == last_moved_) {
      alpha_ *= moved == End::kLow ? 2.0 : 0.5;
    } else {
      alpha_ = 1.0;
    }
    last_moved_ = moved;
  }

 private:
  enum class End { kNone, kLow, kHigh };

  // The crossing indicator whose chord meets zero first. A chord that is NaN does not count.
  std::optional<std::size_t> earliest_crossing() const {
    std::optional<std::size_t> earliest;
    double largest = 0.0;
    for (std::size_t i = 0; i < g_low_.size(); ++i) {
      if (!crosses(g_low_[i], g_high_[i])) continue;
      const double part_after_zero = std::abs(g_high_[i] / (g_low_[i] - g_high_[i]));
      if (part_after_zero >= largest) {
        largest = part_after_zero;
        earliest = i;
      }
    }
    return earliest;
  }

  // Empty when the indicator is 0 at an end, or its values give no finite time.
  std::optional<double> secant_time() const {
    const std::optional<std::size_t> i = earliest_crossing();
    if (!i) return std::nullopt;
    const double low = g_low_[*i], high = g_high_[*i];
    if (low == 0.0 || high == 0.0) return std::nullopt;
    const double t = t_high_ - (t_high_ - t_low_) * high / (high - alpha_ * low);
    return std::isfinite(t) ? std::optional(t) : std::nullopt;
  }

  double t_low_;
  double& t_high_;
  const std::span<double> g_low_, g_high_;
  const double tolerance_;
  double alpha_ = 1.0;  // The weight of the low end against the high end.
  End last_moved_ = End::kNone;
};

}  // namespace

std::optional<std::size_t> first_crossing(std::span<const double> from,
                                          std::span<const double> to) {
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (crosses(from[i], to[i])) return i;
  }
  return std::nullopt;
}

int rte_event_locator(int n_y, int n_g, double TOL_inp, double t_low, double* t_high,
                      double* y_high, double* g_low, double* g_mid, double* g_high,
                      FP_event_func f_event, void* f_event_EXT, FP_interpolation f_interp,
                      void* f_interp_EXT) {
  const auto indicators = [n_g](double* g) { return std::span(g, std::max(n_g, 0)); };
  int flag = f_event(n_y, n_g, *t_high, y_high, g_high, f_event_EXT);
  if (flag < 0) return flag;
  if (!any_crosses(indicators(g_low), indicators(g_high))) return kNoEventLocated;

  const double tolerance = TOL_inp * std::max(std::abs(t_low), std::abs(*t_high));
  Bracket bracket(t_low, *t_high, indicators(g_low), indicators(g_high), tolerance);
  while (bracket.is_wide()) {
    const double t_mid = bracket.trial_time();
    flag = f_interp(n_y, t_mid, y_high, f_interp_EXT);
    if (flag >= 0) flag = f_event(n_y, n_g, t_mid, y_high, g_mid, f_event_EXT);
    if (flag < 0) return flag;
    bracket.cut_at(t_mid, indicators(g_mid));
  }
  flag = f_interp(n_y, *t_high, y_high, f_interp_EXT);
  return flag < 0 ? flag : kEventLocated;
}

}  // namespace tarnwick

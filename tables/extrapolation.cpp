#include "tables/extrapolation.h"

#include <cmath>

#include "tables/report.h"

namespace tarnwick::corvane {
namespace {

// Farther away than this, a remainder replaces shifting period by period.
constexpr int kMaxSingleShifts = 16;

}  // namespace

bool check_extrapolation(Extrapolation code, int position, const char* argument, const char* kind) {
  if (code >= Extrapolation::HoldLastPoint && code <= Extrapolation::NoExtrapolation) return true;
  abortMsg(
      "Argument %d (%s=%d) of function \"%s\"\n"
      "  has to be (0: hold, 1: last 2 points, 2: periodic, or 3: no extrapolation)\n",
      position, argument, static_cast<int>(code), kind);
  return false;
}

void pair_periodic_sides(AxisExtrapolation& axis, const char* table_name, const char* lower,
                         const char* upper) {
  const bool lower_is_periodic = axis.extrapLwr == Extrapolation::Periodic;
  if (lower_is_periodic == (axis.extrapUpr == Extrapolation::Periodic)) return;
  warningMsg(
      "Table \"%s\" has %s extrapolation as periodic.\n"
      "  Setting %s extrapolation as periodic to avoid undefined behavior.\n",
      table_name, lower_is_periodic ? lower : upper, lower_is_periodic ? upper : lower);
  axis = {Extrapolation::Periodic, Extrapolation::Periodic};
}

void report_extrapolation_error(double u, const Grid& grid) {
  const int scope = checkScope(u, grid);
  abortMsg(
      "Extrapolation error: The value u (=%lf) must be %s or equal\n"
      "  than the %s abscissa value %s (=%lf) defined in the table.\n",
      u, scope < 0 ? "greater" : "less", scope < 0 ? "minimum" : "maximum",
      scope < 0 ? "u_min" : "u_max", end_on_side(grid, scope));
}

std::optional<double> shift_into_period(double u, const Grid& grid) {
  const double period = grid.max() - grid.min();
  if (!std::isfinite(period) || period <= 0) return std::nullopt;

  const bool below = u < grid.min();
  double shifted = u;
  for (int shift = 0; shift < kMaxSingleShifts; ++shift) {
    shifted += below ? period : -period;
    if (below ? shifted >= grid.min() : shifted <= grid.max()) return shifted;
  }

  // The remainders are exact, whereas u - min would lose the grid's offset for a large u.
  double phase = std::fmod(std::fmod(u, period) - std::fmod(grid.min(), period), period);
  if (phase < 0) phase += period;
  // A whole number of periods ends on the side it came from, as the single shifts do.
  return phase == 0 && !below ? grid.max() : grid.min() + phase;
}

}  // namespace tarnwick::corvane

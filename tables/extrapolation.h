// What the table kinds share in treating an input beyond its grid.
#pragma once

#include <optional>

#include "tables/grid.h"

namespace tarnwick::corvane {

// The codes come from callers and may hold any other number.
enum class Extrapolation { HoldLastPoint, LastTwoPoints, Periodic, NoExtrapolation };

// The codes below and above one grid.
struct AxisExtrapolation {
  // The code on the side that a nonzero checkScope names.
  Extrapolation on_side(int scope) const { return scope < 0 ? extrapLwr : extrapUpr; }

  Extrapolation extrapLwr = Extrapolation::HoldLastPoint;
  Extrapolation extrapUpr = Extrapolation::HoldLastPoint;
};

inline double end_on_side(const Grid& grid, int scope) {
  return scope < 0 ? grid.min() : grid.max();
}

// Reports an unknown code, which is the named argument of a kind's constructor, as a fatal error.
bool check_extrapolation(Extrapolation code, int position, const char* argument, const char* kind);

// An axis that is periodic on one side becomes so on both, with a message that names the sides.
void pair_periodic_sides(AxisExtrapolation& axis, const char* table_name, const char* lower,
                         const char* upper);

// The fatal error for `u` beyond a side that allows no extrapolation.
void report_extrapolation_error(double u, const Grid& grid);

// Moves `u` from outside the grid into it by whole periods. Gives NaN for an infinite `u`, and
// nothing when the grid has no usable period.
std::optional<double> shift_into_period(double u, const Grid& grid);

}  // namespace tarnwick::corvane

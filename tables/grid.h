// A row or column of a table, and the searches that locate a value in it.
#pragma once

#include <algorithm>
#include <cstddef>

namespace tarnwick::corvane {

// Unlike std::clamp this allows an empty range, where the lower bound wins.
constexpr int clamp_index(int index, int lowest, int highest) {
  return std::max(std::min(index, highest), lowest);
}

// Evenly spaced elements of a matrix, numbered from 1.
template <class Real>
struct Line {
  const Real& operator()(int i) const { return start[(i - 1) * stride]; }

  const Real* start;
  std::ptrdiff_t stride;
};

// The elements `first` to `last` of a line, which increase.
struct Grid : Line<double> {
  double min() const { return (*this)(first); }
  double max() const { return (*this)(last); }

  int first;
  int last;
};

// Where the previous evaluation was on one axis. It only makes the next one faster.
struct AxisCache {
  void move_to(int new_index) {
    changed = changed || new_index != index;
    index = new_index;
  }

  int index = 1;
  int step = 0;         // The distance between the last two indices found.
  bool changed = true;  // The table's current coefficients belong to another place.
};

// -1 below the grid and 1 above it; 0 inside, at its ends and for NaN.
inline int checkScope(double u, const Grid& grid) {
  if (u < grid.min()) return -1;
  return u > grid.max() ? 1 : 0;
}

// The first k in lo..hi with line(k) >= u, or hi.
int binarySearch(double u, const Line<double>& line, int lo, int hi);
// The last k in lo..hi - 1 with line(k) <= u, or lo.
int binarySearch2(double u, const Line<double>& line, int lo, int hi);

// The first k with grid(k) >= u, or the last index. Probes one and two steps away from the cached
// index before it bisects, and updates the step.
int hunt_upper_end(double u, const Grid& grid, AxisCache& cache);
// The last k with grid(k) <= u, or the first index. Tries the interval at `start` first.
int find_lower_end(double u, const Grid& grid, int start);

}  // namespace tarnwick::corvane

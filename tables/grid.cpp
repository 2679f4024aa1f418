/*
 * Finds the place of a value in an increasing grid by bisection, narrowed first by where an
 * earlier search ended. The upper-end search probes outward from the cached index in strides of
 * the cached step, whereas the lower-end search checks one interval and then bisects the side that
 * remains.
 */
#include "tables/grid.h"

#include <cstdlib>

namespace tarnwick::corvane {
namespace {

int hunt(double u, const Grid& grid, int from, int step) {
  if (u == grid(from)) return from;
  if (u > grid(from)) {
    const int near = std::min(from + step, grid.last);
    const int far = std::min(near + step, grid.last);
    if (u <= grid(near)) return binarySearch(u, grid, from, near);
    if (u <= grid(far)) return binarySearch(u, grid, near, far);
    return binarySearch(u, grid, far, grid.last);
  }
  if (u < grid(from)) {
    const int near = std::max(from - step, grid.first);
    const int far = std::max(near - step, grid.first);
    if (u >= grid(near)) return binarySearch(u, grid, near, from);
    if (u >= grid(far)) return binarySearch(u, grid, far, near);
    return binarySearch(u, grid, grid.first, far);
  }
  // A NaN gets here, as it fails every comparison above, and the bisection returns its first
  // middle index.
  return binarySearch(u, grid, grid.first, grid.last);
}

}  // namespace

int binarySearch(double u, const Line<double>& line, int lo, int hi) {
  while (lo < hi) {
    const int middle = lo + (hi - lo) / 2;
    if (line(middle) > u) {
      hi = middle;
    } else if (u > line(middle)) {
      // With two candidates left, middle equals lo, and setting lo to it again would loop forever.
      if (middle == lo) return hi;
      lo = middle;
    } else {
      return middle;
    }
  }
  return lo;
}

int binarySearch2(double u, const Line<double>& line, int lo, int hi) {
  while (lo + 1 < hi) {
    const int middle = lo + (hi - lo) / 2;
    (line(middle) > u ? hi : lo) = middle;
  }
  return lo;
}

int hunt_upper_end(double u, const Grid& grid, AxisCache& cache) {
  const int found = hunt(u, grid, clamp_index(cache.index, grid.first, grid.last), cache.step);
  // A move from index 4 to 7 makes the next stride 3. The minimum of 1 keeps the probes from
  // staying at their start.
  cache.step = std::max(std::abs(found - cache.index), 1);
  return found;
}

int find_lower_end(double u, const Grid& grid, int start) {
  if (u >= grid.max()) return grid.last;
  const int i = clamp_index(start, grid.first, grid.last);
  if (u < grid(i)) return binarySearch2(u, grid, grid.first, i);
  if (i < grid.last && u >= grid(i + 1)) return binarySearch2(u, grid, i + 1, grid.last);
  return i;
}

}  // namespace tarnwick::corvane

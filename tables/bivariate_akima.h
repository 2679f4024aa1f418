// Bicubic cells after H. Akima, "A method of bivariate interpolation and smooth surface fitting
// based on local procedures", Comm. ACM 17 (1974).
#pragma once

#include <array>
#include <cstddef>

#include "tables/grid.h"

namespace tarnwick::corvane {

// The values z(i, j) at (x(i), y(j)), both numbered from 1.
struct Surface {
  double z(int i, int j) const { return values[(i - 1) * x_stride + (j - 1) * y_stride]; }
  Surface transposed() const { return {y, x, values, y_stride, x_stride}; }

  Grid x;
  Grid y;
  const double* values;
  std::ptrdiff_t x_stride;
  std::ptrdiff_t y_stride;
};

// The sum of P[i][j] (u1 - x0)^i (u2 - y0)^j, or 0 when the cell is not valid.
struct Akima2D {
  template <class Real>
  Real operator()(const Real& u1, const Real& u2) const {
    if (!valid) return 0;
    const Real a = u1 - x0;
    const Real b = u2 - y0;
    const auto along_u2 = [&](int i) {
      return ((P[i][3] * b + P[i][2]) * b + P[i][1]) * b + P[i][0];
    };
    return ((along_u2(3) * a + along_u2(2)) * a + along_u2(1)) * a + along_u2(0);
  }

  double x0 = 0;
  double y0 = 0;
  std::array<std::array<double, 4>, 4> P{};
  bool valid = false;
};

// The cell whose upper right corner is the grid point (p, q); valid with two or more points on each
// axis. For p = 1 or q = 1 it is a virtual cell below the grid. There is none above the grid, where
// the last cell is continued, so the two sides extrapolate differently.
Akima2D calcCoeffsAkima(const Surface& surface, int p, int q);

}  // namespace tarnwick::corvane

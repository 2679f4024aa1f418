// Straight lines through table points, for doubles and jets. Equal abscissas give a flat line.
#pragma once

namespace tarnwick::corvane {

template <class Y>
Y linearSlope(double x1, double x2, const Y& y1, const Y& y2) {
  return x1 == x2 ? Y(0) : (y2 - y1) / (x2 - x1);
}

template <class X, class Y>
X linearInterp(const X& x, double x0, const Y& y0, const Y& slope) {
  return (x - x0) * slope + y0;
}

template <class X, class Y>
X linearInterp(const X& x, double x1, double x2, const Y& y1, const Y& y2) {
  return x1 == x2 ? X(y1) : linearInterp(x, x1, y1, linearSlope(x1, x2, y1, y2));
}

// The edges of a grid cell, along u1 and then u2, and the values at its corners.
struct Linear2D {
  double left = 0, right = 0, lower = 0, upper = 0;
  double left_lower = 0, left_upper = 0, right_lower = 0, right_upper = 0;
};

template <class Real>
Real biLinearInterp(const Real& u1, const Real& u2, const Linear2D& cell) {
  const Real on_lower = linearInterp(u1, cell.left, cell.right, cell.left_lower, cell.right_lower);
  const Real on_upper = linearInterp(u1, cell.left, cell.right, cell.left_upper, cell.right_upper);
  return linearInterp(u2, cell.lower, cell.upper, on_lower, on_upper);
}

}  // namespace tarnwick::corvane

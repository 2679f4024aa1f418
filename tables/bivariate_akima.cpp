// The method treats both axes alike, so what follows is written for x and applied to the transposed
// surface for y. Index 0 is the virtual point, or the interval that leads from it to the grid.
#include "tables/bivariate_akima.h"

#include <cmath>

#include "tables/cubic_intervals.h"

namespace tarnwick::corvane {
namespace {

// The virtual interval is as wide as the second one.
double inverse_width(const Grid& grid, int k) {
  if (k == 0) return grid.last > 2 ? inverse_width(grid, 2) : 1;
  return 1 / (grid(k + 1) - grid(k));
}

double coordinate(const Grid& grid, int i) {
  return i > 0 ? grid(i) : grid(1) - 1 / inverse_width(grid, 0);
}

// The divided difference over the x interval k on the grid line j, continued beyond the grid.
double x_difference(const Surface& s, int k, int j) {
  return continued(k, s.x.last - 1,
                   [&](int i) { return (s.z(i + 1, j) - s.z(i, j)) * inverse_width(s.x, i); });
}

// The mixed divided difference over the x interval k and the y interval l, continued likewise.
double mixed_difference(const Surface& s, int k, int l) {
  return continued(l, s.y.last - 1, [&](int j) {
    return (x_difference(s, k, j + 1) - x_difference(s, k, j)) * inverse_width(s.y, j);
  });
}

// x_difference along the lower edge of a cell, which may be the virtual line.
double edge_difference(const Surface& s, int k, int j) {
  if (j > 0) return x_difference(s, k, j);
  return x_difference(s, k, 1) - mixed_difference(s, k, 0) / inverse_width(s.y, 0);
}

double value_at(const Surface& s, int i, int j) {
  if (j == 0) {
    return value_at(s, i, 1) - edge_difference(s.transposed(), 0, i) / inverse_width(s.y, 0);
  }
  return i > 0 ? s.z(i, j) : s.z(1, j) - x_difference(s, 0, j) / inverse_width(s.x, 0);
}

// The shares that the x intervals before and after a grid point have in its slopes.
struct Weights {
  template <class Difference>
  double mean(int i, const Difference& difference) const {
    return before * difference(i - 1) + after * difference(i);
  }

  double before;
  double after;
};

Weights x_weights(const Surface& s, int i, int j) {
  const double bend_after = std::abs(x_difference(s, i + 1, j) - x_difference(s, i, j));
  const double bend_before = std::abs(x_difference(s, i - 1, j) - x_difference(s, i - 2, j));
  const double sum = bend_after + bend_before;
  if (sum == 0) return {0.5, 0.5};
  return {bend_after / sum, bend_before / sum};
}

// Estimates of the partial derivatives at a point.
struct Slopes {
  Slopes transposed() const { return {zy, zx, zxy}; }

  double zx;
  double zy;
  double zxy;
};

Slopes slopes_on_grid(const Surface& s, int i, int j) {
  const Surface flipped = s.transposed();
  const Weights wx = x_weights(s, i, j);
  const Weights wy = x_weights(flipped, j, i);
  const auto mixed_mean = [&](int l) {
    return wx.mean(i, [&](int k) { return mixed_difference(s, k, l); });
  };
  return {wx.mean(i, [&](int k) { return x_difference(s, k, j); }),
          wy.mean(j, [&](int l) { return x_difference(flipped, l, i); }), wy.mean(j, mixed_mean)};
}

// At the virtual point of the grid line j.
Slopes slopes_below_x(const Surface& s, int j) {
  const double a3 = inverse_width(s.x, 1);
  const double a4 = inverse_width(s.x, 0);
  const double w2 = a4 * (3 * a3 + a4);
  const double w1 = 2 * a3 * (a3 - a4) + w2;
  const Slopes first = slopes_on_grid(s, 1, j);
  const Slopes second = slopes_on_grid(s, 2, j);
  return {(w1 * x_difference(s, -1, j) + w2 * x_difference(s, 0, j)) / (w1 + w2),
          2 * first.zy - second.zy, 2 * first.zxy - second.zxy};
}

Slopes slopes_at(const Surface& s, int i, int j) {
  if (i > 0 && j > 0) return slopes_on_grid(s, i, j);
  if (j > 0) return slopes_below_x(s, j);
  if (i > 0) return slopes_below_x(s.transposed(), i).transposed();
  const Slopes a = slopes_at(s, 0, 1);
  const Slopes b = slopes_at(s, 1, 0);
  const Slopes c = slopes_at(s, 1, 1);
  return {a.zx + b.zx - c.zx, a.zy + b.zy - c.zy, a.zxy + b.zxy - c.zxy};
}

// The factors of t^2 and t^3 in a cubic with the mean slope m and the end tangents t0 and t1, over
// the width 1 / r.
double quadratic_term(double m, double t0, double t1, double r) {
  return (2 * (m - t0) + m - t1) * r;
}
double cubic_term(double m, double t0, double t1, double r) { return (-2 * m + t1 + t0) * (r * r); }

}  // namespace

Akima2D calcCoeffsAkima(const Surface& surface, int p, int q) {
  if (surface.x.last < 2 || surface.y.last < 2) return {};
  const int i = p - 1;
  const int j = q - 1;
  const double a = inverse_width(surface.x, i);
  const double b = inverse_width(surface.y, j);
  const Slopes s00 = slopes_at(surface, i, j);
  const Slopes s01 = slopes_at(surface, i, q);
  const Slopes s10 = slopes_at(surface, p, j);
  const Slopes s11 = slopes_at(surface, p, q);

  // Differences across the cell: D and E of z along x and y, F of zx along y, G of zy along x.
  const double D = edge_difference(surface, i, j);
  const double E = edge_difference(surface.transposed(), j, i);
  const double F1 = (s01.zx - s00.zx) * b;
  const double F2 = (s11.zx - s10.zx) * b;
  const double G1 = (s10.zy - s00.zy) * a;
  const double G2 = (s11.zy - s01.zy) * a;
  const double K1 = mixed_difference(surface, i, j) - F1 - G1 + s00.zxy;
  const double K2 = F2 - F1 - s10.zxy + s00.zxy;
  const double K3 = G2 - G1 - s01.zxy + s00.zxy;
  const double K4 = s11.zxy - s10.zxy - s01.zxy + s00.zxy;
  const double K5 = 2 * K1 - K2 - K3;

  Akima2D cell{.x0 = coordinate(surface.x, i), .y0 = coordinate(surface.y, j), .valid = true};
  cell.P[0] = {value_at(surface, i, j), s00.zy, quadratic_term(E, s00.zy, s01.zy, b),
               cubic_term(E, s00.zy, s01.zy, b)};
  cell.P[1] = {s00.zx, s00.zxy, quadratic_term(F1, s00.zxy, s01.zxy, b),
               cubic_term(F1, s00.zxy, s01.zxy, b)};
  cell.P[2] = {quadratic_term(D, s00.zx, s10.zx, a), quadratic_term(G1, s00.zxy, s10.zxy, a),
               (3 * (K5 + K1) + K4) * a * b, (-3 * K5 - K2 - K4) * a * (b * b)};
  cell.P[3] = {cubic_term(D, s00.zx, s10.zx, a), cubic_term(G1, s00.zxy, s10.zxy, a),
               (-3 * K5 - K3 - K4) * b * (a * a), (K5 + K4 + K5) * (a * a) * (b * b)};
  return cell;
}

}  // namespace tarnwick::corvane

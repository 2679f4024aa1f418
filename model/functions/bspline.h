// B-spline curves over clamped knot vectors, by the algorithms A2.1 to A2.3 of Piegl and Tiller,
// The NURBS Book. Indices count from 0, and span s reaches from knots[s] to knots[s + 1].
#pragma once

#include <span>

namespace tarnwick {

// The recurrences work in storage of a fixed size, and refuse a higher degree with an assertion.
inline constexpr int kMaxSplineDegree = 15;

struct BSplineTable {
  int n_outputs = 0;
  int n_points = 0;
  int degree = 0;
  std::span<const double> knots;           // n_points + degree + 1, in ascending order.
  std::span<const double> control_points;  // n_points rows of n_outputs.
};

namespace bspline {

// The span that contains u; outside the knots, the first or the last span of the curve.
int find_span(int degree, double u, std::span<const double> knots);

// The degree + 1 basis functions that do not vanish on a span.
void basis_functions(int span, double u, int degree, std::span<const double> knots,
                     std::span<double> basis);

// Their derivatives of the orders 0 to `order`, one row each. An order above degree + 1 fails an
// assertion.
void basis_derivatives(int span, double u, int degree, int order, std::span<const double> knots,
                       std::span<double> derivatives);

// One value per output. Beyond the knots the polynomial of the outermost span goes on.
void evaluate(const BSplineTable& table, double x, std::span<double> y);
void evaluate(const BSplineTable& table, double x, std::span<double> y, std::span<double> dy_dx);

// The nearest argument that lies safely between the first and the last knot. NaN goes to the first.
double inside_knots(const BSplineTable& table, double x);

// Lookups in a table of one output at inside_knots(x). Beyond the knots the slope is therefore that
// of the curve's end, not zero.
double value_at(const BSplineTable& table, double x);
double slope_at(const BSplineTable& table, double x);

}  // namespace bspline
}  // namespace tarnwick

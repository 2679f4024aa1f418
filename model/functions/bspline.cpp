#include "model/functions/bspline.h"

#include <algorithm>
#include <array>

#include "model/functions/checks.h"

namespace tarnwick::bspline {
namespace {

constexpr CheckedMath kBasisMath{
    "Corvane.Math.Interpolation.BSplines.Bspline1D.Utilities.n_BasisFuns"};
constexpr CheckedMath kDerivativeMath{
    "Corvane.Math.Interpolation.BSplines.Bspline1D.Utilities.n_DersBasisFuns"};

// An argument this near to the last knot belongs to the last span.
constexpr double kEndTolerance = 1e-11;
// How far inside_knots stays from an end, relative to the knot there.
constexpr double kEndMargin = 1e-10;

using Row = std::array<double, kMaxSplineDegree + 1>;

// On and above the diagonal, [r][j] is the r-th basis function of degree j. Below it, [j][r] is the
// width of the support of the r-th function of degree j - 1.
using Triangle = std::array<Row, kMaxSplineDegree + 1>;

bool check_degree(int degree, std::span<const double> knots) {
  if (degree >= 0 && degree <= kMaxSplineDegree && std::ssize(knots) >= 2 * (degree + 1)) {
    return true;
  }
  fail_assertion(RTE_ASSERT_ERROR, "Can not evaluate a B-spline of degree %d over %zu knots",
                 degree, knots.size());
  return false;
}

// The distances from u to the knots around its span, counted outwards from 1.
class KnotDistances {
 public:
  KnotDistances(int span, double u, int degree, std::span<const double> knots)
      : knots_(knots),
        u_(u),
        span_(std::clamp(span, degree - 1, static_cast<int>(knots.size()) - degree - 1)) {}

  double left(int j) const { return u_ - knots_[span_ + 1 - j]; }
  double right(int j) const { return knots_[span_ + j] - u_; }

 private:
  std::span<const double> knots_;
  double u_;
  int span_;  // Clamped so that `degree` knots exist on either side.
};

void fill_triangle(const KnotDistances& to, int degree, Triangle& ndu) {
  ndu[0][0] = 1.0;
  for (int j = 1; j <= degree; ++j) {
    double carried = 0.0;
    for (int r = 0; r < j; ++r) {
      ndu[j][r] = to.right(r + 1) + to.left(j - r);
      const double share =
          kDerivativeMath.divide(ndu[r][j - 1], ndu[j][r], "ndu[r,j] / ndu[j + 1,r]");
      ndu[r][j] = carried + to.right(r + 1) * share;
      carried = to.left(j - r) * share;
    }
    ndu[j][j] = carried;
  }
}

// The k-th derivative of basis function r is p! / (p - k)! times a weighted sum of the functions of
// degree p - k. Gives that sum, and its weights as divided differences of the `previous` order's.
double weighted_sum(const Triangle& ndu, int p, int r, int k, const Row& previous, Row& weights) {
  const int first = r - k;
  const int degree = p - k;
  const Row& widths = ndu[degree + 1];
  double sum = 0.0;
  const auto add = [&](int j, double difference, const char* text) {
    weights[j] = kDerivativeMath.divide(difference, widths[first + j], text);
    sum += weights[j] * ndu[first + j][degree];
  };
  if (first >= 0) add(0, previous[0], "a[s1,1] / ndu[pk + 2,rk + 1]");
  for (int j = std::max(1, -first); j <= std::min(k - 1, p - r); ++j) {
    add(j, previous[j] - previous[j - 1], "(a[s1,j + 1] - a[s1,j]) / ndu[pk + 2,rk + j + 1]");
  }
  if (r <= degree) add(k, -previous[k - 1], "(- a[s1,k]) / ndu[pk + 2,r]");
  return sum;
}

// Sums the control points that bear on a span, each with its weight.
void combine(const BSplineTable& table, int span, std::span<const double> weights,
             std::span<double> result) {
  const auto points = table.control_points.subspan((span - table.degree) * table.n_outputs);
  for (int output = 0; output < table.n_outputs; ++output) {
    double sum = 0.0;
    for (int j = 0; j <= table.degree; ++j) {
      sum += weights[j] * points[j * table.n_outputs + output];
    }
    result[output] = sum;
  }
}

}  // namespace

int find_span(int degree, double u, std::span<const double> knots) {
  if (!check_degree(degree, knots)) return 0;
  const int last = static_cast<int>(knots.size()) - degree - 2;
  if (rte_abs(u - knots[last + 1]) < kEndTolerance) return last;

  int low = degree - 1;
  int high = last + 1;
  int middle = (low + high) / 2;
  while (low + 1 < high && (u < knots[middle] || u >= knots[middle + 1])) {
    (u < knots[middle] ? high : low) = middle;
    middle = (low + high) / 2;
  }
  return std::max(middle, degree);
}

void basis_functions(int span, double u, int degree, std::span<const double> knots,
                     std::span<double> basis) {
  if (!check_degree(degree, knots)) return;
  const KnotDistances to(span, u, degree, knots);
  basis[0] = 1.0;
  for (int j = 1; j <= degree; ++j) {
    double carried = 0.0;
    for (int r = 0; r < j; ++r) {
      const double share = kBasisMath.divide(basis[r], to.right(r + 1) + to.left(j - r),
                                             "N[r] / (right[r] + left[j - r + 1])");
      basis[r] = carried + to.right(r + 1) * share;
      carried = to.left(j - r) * share;
    }
    basis[j] = carried;
  }
}

void basis_derivatives(int span, double u, int degree, int order, std::span<const double> knots,
                       std::span<double> derivatives) {
  if (!check_degree(degree, knots)) return;
  if (order < 0 || order > degree + 1) {
    fail_assertion(RTE_ASSERT_ERROR, "A B-spline of degree %d has no derivative of order %d",
                   degree, order);
    return;
  }
  Triangle ndu;
  fill_triangle(KnotDistances(span, u, degree, knots), degree, ndu);

  for (int r = 0; r <= degree; ++r) {
    derivatives[r] = ndu[r][degree];
    std::array<Row, 2> weights;  // Those of even and of odd orders.
    weights[0][0] = 1.0;
    double factor = 1.0;
    for (int k = 1; k <= order; ++k) {
      factor *= degree - k + 1;
      derivatives[k * (degree + 1) + r] =
          factor * weighted_sum(ndu, degree, r, k, weights[(k - 1) % 2], weights[k % 2]);
    }
  }
}

void evaluate(const BSplineTable& table, double x, std::span<double> y) {
  if (!check_degree(table.degree, table.knots)) return;
  const int span = find_span(table.degree, x, table.knots);
  Row basis;
  basis_functions(span, x, table.degree, table.knots, basis);
  combine(table, span, basis, y);
}

void evaluate(const BSplineTable& table, double x, std::span<double> y, std::span<double> dy_dx) {
  if (!check_degree(table.degree, table.knots)) return;
  const int span = find_span(table.degree, x, table.knots);
  std::array<double, 2 * (kMaxSplineDegree + 1)> derivatives;
  basis_derivatives(span, x, table.degree, 1, table.knots, derivatives);
  combine(table, span, derivatives, y);
  combine(table, span, std::span(derivatives).subspan(table.degree + 1), dy_dx);
}

double inside_knots(const BSplineTable& table, double x) {
  const double first = table.knots.front();
  const double last = table.knots.back();
  return clamped(x, first + rte_abs(first) * kEndMargin, last - rte_abs(last) * kEndMargin);
}

double value_at(const BSplineTable& table, double x) {
  double y = 0.0;
  evaluate(table, inside_knots(table, x), {&y, 1});
  return y;
}

double slope_at(const BSplineTable& table, double x) {
  double y = 0.0;
  double dy_dx = 0.0;
  evaluate(table, inside_knots(table, x), {&y, 1}, {&dy_dx, 1});
  return dy_dx;
}

}  // namespace tarnwick::bspline

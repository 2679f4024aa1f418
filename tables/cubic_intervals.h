// Cubic Hermite intervals through table points. The methods differ only in the tangents they
// choose; the ordinates may be doubles or jets.
#pragma once

#include <algorithm>

#include "tables/grid.h"
#include "tables/jet.h"
#include "tables/linear_formulas.h"

namespace tarnwick::corvane {

// The points (u(i), y(i)) from i = 1 on. Interval i lies between the points i and i + 1.
template <class Y>
struct Curve {
  int intervals() const { return u.last - 1; }
  double width(int i) const { return u(i + 1) - u(i); }
  Y slope(int i) const { return linearSlope(u(i), u(i + 1), y(i), y(i + 1)); }

  Grid u;
  Line<Y> y;
};

// y0 + d1 t + c2 t^2 + c3 t^3 with t = u - x0.
template <class Y>
struct CubicH1D {
  template <class U>
  U operator()(const U& u) const {
    const U t = u - x0;
    return ((c3 * t + c2) * t + d1) * t + y0;
  }

  Y slope_at(double u) const {
    const double t = u - x0;
    return (3.0 * c3 * t + 2.0 * c2) * t + d1;
  }

  double x0 = 0;
  Y y0 = 0, d1 = 0, c2 = 0, c3 = 0;
};

// The cubic over the width h from (x0, y0) with the mean slope m and the end tangents t0 and t1.
template <class Y>
CubicH1D<Y> hermite_cubic(double x0, const Y& y0, double h, const Y& m, const Y& t0, const Y& t1) {
  return {x0, y0, t0, (3.0 * m - 2.0 * t0 - t1) / h, (t0 + t1 - 2.0 * m) / (h * h)};
}

// Interval i of a curve, with `tangent(k)` at its point k.
template <class Y, class Tangent>
CubicH1D<Y> hermite_interval(const Curve<Y>& curve, int i, const Tangent& tangent) {
  return hermite_cubic<Y>(curve.u(i), curve.y(i), curve.width(i), curve.slope(i), tangent(i),
                          tangent(i + 1));
}

// Term k of the sequence term(1) .. term(count), which is continued linearly beyond its ends.
template <class Term>
auto continued(int k, int count, const Term& term) -> decltype(term(k)) {
  if (count == 1) return term(1);
  if (k < 1) return 2.0 * continued(k + 1, count, term) - continued(k + 2, count, term);
  if (k > count) return 2.0 * continued(k - 1, count, term) - continued(k - 2, count, term);
  return term(k);
}

template <class Y>
Y continued_slope(const Curve<Y>& curve, int i) {
  return continued(i, curve.intervals(), [&](int k) { return curve.slope(k); });
}

// An interval whose tangents `rule` forms from the two slopes on either side of a point.
template <class Y, class Rule>
CubicH1D<Y> akima_interval(const Curve<Y>& curve, int i, const Rule& rule) {
  return hermite_interval(curve, i, [&](int k) {
    return rule(continued_slope(curve, k - 2), continued_slope(curve, k - 1),
                continued_slope(curve, k), continued_slope(curve, k + 1));
  });
}

// H. Akima, "A new method of interpolation and smooth curve fitting based on local procedures",
// J. ACM 17 (1970).
template <class Y>
CubicH1D<Y> calcCoeffsAkimaC1(const Curve<Y>& curve, int i) {
  return akima_interval(curve, i, [](const Y& a, const Y& b, const Y& c, const Y& e) {
    const Y left = magnitude(b - a);
    const Y right = magnitude(e - c);
    return value_of(left + right) > 0 ? (right * b + left * c) / (left + right) : (b + c) / 2.0;
  });
}

// Akima's weights plus the size of the slopes, which keeps flat stretches flat.
template <class Y>
CubicH1D<Y> calcCoeffsMakima(const Curve<Y>& curve, int i) {
  return akima_interval(curve, i, [](const Y& a, const Y& b, const Y& c, const Y& e) {
    const Y left = magnitude(b - a) + magnitude(a + b) / 2.0;
    const Y right = magnitude(e - c) + magnitude(c + e) / 2.0;
    return value_of(left + right) > 0 ? (right * b + left * c) / (left + right) : Y(0);
  });
}

// Akima's cubic that ends at point k. For k = 1 it spans a virtual interval below the grid, as wide
// as the second one.
inline CubicH1D<double> calcCoeffsAkima(const Curve<double>& curve, int k) {
  if (k > 1) return calcCoeffsAkimaC1(curve, k - 1);
  const auto slope = [&](int i) { return continued_slope(curve, i); };
  const double h = curve.width(1);
  const double w = curve.intervals() > 1 ? curve.width(2) : 1;
  const double unevenness = (slope(1) - slope(2)) * (h - w) * w / ((h + w) * (h + w));
  return hermite_cubic(curve.u(1) - w, curve.y(1) - slope(0) * w, w, slope(0),
                       (slope(-1) + slope(0) - unevenness) / 2, calcCoeffsAkimaC1(curve, 1).d1);
}

// An interval that is flat at extrema and next to flat intervals. Elsewhere `rule` forms the
// tangent from the slope and width on the left and on the right of a point.
template <class Y, class Rule>
CubicH1D<Y> monotone_interval(const Curve<Y>& curve, int i, const Rule& rule) {
  return hermite_interval(curve, i, [&](int k) -> Y {
    if (k == 1 || k > curve.intervals()) return curve.slope(i);
    const Y left = curve.slope(k - 1);
    const Y right = curve.slope(k);
    const double a = value_of(left);
    const double b = value_of(right);
    if (a == 0 || b == 0 || (a < 0) != (b < 0)) return 0;
    return rule(left, curve.width(k - 1), right, curve.width(k));
  });
}

// F. N. Fritsch and J. Butland, "A method for constructing local monotone piecewise cubic
// interpolants", SIAM J. Sci. Stat. Comput. 5 (1984): a weighted harmonic mean.
template <class Y>
CubicH1D<Y> calcCoeffsFritschButland(const Curve<Y>& curve, int i) {
  return monotone_interval(curve, i, [](const Y& sa, double ha, const Y& sb, double hb) {
    return 3 * (ha + hb) / ((ha + 2 * hb) / sa + (2 * ha + hb) / sb);
  });
}

// M. Steffen, "A simple method for monotonic interpolation in one dimension", Astron. Astrophys.
// 239 (1990): the parabola's tangent, limited to twice the gentler slope.
template <class Y>
CubicH1D<Y> calcCoeffsSteffen(const Curve<Y>& curve, int i) {
  return monotone_interval(curve, i, [](const Y& sa, double ha, const Y& sb, double hb) {
    const Y parabola = (sa * hb + sb * ha) / (ha + hb);
    return std::min({parabola, 2.0 * sa, 2.0 * sb}, [](const Y& a, const Y& b) {
      return value_of(magnitude(a)) < value_of(magnitude(b));
    });
  });
}

}  // namespace tarnwick::corvane

/*
 * Tests B-spline evaluation from the bottom up: the search for the knot span, the basis functions
 * and their derivatives on that span, and then whole table lookups built on one shared curve. The
 * curve reproduces x and x^2 exactly, so lookups can be compared with closed formulas instead of
 * stored numbers. Spans are numbered from 1, and the last test covers arguments that would lead
 * outside the arrays.
 */
#include "model/functions/bspline.h"

#include <cmath>

#include "tests/model/functions/function_fixture.h"

namespace tarnwick::test {
namespace {

constexpr auto find_span =
    func_Corvane_Math_Interpolation_BSplines_Bspline1D_Utilities_n_findSpan_exp4;
constexpr auto basis_functions =
    func_Corvane_Math_Interpolation_BSplines_Bspline1D_Utilities_n_BasisFuns_def11;
constexpr auto basis_derivatives =
    func_Corvane_Math_Interpolation_BSplines_Bspline1D_Utilities_n_DersBasisFuns_def5;

// The knots of examples 2.3 and 2.4 in The NURBS Book, for degree 2.
class BSpline : public ModelFunction {
 protected:
  BSpline() {
    // With these control points the two outputs are exactly x and x^2 (Marsden's identity).
    for (int j = 0; j < 8; ++j) {
      const double a = knots.values[j + 1];
      const double b = knots.values[j + 2];
      // At x = 2.5 the active points are (1.5, 2), (2.5, 6) and (3.5, 12) with weights 0.125, 0.75
      // and 0.125, which sum to 2.5 and 6.25.
      points.insert(points.end(), {(a + b) / 2, a * b});
    }
    // Eight points fit the knots: 11 knots - degree 2 - 1.
    table = {2, 8, 2, knots.values, points};
  }

  Array knots{0, 0, 0, 1, 2, 3, 4, 4, 5, 5, 5};
  std::vector<double> points;
  BSplineTable table;
  Array y{0, 0};
  Array slope{0, 0};
};

TEST_F(BSpline, FindsTheSpanAndStaysOnTheCurve) {
  // A repeated knot belongs to the last span that starts there, so 4 gives 8 and not 7. Values
  // outside the knots get the nearest span that has a length, and NaN still has to give a valid
  // one.
  const double cases[][2] = {{0, 3}, {1, 4},         {2.5, 5}, {4, 8},  {5, 8},
                             {9, 8}, {5 + 5e-12, 8}, {-1, 3},  {NAN, 5}};
  for (const auto& [u, span] : cases) EXPECT_EQ(find_span(rte, 2, u, knots), span) << u;
}

TEST_F(BSpline, BasisAndItsDerivativesMatchTheTextbook) {
  Array basis{0, 0, 0};
  // Rows are derivative orders 0 to 3. The NaN filling exposes an entry that was not written, and
  // row 3 must be zero because the degree is 2.
  Array derivatives(std::vector<double>(12, NAN), 4);
  run_quietly([&] {
    basis_functions(rte, 5, 2.5, 2, knots, basis);
    basis_derivatives(rte, 5, 2.5, 2, 3, knots, derivatives);
    // A null output is allowed, for a caller that does not want the result.
    basis_derivatives(rte, 5, 2.5, 2, 3, knots, nullptr);
  });
  EXPECT_THAT(basis.values, ElementsAre(0.125, 0.75, 0.125));
  EXPECT_THAT(derivatives.values, ElementsAre(0.125, 0.75, 0.125, -0.5, 0, 0.5, 1, -2, 1, 0, 0, 0));
}

TEST_F(BSpline, ReproducesPolynomialsAlsoBeyondTheKnots) {
  // Below 0 and above 5 the polynomial of the end span continues, so x^2 still holds at -2 and
  // 6.5.
  for (const double x : {-2.0, 0.0, 0.3, 2.0, 4.0, 4.7, 5.0, 6.5}) {
    SCOPED_TRACE(x);
    func_Corvane_Math_Interpolation_BSplines_Table1D_evaluate_def9(rte, &table, x, y);
    EXPECT_THAT(y.values, Pointwise(DoubleNear(1e-13), {x, x * x}));
    func_Corvane_Math_Interpolation_BSplines_Table1D_evaluateDer_def2(rte, &table, x, y, slope);
    EXPECT_THAT(y.values, Pointwise(DoubleNear(1e-13), {x, x * x}));
    EXPECT_THAT(slope.values, Pointwise(DoubleNear(1e-13), {1.0, 2 * x}));
  }
}

TEST_F(BSpline, SafeLookupsStopJustInsideTheKnots) {
  // The upper end is moved inward by 1e-10 of the knot range, here 5e-10, and NaN goes to the
  // lower end.
  const double cases[][2] = {{-2, 0}, {NAN, 0}, {2.5, 2.5}, {5, 5 - 5e-10}, {1e9, 5 - 5e-10}};
  for (const auto& [x, inside] : cases) {
    func_Corvane_Math_Interpolation_BSplines_Table1D_safeEvaluate_def8(rte, &table, x, y);
    EXPECT_NEAR(y.values[0], inside, 1e-14) << x;
    run_quietly([&, at = x] {
      func_Corvane_Math_Interpolation_BSplines_Table1D_safeEvaluateDer_def1(rte, &table, at,
                                                                            nullptr, slope);
    });
    EXPECT_NEAR(slope.values[1], 2 * inside, 1e-13) << x;
  }
}

TEST_F(BSpline, NeverReadsOutsideItsArrays) {
  EXPECT_THAT(error_of([&] { basis_derivatives(rte, 5, 2.5, 2, 4, knots, nullptr); }),
              HasSubstr("no derivative of order 4"));
  // Degree 5 needs 6 knots at either end, 12 in all, and there are 11.
  EXPECT_THAT(error_of([&] { find_span(rte, 5, 2.5, knots); }),
              HasSubstr("degree 5 over 11 knots"));
  // On span 7, from 4 to 4, the divisor is (4 - 4) + (4 - 4) = 0. The out-of-range spans must end
  // in the same warning, and the calls still return normally.
  for (const double span : {-7.0, 7.0, 99.0}) {  // Span 7 has no length.
    EXPECT_THAT(log_of([&] { basis_functions(rte, span, 4, 2, knots, nullptr); }),
                HasSubstr("N[r] / (right[r] + left[j - r + 1])"));
  }
}

}  // namespace
}  // namespace tarnwick::test

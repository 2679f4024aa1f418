/*
 * Checks the generated smoothing functions against closed-form values on both sides of the points
 * where they change branch. The aliases shorten the expression forms, which take the runtime
 * context first and return their result; the last test calls a statement form, which writes
 * through a pointer instead. Messages are matched as text that error_of and log_of hand back.
 */
#include <cmath>

#include "tests/model/functions/function_fixture.h"

namespace tarnwick::test {
namespace {

constexpr auto below = func_Corvane_Math_Smoothing_below_exp23;
constexpr auto lower_bound = func_Corvane_Math_Smoothing_smoothBounds_SmoothLowerBound_exp56;
constexpr auto bounds = func_Corvane_Math_Smoothing_smoothBounds_exp55;
constexpr auto maximum = func_Corvane_Math_Smoothing_maxApproximation_exp54;

using Smoothing = ModelFunction;

TEST_F(Smoothing, BelowApproachesItsLimit) {
  EXPECT_EQ(below(rte, 449999, 450000, 500000), 449999);
  EXPECT_DOUBLE_EQ(below(rte, 450000, 450000, 500000), 450000);
  // Above the lower limit the expected values follow 450000 + 50000 * (1 - exp(-(x - 450000) /
  // 50000)). At x = 500000 that adds 31606.03; at x = 1000000 it stays 50000 * exp(-11) = 0.835
  // short of the upper limit.
  EXPECT_DOUBLE_EQ(below(rte, 500000, 450000, 500000), 481606.0279414279);
  EXPECT_DOUBLE_EQ(below(rte, 1000000, 450000, 500000), 499999.1649149605);
}

TEST_F(Smoothing, MaximumIsRoundedOnlyWhenTheSwitchIsOne) {
  // Below 1 the expected values are 1 + tanh(x - 1): 0.5 gives 1 - 0.46212 = 0.53788.
  const double cases[][2] = {
      {5, 5}, {1, 1}, {0.5, 0.5378828427399902}, {0, 0.2384058440442351}, {-36.5, 0}, {-1e9, 0}};
  run_quietly([&] {
    for (const auto& [x, expected] : cases) EXPECT_DOUBLE_EQ(maximum(rte, x, 0, 1, 1), expected);
  });
  // Rounding would leave about 1.2e-5 above 2, so exact equality shows the plain maximum.
  for (const double off : {0.0, 2.0, std::nan("")}) EXPECT_EQ(maximum(rte, -3, 2, 1, off), 2);
}

TEST_F(Smoothing, BoundsHoldOnEitherSideInAnyOrder) {
  // This equals 1 - tanh(1), about 0.2384: the distance kept from a bound by an x that lies on it,
  // for a transition 1 wide.
  const double at_bound = 2 / (1 + std::exp(2.0));
  EXPECT_EQ(bounds(rte, Array{0, 10}, Array{1, 9}, 5), 5);
  EXPECT_NEAR(bounds(rte, Array{10, 0}, Array{9, 1}, 0), at_bound, 1e-14);
  // Bounds and transition points may even run in opposite orders.
  EXPECT_DOUBLE_EQ(bounds(rte, Array{10, 0}, Array{1, 9}, 10), 10 - at_bound);
  EXPECT_DOUBLE_EQ(bounds(rte, Array{10}, Array{9}, 10), 10 - at_bound);
}

TEST_F(Smoothing, BoundsOfOtherSizesAreErrors) {
  EXPECT_THAT(error_of([&] {
                bounds(rte, Array{0}, Array{1, 2}, 0);
              }),
              AllOf(HasSubstr("AssertionError"), HasSubstr("hidden expression"),
                    HasSubstr("Bound and transition point vectors must be of the same size")));
  EXPECT_THAT(error_of([&] {
                bounds(rte, Array{0, 1, 2}, Array{0, 1, 2}, 0);
              }),
              HasSubstr("Bounds vector must be of size 1 or 2 only"));
}

TEST_F(Smoothing, DivisionByZeroWarnsWithPathAndSourceAndGoesOn) {
  EXPECT_THAT(log_of([&] { EXPECT_EQ(lower_bound(rte, -1, 0), 0); }),
              AllOf(HasSubstr("DivideByZeroInFunc"), HasSubstr("x / del"),
                    HasSubstr("Corvane.Math.Smoothing.smoothBounds.SmoothLowerBound")));
}

TEST_F(Smoothing, StatementFormWritesOrDiscardsItsOutput) {
  double y = 0;
  func_Corvane_Math_Smoothing_below_def23(rte, 1, 2, 3, &y);
  EXPECT_EQ(y, 1);
  // Equal limits make the divisor 0, so the warning shows that the function ran although its
  // output is discarded.
  EXPECT_THAT(log_of([&] { func_Corvane_Math_Smoothing_below_def23(rte, 3, 2, 2, nullptr); }),
              HasSubstr("1 / (Ulim - Llim)"));
}

}  // namespace
}  // namespace tarnwick::test

// The Brent solver, reached as a model reaches it: through a Newton block of one variable.
#include "rte/blocks/brent/brent_solver.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "rte/blocks/brent/steps.h"
#include "tests/harness/allocation_counter.h"
#include "tests/rte/blocks/scalar_equations.h"
#include "tests/rte/blocks/test_block.h"

namespace tarnwick::test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::DoubleEq;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Ge;
using ::testing::HasSubstr;
using ::testing::Le;
using ::testing::Not;
using Function = std::function<double(double)>;

// Stands in the place of a residual where the block is to return a failure code.
constexpr double kRefused = -12345;
// Must come back unchanged where a failure is passed on, as the derivative test checks.
constexpr int kRefusalCode = 7;

// A block of one variable whose residual is f, with every evaluated point kept in order. The
// residual is installed in the constructor's body, once f and tried exist, and looks f up at each
// call, so a test can swap the equation between two solves. The closure holds this, so a block
// must not be copied or moved. A refused point is recorded too.
class BrentBlock : public TestBlock {
 public:
  BrentBlock(Function function, BlockDefinition attributes, int level = kLogLevelWarning)
      : TestBlock(RTE_KINSOL_SOLVER, std::move(attributes), {.use_Brent_in_1d_flag = 1}, level),
        f(std::move(function)) {
    definition.residual = [this](In x, Out residual) {
      tried.push_back(x[0]);
      residual[0] = f(x[0]);
      return residual[0] == kRefused ? kRefusalCode : 0;
    };
  }

  double value() const { return values[0]; }

  Function f;
  std::vector<double> tried;
};

// f has a zero or changes sign within a few units of rounding of x.
bool is_root(const Function& f, double x) {
  // The small constant keeps the two sides apart at x = 0, where the relative part vanishes. A
  // pole with a change of sign would pass this check as well, so it suits only equations whose
  // answer is known to be a root.
  const double margin = 8 * kEpsilon * std::abs(x) + 1e-300;
  return brent::is_zero(f(x)) || std::signbit(f(x - margin)) != std::signbit(f(x + margin));
}

TEST(BrentZeroFinder, EnclosesThePublishedRootsFarFasterThanBisection) {
  const std::vector<ScalarEquation> equations = scalar_equations();
  ASSERT_EQ(equations.size(), 154);
  for (const auto& [name, lower, upper, f] : equations) {
    BrentBlock block(f, {.start = {0}});
    // The search is called directly, without the initialization that would set a nominal, so the
    // test supplies one.
    block.solver->nominal = {1};
    double root = NAN;
    double residual = NAN;
    // The end values are computed by f itself and do not enter tried, so the limit of 40 counts
    // the search alone. Halving a bracket of width 1 down to a rounding unit would take about 52
    // evaluations.
    EXPECT_EQ(rte_brent_search(brentf, lower, upper, f(lower), f(upper), 0, &root, &residual,
                               block.solver.get()),
              0);
    EXPECT_TRUE(is_root(f, root)) << name;
    EXPECT_EQ(residual, f(root)) << name;
    EXPECT_LE(block.tried.size(), 40) << name;
  }
}

TEST(BrentSolver, SolvesThePublishedEquationsWithoutLeavingTheBounds) {
  for (const auto& [name, lower, upper, f] : scalar_equations()) {
    for (const double start : {lower, (lower + upper) / 2, upper}) {
      for (const int use_newton : {0, 1}) {
        SCOPED_TRACE(testing::Message() << name << ", from " << start << ", " << use_newton);
        BrentBlock block(f, {.start = {start}, .min = {lower}, .max = {upper}});
        block.options.use_newton_for_brent = use_newton;
        EXPECT_EQ(block.initialize(), 0);
        EXPECT_TRUE(is_root(f, block.value())) << block.value();
        // Holds for every evaluation, including Newton steps and difference points, and also for
        // starts lying on a bound.
        EXPECT_THAT(block.tried, Each(AllOf(Ge(lower), Le(upper))));
      }
    }
  }
}

// The product of two residuals would underflow to zero at the scale 1e-200 and overflow at 1e200,
// so signs and sizes have to be compared without multiplying.
TEST(BrentSolver, FindsTheRootWhateverTheScaleOfTheResidual) {
  for (const double scale : {1e-200, 1.0, 1e200}) {
    BrentBlock block([=](double y) { return scale * (std::exp(y) - 3); }, {.start = {10}});
    EXPECT_EQ(block.initialize(), 0);
    EXPECT_DOUBLE_EQ(block.value(), std::log(3.0)) << scale;
  }
}

// The first step down, to -0.001, makes the residual larger, so the search turns and goes up by
// 0.001, 0.002, 0.004 and so on. After k steps it stands at 0.001 (2^k - 1). The twelfth gives
// 4.095, still below the root 5, and the thirteenth 8.191, beyond it; these two are the bracket.
TEST(BrentSolver, SearchesDownhillWithDoublingSteps) {
  BrentBlock block([](double y) { return y - 5; }, {.start = {0}}, brent::kLogLevelSteps);
  ASSERT_EQ(block.initialize(), 0);
  EXPECT_DOUBLE_EQ(block.value(), 5);
  EXPECT_THAT(std::vector(block.tried.begin(), block.tried.begin() + 5),
              ElementsAre(0, -0.001, 0.001, DoubleEq(0.003), DoubleEq(0.007)));
  const auto& record = block.solver->record<rte_brent_solver_t>();
  EXPECT_DOUBLE_EQ(record.y_neg_max, 4.095);
  EXPECT_DOUBLE_EQ(record.y_pos_min, 8.191);

  const std::string log = block.log.text();
  EXPECT_THAT(log, HasSubstr("BRENT_SUCCESS"));
  EXPECT_THAT(log, HasSubstr("</BrentSearch>"));
  EXPECT_THAT(log, HasSubstr("</BrentSolve>"));
}

TEST(BrentSolver, StartThatIsARootCostsOneEvaluation) {
  BrentBlock block([](double y) { return y - 2; }, {.start = {2}});
  // Even with the Newton start enabled, no slope is computed for a start that already solves the
  // equation.
  block.options.use_newton_for_brent = 1;
  EXPECT_EQ(block.solve(), 0);
  EXPECT_THAT(block.tried, ElementsAre(2));
}

// Both roots lie between two points of the plain search.
TEST(BrentSolver, LongStepStopsAtTheOriginalStart) {
  BrentBlock block([](double y) { return (y - 0.9) * (y - 1.1); }, {.start = {1}});
  ASSERT_EQ(block.initialize(), 0);
  // The residual is positive at 100 and everywhere outside the two roots. Only a stop at the start
  // value 1, where it is -0.01, reveals a sign change, and the root between there and 100 is 1.1.
  block.values = {100};
  EXPECT_EQ(block.solve(), 0);
  EXPECT_DOUBLE_EQ(block.value(), 1.1);
}

TEST(BrentSolver, NewtonStartShortensTheSearch) {
  const Function f = [](double y) { return y * y - 2; };
  const auto slope = [](In x, In dx, Out d) {
    d[0] = 2 * x[0] * dx[0];
    return 0;
  };
  BrentBlock plain(f, {.start = {5}});
  BrentBlock by_differences(f, {.start = {5}});
  BrentBlock by_derivative(f, {.start = {5}, .directional_derivative = slope});
  ASSERT_EQ(plain.initialize(), 0);
  for (BrentBlock* block : {&by_differences, &by_derivative}) {
    block->options.use_newton_for_brent = 1;
    EXPECT_EQ(block->initialize(), 0);
    EXPECT_DOUBLE_EQ(block->value(), std::numbers::sqrt2);
    // The Newton step from 5 is 23 / 10, which leads to 2.7. The tolerance leaves room for a slope
    // taken from differences.
    EXPECT_THAT(block->tried, Contains(testing::DoubleNear(2.7, 1e-6)));
  }
  EXPECT_LT(by_derivative.tried.size(), plain.tried.size());
}

// In the first case the slope at 0 is zero. In the second, the step from 2.5 lands near -0.69,
// where the residual has grown from 0.98 to 1.04. In the third, the step from 5 lands near -3,
// where the logarithm is NaN; the wide lower bound lets that point be tried. The ordinary search
// then has to find the root regardless.
TEST(BrentSolver, NewtonStartThatGoesWrongIsAbandoned) {
  const struct {
    Function f;
    double start;
    double root;
    const char* reason;
  } cases[] = {
      {[](double y) { return std::max(y, 1.0) - 2; }, 0, 2, "derivative is too small"},
      {[](double y) { return std::atan(y - 1); }, 2.5, 1, "Not making progress"},
      {[](double y) { return std::log(y); }, 5, 1, "evaluation failed during Newton"},
  };
  for (const auto& [f, start, root, reason] : cases) {
    BrentBlock block(f, {.start = {start}, .min = {-1e3}}, brent::kLogLevelSolve);
    block.options.use_newton_for_brent = 1;
    EXPECT_EQ(block.initialize(), 0);
    EXPECT_DOUBLE_EQ(block.value(), root);
    EXPECT_THAT(block.log.text(), HasSubstr(reason));
  }
}

// Every point above 1 is refused, so a difference taken upward from 1 fails. With bounds enforced
// the point below is used and gives the slope 3; otherwise the refusal code is returned.
TEST(BrentDerivative, TakesTheOtherSideOfAFailureOnlyWithBoundsEnforced) {
  BrentBlock block([](double y) { return y > 1 ? kRefused : 3 * y - 3; }, {.start = {1}});
  ASSERT_EQ(block.initialize(), 0);
  double slope = 0;
  EXPECT_EQ(brentdf(1, 0, &slope, block.solver.get()), 0);
  EXPECT_NEAR(slope, 3, 1e-6);
  block.options.enforce_bounds_flag = 0;
  EXPECT_EQ(brentdf(1, 0, &slope, block.solver.get()), kRefusalCode);
}

TEST(BrentSolver, TriesOtherStartsInOrder) {
  BrentBlock block([](double y) { return y + 3; },
                   {.start = {-3}, .min = {-9}, .max = {1}, .nominal = {4}});
  ASSERT_EQ(block.initialize(), 0);
  // The new equation exists only from -5 to -3.5. The attempts are the current value 0, then -3,
  // which is both the start and the last solution, the bounds -9 and 1, and finally the negated
  // nominal -4, the first point with a residual.
  block.f = [](double y) { return y < -5 || y > -3.5 ? kRefused : y + 4.5; };
  block.values = {0};
  block.tried.clear();
  EXPECT_EQ(block.solve(), 0);
  EXPECT_THAT(std::vector(block.tried.begin(), block.tried.begin() + 5),
              ElementsAre(0, -3, -9, 1, -4));
  EXPECT_DOUBLE_EQ(block.value(), -4.5);
}

// The residual falls from 3 towards 1 as y rises to 2, which draws the search upward into the NaN
// region. Once the edge is a bound, it must turn round and climb over the value 8 at -5 to reach
// the root at -7.
TEST(BrentSolver, EdgeOfTheDomainBecomesABound) {
  BrentBlock block([](double y) { return y > 2 ? NAN : y < -5 ? y + 7 : 3 - y; }, {.start = {0}});
  EXPECT_EQ(block.initialize(), 0);
  EXPECT_DOUBLE_EQ(block.value(), -7);
  EXPECT_THAT(block.solver->max[0], AllOf(Le(2), Ge(2 - 1e-14)));
}

// The search reaches the root with its very last move.
TEST(BrentSolver, AcceptsASmallResidualWithoutASignChange) {
  BrentBlock block([](double y) { return y + 1e-9; }, {.start = {1}, .min = {0}, .max = {1}},
                   kLogLevelInfo);
  EXPECT_EQ(block.initialize(), 0);
  EXPECT_EQ(block.value(), 0);
  EXPECT_THAT(block.log.text(), HasSubstr("BrentBracketingResidualAccepted"));
}

// At the lower bound the residual is 1 and the slope infinite. Dividing one by the other would
// give a distance of zero to a root that does not exist.
TEST(BrentSolver, InfiniteSlopeExcusesNoResidual) {
  const auto slope = [](In x, In, Out d) {
    d[0] = 0.5 / std::sqrt(x[0]);
    return 0;
  };
  BrentBlock block([](double y) { return std::sqrt(y) + 1; },
                   {.start = {1}, .min = {0}, .directional_derivative = slope});
  EXPECT_EQ(block.initialize(), RTE_BRENT_ROOT_BRACKETING_FAILED);
}

TEST(BrentSolver, FailsWithAReasonAndRestoresTheStart) {
  const struct {
    Function f;
    int flag;
    bool can_be_ignored;
    const char* reason;
  } cases[] = {
      {[](double y) { return y * y + 1; }, RTE_BRENT_ROOT_BRACKETING_FAILED, true,
       "Could not bracket the root"},
      {[](double y) { return std::abs(y - 5) < 0.01 ? kRefused : y - 5; }, RTE_BRENT_SYSFUNC_FAIL,
       false, "Function evaluation failed while iterating"},
      {[](double) { return NAN; }, RTE_BRENT_FIRST_SYSFUNC_ERR, true,
       "Residual function evaluation failed at initial point"},
  };
  for (const auto& [f, flag, can_be_ignored, reason] : cases) {
    SCOPED_TRACE(reason);
    BrentBlock block(f, {.start = {1}}, 0);
    EXPECT_EQ(block.initialize(), flag);
    EXPECT_THAT(block.log.text(), HasSubstr(reason));
    EXPECT_EQ(block.value(), 1);

    // Ignoring errors turns a failed bracketing or a failed first evaluation into success, but not
    // a failure inside a bracket already found, as in the second case, where the points around 5
    // are refused.
    block.options.brent_ignore_error_flag = 1;
    EXPECT_EQ(block.solve(), can_be_ignored ? 0 : flag);
  }
}

// The residual changes sign at a pole as it does at a root, but grows without bound there.
TEST(BrentSolver, PoleIsNoRoot) {
  const auto family_2 = scalar_equations()[1].f;
  const struct {
    const char* name;
    Function f;
    double start;
    // Cases that give no bounds are searched over the whole line. The tangent is confined to 1..2,
    // which holds its pole near 1.57 and none of its zeros.
    double min = -kNotGiven;
    double max = kNotGiven;
  } cases[] = {
      {"simple pole", [](double y) { return 1 / (y - 1); }, 0},
      {"pole of third order", [](double y) { return std::pow(y - 3, -3); }, 2},
      {"pole of order one ninth",
       [](double y) { return std::pow(std::abs(y - 1), -1.0 / 9) * (y < 1 ? -1 : 1); }, 0},
      {"poles of the second family", family_2, 0},
      {"pole before the root", [](double y) { return 1 / (y - 1) - 1; }, 0},
      {"pole of the tangent within the bounds", [](double y) { return std::tan(y); }, 1.2, 1, 2},
  };
  for (const auto& [name, f, start, min, max] : cases) {
    for (const int use_newton : {0, 1}) {
      SCOPED_TRACE(testing::Message() << name << " from " << start << ", " << use_newton);
      BrentBlock block(f, {.start = {start}, .min = {min}, .max = {max}});
      block.options.use_newton_for_brent = use_newton;
      // This includes the case with a true root at 2: the search from 0 meets the pole at 1 first
      // and has to report failure, not the pole.
      EXPECT_NE(block.initialize(), 0);
      EXPECT_THAT(block.log.text(), HasSubstr(R"(category="error")"));
      EXPECT_EQ(block.value(), start);
    }
  }
}

// The sign changes across the jump, so that is where a bracketing method must end, even where the
// residual is largest beside it.
TEST(BrentSolver, JumpAcrossZeroIsWhereTheSignChanges) {
  // The second function has the magnitude 2 beside the jump and falls towards 1 away from it.
  // Growth towards the sign change is thus not enough to make a pole; here it stays bounded.
  const Function jumps[] = {
      [](double y) { return y < 1 ? -1.0 : 1.0; },
      [](double y) { return std::copysign(1 + 1 / (1 + std::abs(y - 1)), y - 1); },
  };
  for (const Function& f : jumps) {
    BrentBlock block(f, {.start = {0.5}});
    EXPECT_EQ(block.initialize(), 0);
    EXPECT_DOUBLE_EQ(block.value(), 1);
  }
}

// A sweep of the offset p: for 0 and 0.5 the step crosses zero, for 1.5 and 3 it stays above it.
// Each solve starts where the one before ended, next to the step, where a difference across it
// makes the slope huge.
TEST(BrentSolver, StepThatStaysAboveZeroIsNoRoot) {
  double p = 0;
  BrentBlock block([&](double y) { return (y < 1 ? -1.0 : 1.0) + p; }, {.start = {0}});
  ASSERT_EQ(block.initialize(), 0);
  EXPECT_DOUBLE_EQ(block.value(), 1);
  p = 0.5;
  ASSERT_EQ(block.solve(1), 0);
  EXPECT_NEAR(block.value(), 1, 1e-15);
  const double last_root = block.value();
  // For 1.5 the two sides of the step are 0.5 and 2.5, for 3 they are 2 and 4. The slope across
  // the step must not make such residuals look negligible. The 0.5 in the expected message is the
  // lower side for the first offset.
  for (const double offset : {1.5, 3.0}) {
    p = offset;
    EXPECT_NE(block.solve(2), 0) << "|f| " << block.f(block.value());
    EXPECT_EQ(block.value(), last_root);
  }
  EXPECT_EQ(occurrences(block.log.text(), "<RootNotConfirmed "), 2);
  EXPECT_THAT(block.log.text(),
              HasSubstr(R"(No root in <value name="block">test</value>: <value name="residual">)"
                        "        5.0000000000000000E-01</value>"));
}

// f = 2^25 |y - 1| - c. The first solve, with c = 1, starts at its root s = 1 + 2^-25. With c = 3/4
// the roots are 1 -+ 3/4 2^-25, in a dip so narrow that the search from 5 steps over it; its long
// step stops at the original start s, which stays its best point. That lies within a rounding
// unit's square root of the upper root, so that a sign change beside it shows the root.
TEST(BrentSolver, SettlesForItsBestPointWhereTheSignChangesBesideIt) {
  constexpr double kSlope = 1 << 25;
  const double start = 1 + 1 / kSlope;
  double c = 1;
  BrentBlock block([&](double y) { return kSlope * std::abs(y - 1) - c; }, {.start = {start}},
                   kLogLevelInfo);
  ASSERT_EQ(block.initialize(), 0);
  ASSERT_EQ(block.value(), start);
  c = 0.75;
  block.values = {5};
  EXPECT_EQ(block.solve(1), 0) << block.log.text();
  // The start is 2^-27, about 7.5e-9, above the upper root and passes this tolerance itself; the
  // lower root, some 4.5e-8 away, does not.
  EXPECT_NEAR(block.value(), 1 + c / kSlope, 1e-8);
  EXPECT_THAT(block.log.text(), HasSubstr("BrentBracketingResidualAccepted"));
}

TEST(BrentSolver, LaterSolveReadsTheAttributesAgain) {
  BrentBlock block([](double y) { return y - 3; }, {.start = {1}});
  ASSERT_EQ(block.initialize(), 0);
  // The current value 12 now exceeds the maximum and is clamped to 10 before the first evaluation,
  // and the nominal -2 is stored as 2.
  block.definition.max = {10};
  block.definition.nominal = {-2};
  block.values = {12};
  EXPECT_EQ(block.solve(), 0);
  EXPECT_THAT(block.tried, Not(Contains(12)));
  EXPECT_THAT(block.solver->initial, ElementsAre(10));
  EXPECT_THAT(block.solver->nominal, ElementsAre(2));
  EXPECT_THAT(block.log.text(), HasSubstr("StartOutOfBounds"));
}

TEST(BrentSolver, LaterSolveRefusesAnAttributeThatIsNaN) {
  const std::pair<std::vector<double> BlockDefinition::*, const char*> cases[] = {
      {&BlockDefinition::nominal, "ErrorReadingNominal"},
      {&BlockDefinition::min, "ErrorReadingMin"},
      {&BlockDefinition::max, "ErrorReadingMax"}};
  for (const auto& [attribute, node] : cases) {
    BrentBlock block([](double y) { return y - 3; }, {.start = {1}});
    ASSERT_EQ(block.initialize(), 0);
    // The pointer to member picks the attribute to spoil. The first solve has succeeded by then,
    // so the error must come from reading the attributes again.
    block.definition.*attribute = {NAN};
    EXPECT_EQ(block.solve(), 100);
    EXPECT_THAT(block.log.text(), HasSubstr(node));
  }
}

TEST(BrentSolver, NominalThatHasBecomeZeroEndsInFailure) {
  BrentBlock block([](double y) { return y - 3; }, {.start = {1}});
  ASSERT_EQ(block.initialize(), 0);
  block.definition.nominal = {0};
  block.values = {0};
  // No particular code is required, only that the solve ends and does not report success.
  EXPECT_NE(block.solve(), 0);
}

TEST(BrentSolver, StaysOnTheBranchOfTheLastCompletedStep) {
  BrentBlock block([](double y) { return y * y - 4; }, {.start = {3}});
  block.options.start_from_last_integrator_step = 1;
  const auto solve_from = [&](double y) {
    block.values = {y};
    EXPECT_EQ(block.solve(), 0);
    return block.value();
  };
  ASSERT_EQ(block.initialize(), 0);
  EXPECT_DOUBLE_EQ(solve_from(-3), 2);

  block.values = {-2.5};
  ASSERT_EQ(block.complete_step(), 0);
  EXPECT_DOUBLE_EQ(solve_from(3), -2);
}

TEST(BrentSolver, LaterSolveAllocatesNothing) {
  BrentBlock block([](double y) { return std::cos(y) - y; }, {.start = {3}});
  block.options.use_newton_for_brent = 1;
  // Recording a point would otherwise allocate when the vector grows, and be counted against the
  // solver.
  block.tried.reserve(1000);
  ASSERT_EQ(block.initialize(), 0);
  block.values = {-1};
  block.calls[RTE_BLOCK_MODE_INITIALIZE] = 0;
  EXPECT_EQ(allocations_in([&] { EXPECT_EQ(block.solve(), 0); }), 0);
}

}  // namespace
}  // namespace tarnwick::test

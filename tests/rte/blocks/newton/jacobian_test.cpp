// The Jacobian from each of its sources, and its updates between evaluations.
#include "rte/blocks/newton/jacobian.h"

#include <cmath>

#include "rte/blocks/newton/secant_update.h"
#include "tests/rte/blocks/newton/newton_block.h"

namespace tarnwick::test {
namespace {

using testing::ElementsAre;
using CalculationMode = rte_block_solver_jacobian_calculation_mode_t;

// Column by column: J = (1 2; 3 4) comes out as 1, 3, 2, 4, the order in which the expected lists
// below are written.
std::vector<double> entries(const DenseMatrix& matrix) {
  return {matrix.values().begin(), matrix.values().end()};
}

// Sets a block up at `point` with any residual, by first solving one that has its root there.
class BlockAt : public NewtonBlock {
 public:
  BlockAt(const BlockDefinition& block, const Options& settings) : NewtonBlock(block, settings) {
    definition.residual = shifted(block.start, block.start).residual;
    initialize();
    definition.residual = block.residual;
    log.lines.clear();
    calls.clear();
  }
};

// The quotient of x^2 over an increment h is 2 x + h, which shows the side and the weights used.
TEST(Differences, TakeTheSidesThatTheModeAndTheBoundsAllow) {
  // A power of two, like the points in the table, so the squares and quotients carry practically
  // no rounding error and 1e-14 can serve as tolerance.
  constexpr double h = 0.125;
  constexpr double kNone = kNotGiven;
  struct Case {
    const char* name;
    int mode;
    double x, min, max;
    // A forward quotient gives +h and a backward one -h, so a forward weight w gives (2w - 1) h.
    // With the maximum 1.5 h away the excess of h/2 means w = 3/4. A central difference whose
    // forward half is cut to h/2 gives (h^2/4 - h^2) / (1.5 h) = -h/2.
    double excess;  // Over the true derivative.
  };
  const Case cases[] = {
      {"one-sided, away from zero", 0, -0.5, -kNone, kNone, -h},
      {"one-sided, back from a bound", 0, 0.5, -kNone, 0.5, -h},
      {"central", 1, 0.5, -kNone, kNone, 0},
      {"central, at a bound", 1, 0.5, 0.5, kNone, h},
      {"central, cut by a bound", 1, 0.5, -kNone, 0.5 + h / 2, -h / 2},
      {"far from a bound", 2, 0.5, -kNone, 1, h},
      {"fading towards a maximum", 2, 0.5, -kNone, 0.5 + 1.5 * h, h / 2},
      {"fading towards a minimum", 2, -0.5, -0.5 - 1.25 * h, kNone, -h / 4},
      {"near zero, not asked for", 2, h / 2, -kNone, kNone, h},
      {"fading towards zero", 3, -h / 2, -kNone, kNone, -h / 2},
      {"central after the first run", 4, 0.5, -kNone, kNone, 0},
      {"no small residual yet", 7, 0.5, -kNone, kNone, h},
  };
  for (const Case& c : cases) {
    BlockAt block({.start = {c.x},
                   .residual = always_succeeding([](In x, Out f) { f[0] = x[0] * x[0]; }),
                   .min = {c.min},
                   .max = {c.max}},
                  {.jacobian_calculation_mode = static_cast<CalculationMode>(c.mode),
                   .jacobian_finite_difference_delta = h});
    ASSERT_EQ(newton::kin_dF(block.get()), 0) << c.name;
    EXPECT_NEAR(block.get()->J(0, 0), 2 * c.x + c.excess, 1e-14) << c.name;
    // The differences move x, and must put back exactly the value they found.
    EXPECT_EQ(block.get()->x[0], c.x) << c.name;
  }
}

TEST(Differences, SkipAFixedVariableAndASideThatFailsButNotBothSides) {
  // The residual succeeds only for x[1] within these limits. Both are captured by reference, so
  // the test can close either side between calls; the set-up solve uses another residual and is
  // not affected.
  double lowest = 0, highest = 0;
  const auto residual = [&](In x, Out f) {
    f[0] = x[0] + 2 * x[1];
    f[1] = x[0] + 3 * x[1];
    return lowest <= x[1] && x[1] <= highest ? 0 : 1;
  };
  BlockAt block(
      {.start = {1, 0}, .residual = residual, .min = {1, -kNotGiven}, .max = {1, kNotGiven}},
      {.jacobian_calculation_mode = rte_central_diffs_at_bound_and_zero_jacobian_calculation_mode});
  for (const double side : {-1.0, 1.0}) {
    lowest = std::min(side, 0.0);
    highest = std::max(side, 0.0);
    EXPECT_EQ(newton::kin_dF(block.get()), 0);
    // Equal bounds fix x[0], so its column stays zero although the true derivatives are 1 and 1.
    // The column of x[1] comes from the one side that still succeeds.
    EXPECT_THAT(entries(block.get()->J), is_near({0, 0, 2, 3}, 1e-7));
  }
  // Now only the point itself can be evaluated, which leaves x[1] without any quotient.
  lowest = highest = 0;
  EXPECT_NE(newton::kin_dF(block.get()), 0);
}

// Tridiagonal, with 3 - 4 x on the diagonal, -1 below it and -2 above.
BlockDefinition tridiagonal_with_pattern(double mark) {
  BlockDefinition block = definition_of(nonlinear_system("BroydenTridiagonal"));
  block.jacobian = [mark](double*, double** pattern, int) {
    for (int j = 0; j < 10; ++j) {
      // The outer index is the column. The entries mark where derivatives may be nonzero and are
      // not derivatives: the tests pass -2 and 1 and expect the same matrix.
      for (int i = 0; i < 10; ++i) pattern[j][i] = std::abs(i - j) <= 1 ? mark : 0;
    }
    return 0;
  };
  return block;
}

void expect_tridiagonal(const DenseMatrix& J) {
  for (int j = 0; j < 10; ++j) {
    for (int i = 0; i < 10; ++i) {
      // The diagonal is 3 - 4 x at the start, where each x is -1, hence 7.
      const double expected = i == j ? 7 : i == j + 1 ? -1 : i == j - 1 ? -2 : 0;
      EXPECT_NEAR(J(i, j), expected, 1e-6) << i << ", " << j;
    }
  }
}

constexpr Options kCompressed = {.jacobian_calculation_mode =
                                     rte_compression_jacobian_calculation_mode};

TEST(CompressedDifferences, NeedThreeEvaluationsForATridiagonalMatrix) {
  BlockAt block(tridiagonal_with_pattern(-2), kCompressed);
  ASSERT_EQ(newton::evaluate_jacobian(block.get()), 0);
  expect_tridiagonal(block.get()->J);
  // Columns three apart share no row, so {0, 3, 6, 9}, {1, 4, 7} and {2, 5, 8} can each be moved
  // together. The 1 is the evaluation needed besides these groups.
  EXPECT_EQ(block.calls[RTE_BLOCK_MODE_RESIDUAL], 1 + 3);
}

TEST(CompressedDifferences, GiveWayToSingleColumnsWhenAGroupFailsOrThePatternIsCorrupt) {
  BlockAt block(tridiagonal_with_pattern(1), kCompressed);
  // The capture copies the residual before the assignment replaces it; a call through the
  // definition would make the wrapper call itself.
  block.definition.residual = [plain = block.definition.residual](In x, Out f) {
    // x[4] starts at -1, so a decrease is refused and an increase is not. The refusal spoils the
    // whole group of column 4, yet that column can still be had from its other side.
    return x[4] < -1 ? 1 : plain(x, f);
  };
  ASSERT_EQ(newton::evaluate_jacobian(block.get()), 0);
  expect_tridiagonal(block.get()->J);
  EXPECT_EQ(block.nodes("CompressedJacobianEvaluation"), 1);

  // A plain NewtonBlock, because the message comes during initialization and BlockAt would have
  // cleared it from the log.
  NewtonBlock corrupt(tridiagonal_with_pattern(std::nan("")), kCompressed);
  EXPECT_EQ(corrupt.initialize(), 0);
  EXPECT_EQ(corrupt.nodes("ColumnPartitioning"), 1);
}

TEST(JacobianCheck, NamesTheEntriesInWhichTheBlockIsWrong) {
  const auto residual = [](In x, Out f) {
    f[0] = x[0] + 2 * x[1];
    f[1] = 3 * x[0] + 4 * x[1];
  };
  BlockDefinition definition = {.start = {1, 1}, .residual = always_succeeding(residual)};
  BlockAt without(definition, {.block_jacobian_check = 1});
  EXPECT_EQ(newton::kin_dF(without.get()), 0);
  EXPECT_EQ(without.logged("No block jacobian specified"), 1);

  definition.directional_derivative = [&](In, In dx, Out df) {
    // The residual is linear without a constant term, so applying it to dx gives the exact
    // derivative along dx. The next line then falsifies one entry, row 1 of column 0, from 3 to
    // 3.5.
    residual(dx, df);
    df[1] += 0.5 * dx[0];
    return 0;
  };
  BlockAt block(definition, {.block_jacobian_check = 1});
  EXPECT_EQ(newton::kin_dF(block.get()), 0);
  // The check reports but does not correct: the block's 3.5 stays in the matrix.
  EXPECT_THAT(entries(block.get()->J), ElementsAre(1, 3.5, 2, 4));
  // Exactly one line is logged, so the three correct entries pass in silence. In it "j" is the row
  // and "i" the column.
  EXPECT_THAT(
      block.log.lines,
      ElementsAre(testing::ContainsRegex("JacobianCheck.*\"j\">1<.*\"i\">0<.*\"analytic\"")));
}

TEST(SecantUpdate, MakesTheJacobianAgreeWithTheLastStep) {
  struct Case {
    const char* name;
    rte_block_solver_jacobian_update_mode_t mode;
    int experimental;
    // In column order. For Broyden, J p = (4, 2) falls short of dF by (2, 2). Divided by its
    // nominals p is (1, 1), so each row gains 2 (1, 0.5) / 2 = (1, 0.5), which gives (3 1.5; 1
    // 1.5). Sparse Broyden puts the whole shortfall of row 1 on its only nonzero entry: 1 + 2 / 2
    // = 2.
    std::vector<double> expected;
  };
  // Worked by hand for J = (2 1; 0 1), p = (1, 2), dF = (6, 4) and nominals (1, 2). All but the
  // second, which drops a term, satisfy J p = dF.
  const Case cases[] = {
      {"Broyden", rte_broyden_jacobian_update_mode, 0, {3, 1, 1.5, 1.5}},
      {"Broyden with zeros", rte_broyden_jacobian_update_mode, 64, {3, 0, 1.5, 1.5}},
      {"sparse Broyden", rte_reuse_jacobian_update_mode, 2048, {3, 0, 1.5, 2}},
      {"modified BFGS", rte_reuse_jacobian_update_mode, 4096, {3.5, 1.25, 1.25, 1.375}},
  };
  for (const Case& c : cases) {
    BlockDefinition definition = shifted({0, 0}, {0, 0});
    definition.nominal = {1, 2};
    BlockAt block(definition, {.jacobian_update_mode = c.mode,
                               .residual_equation_scaling_mode = rte_residual_scaling_none,
                               .experimental_mode = c.experimental});
    std::ranges::copy(std::vector{2.0, 0.0, 1.0, 1.0}, block.get()->J.data());
    // Less b = (1, 1) this is the dF = (6, 4) of the worked example.
    block.record().last_residual = {7, 5};
    const std::vector b = {1.0, 1.0};
    newton::update_jacobian(block.get(), std::vector{1.0, 2.0}, b);
    EXPECT_THAT(entries(block.get()->J), is_near(c.expected, 1e-14)) << c.name;
    // A step of zero length says nothing about the slope, and its square would be the divisor of
    // the update, so the matrix has to stay as it is.
    newton::update_jacobian(block.get(), std::vector{0.0, 0.0}, b);
    EXPECT_THAT(entries(block.get()->J), is_near(c.expected, 1e-14)) << c.name << ", no step";
  }
}

}  // namespace
}  // namespace tarnwick::test

// The table of progress and the reports of failure.
#include "tests/rte/blocks/newton/newton_block.h"

namespace tarnwick::test {
namespace {

using testing::ContainsRegex;
using testing::ElementsAre;
using testing::HasSubstr;

// Runs small problems with known iterates or known defects and compares the text logged for them:
// the progress table row by row, the failure reports by pattern. The cases share kOneRun, which
// turns residual scaling off, so the rows show raw residuals and no rescaled run adds a second
// table.
constexpr Options kOneRun = {.residual_equation_scaling_mode = rte_residual_scaling_none};

std::vector<std::string> progress_rows(const NewtonBlock& block) {
  std::vector<std::string> rows = block.log.lines;
  std::erase_if(rows, [](const std::string& line) { return occurrences(line, "<Progress>") == 0; });
  return rows;
}

TEST(NewtonLog, TabulatesEachIterationWithItsStartAndItsStep) {
  // The root (4, 3) lies beyond the maximum of 2, which halves the first step and holds the second.
  BlockDefinition definition = shifted({0, 0}, {4, 3});
  definition.max = {2, kNotGiven};
  Options options = kOneRun;
  options.max_iter = 2;
  NewtonBlock block(definition, options, kLogLevelInfo);
  EXPECT_EQ(block.initialize(), KIN_MAXITER_REACHED);
  // The norm of x - root is 5 at (0, 0), 2.5 at (2, 1.5) after half the step (4, 3), and 2 at (2,
  // 3), where x_0 stays at its maximum and only x_1 moves. The index beside max_res counts from 1.
  EXPECT_THAT(
      progress_rows(block),
      ElementsAre(
          HasSubstr(
              "iter       res_norm      max_res: ind   nlb  nab   lambda_max: ind      lambda"),
          HasSubstr(
              "   1J    5.0000e+00 -4.0000e+00:   1     1    0   5.0000e-01:   1   5.0000e-01"),
          HasSubstr(
              "   2     2.5000e+00 -2.0000e+00:   1     1    1   1.0000e+00        1.0000e+00"),
          HasSubstr("   3     2.0000e+00 -2.0000e+00:   1\"")));
  EXPECT_EQ(block.logged("<KinsolError category=\"error\">"), 1);
  EXPECT_THAT(block.log.text(), ContainsRegex("kinsol_exit_flag.*KIN_MAXITER_REACHED"));

  // After initialization the same failure is logged as a warning.
  block.values = {0, 0};
  EXPECT_EQ(block.solve(1), KIN_MAXITER_REACHED);
  EXPECT_EQ(block.logged("<KinsolError category=\"warning\">"), 1);
}

TEST(NewtonLog, GivesAnAcceptedStartAHeaderAndOneRow) {
  NewtonBlock block(shifted({1}, {1}), kOneRun, kLogLevelInfo);
  EXPECT_EQ(block.initialize(), 0);
  EXPECT_THAT(progress_rows(block), ElementsAre(HasSubstr("isheader"),
                                                HasSubstr("   1J    0.0000e+00  0.0000e+00:   1")));
}

TEST(NewtonLog, NamesTheBoundsAndTheLargestResidualsWhenTheLineSearchFails) {
  BlockDefinition definition = shifted(std::vector(11, 0.0), {5, 6, 7, 1, 8, 9, 10, 11, 2, 3, -4});
  // With minimum, maximum and start equal, no variable can move, so the line search has to fail.
  definition.min = definition.max = definition.start;
  NewtonBlock block(definition, kOneRun, 0);
  EXPECT_EQ(block.initialize(), KIN_LINESEARCH_NONCONV);
  EXPECT_THAT(block.log.text(), ContainsRegex("variables_at_min\">\"#r110#\"<"));
  // Residuals are ranked by size and counted from 0: entry 7 is 0 - 11 = -11, while entry 3, only
  // -1, is the one left out.
  EXPECT_THAT(block.log.text(),
              ContainsRegex("displaying 10 out of 11.*\n.*Residuals:\n *7: -1.1"));
  EXPECT_EQ(block.logged(": value="), 10);
  EXPECT_EQ(block.logged("3: value="), 0);
  EXPECT_EQ(block.nodes("KinsolError"), 0);
}

TEST(NewtonLog, PointsAtTheVariableAndTheEquationThatMakeAJacobianSingular) {
  const auto residual = [](In x, Out f) {
    f[0] = 1;
    f[1] = x[0] - 2;
  };
  NewtonBlock block({.start = {0, 0}, .residual = always_succeeding(residual)}, kOneRun, 0);
  EXPECT_NE(block.initialize(), 0);
  // x_1 enters neither equation and f_0 is constant, so column 2 and row 1 are zero, counted from
  // 1, while the residual is counted from 0.
  EXPECT_THAT(block.log.text(), ContainsRegex("<ZeroColumnJacobian.*\"column\">2<.*\n.*#r101#"));
  EXPECT_THAT(block.log.text(), ContainsRegex("<ZeroRowJacobian.*\"row\">1<.*\"residual\">0<"));
}

}  // namespace
}  // namespace tarnwick::test

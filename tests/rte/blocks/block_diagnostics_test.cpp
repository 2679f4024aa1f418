/*
 * Checks how illegal numbers in a block are classified and reported. A plain array check sorts
 * values into legal, NaN, infinite and too large for their nominals. The block-level functions
 * build on such a classification and name the offenders in the log, by value reference for
 * iteration variables and by index for residuals. Scalar functions have their own one-line
 * records. The last test covers the report on start values that were not given when the first
 * solve of a block fails.
 */
#include "rte/blocks/block_diagnostics.h"

#include <gmock/gmock.h>

#include <array>
#include <limits>

#include "tests/rte/blocks/test_block.h"

namespace tarnwick::test {
namespace {

using ::testing::AllOf;
using ::testing::ContainsRegex;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The limit is 1e30 times the nominal, so with a nominal of 2 the value 2e30 is still legal and
// 2.1e30 is not. Classes are 0 for legal, 1 for NaN, 2 for infinite and 3 for beyond the limit.
TEST(IllegalValues, AreClassifiedAgainstTheirNominals) {
  const std::array values = {2e30, -2e30, 2.1e30, -2.1e30, -kInf, kNaN};
  const std::array nominals = {2.0, 2.0, 2.0, 2.0, 2.0, 2.0};
  std::array<int, 6> classes{};
  // Starting at 1 shows that the check resets them even if it finds nothing.
  int nans = 1, infs = 1, limits = 1;
  const auto check = [&](int n) {
    return rte_check_illegal_values(classes.data(), nominals.data(), values.data(), n, &nans, &infs,
                                    &limits);
  };
  EXPECT_EQ(check(2), 0);
  EXPECT_THAT((std::array{nans, infs, limits}), ElementsAre(0, 0, 0));
  EXPECT_EQ(check(5), -1);
  // These are flags and not counts: two values are beyond the limit, yet the result is 1.
  EXPECT_THAT((std::array{nans, infs, limits}), ElementsAre(0, 1, 1));
  EXPECT_EQ(check(6), -1);
  EXPECT_THAT(classes, ElementsAre(0, 0, 3, 3, 2, 1));
}

TEST(IllegalValues, OfABlockAreNamedInTheLog) {
  TestBlock block(RTE_LINEAR_SOLVER, {.start = {0, 0, 0}});
  block.solver->nominal = {1, 1, 1};
  block.solver->value_references = {7, 8, 9};
  const std::array values = {1.0, kNaN, 1e31};
  const double* ones = block.solver->nominal.data();

  const std::array legal = {1.0, -1e30, 0.0};  // The limit itself is legal.
  EXPECT_EQ(rte_check_and_log_illegal_iv_input(block.solver.get(), legal.data(), 3), 0);
  EXPECT_EQ(
      rte_check_and_log_illegal_residual_output(block.solver.get(), legal.data(), ones, ones, 3),
      0);
  EXPECT_THAT(block.log.lines, IsEmpty());

  // NaN stands at index 1, hence reference 8, and 1e31 exceeds the limit at index 2, hence
  // reference 9. No value is infinite, so that section must be absent.
  EXPECT_EQ(rte_check_and_log_illegal_iv_input(block.solver.get(), values.data(), 3), -1);
  EXPECT_THAT(block.log.text(), AllOf(ContainsRegex("NaNIterationVariableIndices[^#]*#r8#"),
                                      ContainsRegex("LimitingValueIndices[^#]*#r9#"),
                                      HasSubstr("illegal_ivs"), Not(HasSubstr("INFIteration"))));
  block.log.lines.clear();
  // Residuals have no value references and appear by index. The result is 1 here, where the check
  // of the inputs gives -1.
  EXPECT_EQ(
      rte_check_and_log_illegal_residual_output(block.solver.get(), values.data(), ones, ones, 3),
      1);
  EXPECT_THAT(block.log.text(), AllOf(ContainsRegex("NaNResidualIndices[^0-9]*1[^0-9]"),
                                      HasSubstr("illegal_residuals")));

  block.log.lines.clear();
  // A low log level silences the report but must not change the verdict.
  block.log.callbacks.log_options.log_level = 2;
  EXPECT_EQ(rte_check_and_log_illegal_iv_input(block.solver.get(), values.data(), 3), -1);
  EXPECT_THAT(block.log.lines, IsEmpty());
}

TEST(IllegalValues, OfAScalarFunctionGetOneLineUnderTheCallersLabel) {
  RecordedLog log;
  const int infinite = kInfiniteValue;
  const double input = 3.0;
  rte_log_illegal_input(log.get(), &infinite, 1, 0, 1, 0, &kInf, "f", 0, nullptr, kLogLevelWarning,
                        "function");
  EXPECT_THAT(log.lines.back(), AllOf(HasSubstr("<IllegalVariableInput"),
                                      HasSubstr("INF as input to <value name=\"function\">f<")));
  rte_log_illegal_output(log.get(), &infinite, 1, 1, &input, &kInf, 0, 1, 0, "f", 0,
                         kLogLevelWarning, "function");
  // The record for an output also shows the input that led to it, here 3.0.
  EXPECT_THAT(log.lines.back(),
              AllOf(HasSubstr("<IllegalOutput"), ContainsRegex("INF as output from .*>f<.*3\\.0")));
}

TEST(MissingStartValues, AreReportedForNewtonBlocksOnly) {
  for (const auto kind : {RTE_KINSOL_SOLVER, RTE_LINEAR_SOLVER}) {
    // Only the second variable has a start value, so the other two are reported and #r101# must
    // not appear.
    TestBlock block(kind, {.start = {0, 0, 0}, .start_set = {0, 1, 0}});
    // The report is about a failed initialization, so the solver is replaced by one that fails at
    // once.
    block.solver->solve = [](rte_block_solver_t*) { return -1; };
    block.initialize();
    rte_block_log_missing_start_values_init_failure(block.solver.get());

    // As 1 or 0 it scales the expected counts, so the linear block must log none of this.
    const int reported = kind == RTE_KINSOL_SOLVER;
    const std::string log = block.log.text();
    EXPECT_EQ(occurrences(log, "<InitializationFailureInfo"), reported);
    EXPECT_EQ(occurrences(log, "defaulting to 0.0!"), 2 * reported);
    EXPECT_EQ(occurrences(log, "#r102#"), 2 * reported);
    EXPECT_EQ(occurrences(log, "#r101#"), 0);
  }
}

}  // namespace
}  // namespace tarnwick::test

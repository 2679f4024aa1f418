// The real-time solver on a block.
#include "rte/blocks/realtime_solver.h"

#include <gmock/gmock.h>

#include <array>
#include <cmath>

#include "tests/harness/allocation_counter.h"
#include "tests/rte/blocks/test_block.h"

namespace tarnwick::test {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr rte_block_solver_options_t kBroyden{.jacobian_update_mode =
                                                  rte_broyden_jacobian_update_mode};

const rte_realtime_solver_t& record_of(const TestBlock& block) {
  return block.solver->record<rte_realtime_solver_t>();
}

// Has the root (1, -2).
BlockDefinition affine_block() {
  return {.start = {40, -70}, .residual = always_succeeding([](In x, Out f) {
                                f[0] = x[0] + 2 * x[1] + 3;
                                f[1] = 3 * x[0] + 4 * x[1] + 5;
                              })};
}

// Started far from the root, where the residual is (-97, -155). A Newton step is exact for an
// affine system up to the error of the difference quotients, so the first iteration does the work
// and the second finds nothing left to correct.
TEST(RealtimeSolver, SolvesAnAffineSystemInOneStepAndConfirmsItInTheNext) {
  TestBlock block(RTE_REALTIME_SOLVER, affine_block(), {.res_tol = 1e-4}, kLogLevelDebug);
  EXPECT_EQ(block.initialize(), 0);
  EXPECT_THAT(block.values, ElementsAre(DoubleNear(1, 1e-9), DoubleNear(-2, 1e-9)));
  EXPECT_EQ(record_of(block).nbr_iterations, 2);
  // The matrix has the rows (1, 2) and (3, 4). Its 1-norm is 6 and that of its inverse is 3.5,
  // which gives 1 / (6 * 3.5) = 1/21.
  EXPECT_NEAR(record_of(block).last_jacobian_rcond, 1.0 / 21, 1e-6);

  const std::string log = block.log.text();
  EXPECT_EQ(occurrences(log, "res_norm"), 1);
  EXPECT_THAT(log, HasSubstr("   1J   "));
  EXPECT_THAT(log, HasSubstr("   2    "));
  EXPECT_THAT(log, HasSubstr("RealtimeConvergence"));
}

TEST(RealtimeSolver, FollowsAMovingRootFromWarmStarts) {
  for (const rte_block_solver_options_t& options : {rte_block_solver_options_t{}, kBroyden}) {
    // The residual captures the angle by reference, so advancing the loop moves the root under a
    // solver that already exists. The angle must outlive the block for that reason.
    double angle = 0.5;
    // The point of the unit circle at that angle.
    const auto residual = always_succeeding([&](In x, Out f) {
      f[0] = x[0] * x[0] + x[1] * x[1] - 1;
      f[1] = std::atan2(x[1], x[0]) - angle;
    });
    TestBlock block(RTE_REALTIME_SOLVER, {.start = {0.9, 0.5}, .residual = residual}, options);
    // Each solve starts from the values that the last one left, 0.02 rad behind the new root. The
    // range stops short of pi, where atan2 jumps to -pi and the second equation would be
    // discontinuous.
    for (; angle < 2.5; angle += 0.02) {
      ASSERT_EQ(block.solve(), 0);
      EXPECT_THAT(block.values, ElementsAre(DoubleNear(std::cos(angle), 1e-6),
                                            DoubleNear(std::sin(angle), 1e-6)));
    }
    EXPECT_EQ(record_of(block).nbr_non_convergence, 0);
  }
}

TEST(RealtimeSolver, BroydenModeRenewsTheJacobianOnlyWhenItMust) {
  TestBlock block(RTE_REALTIME_SOLVER, affine_block(), kBroyden, kLogLevelInfo);
  // Counts over the whole log, so the expectations below are running totals. It needs the info
  // level set above.
  const auto jacobians = [&] { return occurrences(block.log.text(), "1JB"); };
  ASSERT_EQ(block.initialize(), 0);
  // An ordinary second solve keeps the Jacobian of the first and leaves the total at 1. An event,
  // and then the loss of the factorization, each add one.
  ASSERT_EQ(block.solve(), 0);
  EXPECT_EQ(jacobians(), 1);
  ASSERT_EQ(block.solve_at_event(), 0);
  EXPECT_EQ(jacobians(), 2);
  block.solver->solver->drop_factorization(block.solver.get());
  ASSERT_EQ(block.solve(), 0);
  EXPECT_EQ(jacobians(), 3);
}

TEST(RealtimeSolver, BroydenModeRecoversFromAFailedFirstSolve) {
  TestBlock block(RTE_REALTIME_SOLVER, affine_block(), kBroyden);
  // The block reads its definition anew at each call, so swapping the residual changes what the
  // existing solver sees. The solve that follows the failure has no Jacobian from an earlier
  // success to fall back on, even though it is not an initialization.
  block.definition.residual = [](In, Out) { return 1; };
  ASSERT_EQ(block.initialize(), -1);
  block.definition = affine_block();
  EXPECT_EQ(block.solve(), 0);
  EXPECT_THAT(block.values, ElementsAre(DoubleNear(1, 1e-6), DoubleNear(-2, 1e-6)));
}

TEST(RealtimeSolver, BroydenUpdateMeetsTheSecantConditionUnlessTheStepVanishes) {
  // The matrix is stored by columns, so its rows are (1, 2) and (3, 4). The step (2, 0) must be
  // mapped to -df = (10, -6), but J maps it to (2, 6). The difference (8, -12), times the step and
  // divided by its squared length 4, adds (4, -6) to the first column and nothing to the second.
  std::array<double, 4> jacobian{1, 3, 2, 4};
  std::array<double, 2> df{-10, 6};
  rte_realtime_solver_broyden_update(jacobian.data(), df.data(), std::array{2.0, 0.0}.data(), 2);
  EXPECT_THAT(jacobian, ElementsAre(5, -3, 2, 4));
  // The squared length of this step is 8.1e-15, too small a divisor for a useful correction, so
  // the matrix has to stay exactly as it was.
  rte_realtime_solver_broyden_update(jacobian.data(), df.data(), std::array{9e-8, 0.0}.data(), 2);
  EXPECT_THAT(jacobian, ElementsAre(5, -3, 2, 4));
}

TEST(RealtimeSolver, AcceptsTheTenthIterateWithAWarning) {
  const auto residual = always_succeeding([](In x, Out f) { f[0] = x[0] * x[0]; });
  TestBlock block(RTE_REALTIME_SOLVER, {.start = {1}, .residual = residual});
  EXPECT_EQ(block.initialize(), 0);

  double chord_iterate = 1;
  // The slope 2 at the start is kept for all ten iterations, giving 1, 0.5, 0.375 and so on. At
  // the double root this converges too slowly to meet the tolerance, yet the solve returns 0 and
  // only the counter and the log tell of it.
  for (int i = 0; i < 10; ++i) chord_iterate -= chord_iterate * chord_iterate / 2;
  EXPECT_NEAR(block.values[0], chord_iterate, 1e-7);
  EXPECT_EQ(record_of(block).nbr_non_convergence, 1);
  EXPECT_THAT(block.log.text(), HasSubstr("RealtimeNonConvergence"));
}

TEST(RealtimeSolver, DifferencesOnTheSideThatEvaluates) {
  const auto residual = [](In x, Out f) {
    f[0] = 2 * x[0] - 1;
    // The start lies on the edge of the region that evaluates, so an increment upward fails and
    // the difference has to be taken downward.
    return x[0] > 1 ? 1 : 0;
  };
  TestBlock block(RTE_REALTIME_SOLVER, {.start = {1}, .residual = residual});
  EXPECT_EQ(block.initialize(), 0);
  EXPECT_NEAR(block.values[0], 0.5, 1e-9);
}

TEST(RealtimeSolver, FailsWithAReasonRatherThanAcceptNaN) {
  const struct {
    double (*f)(double);
    const char* node;
  } cases[] = {
      {[](double) -> double { return NAN; }, "BlockEvaluationFailed"},
      {[](double x) { return std::sqrt(x) + 1; }, "BlockEvaluationFailed"},
      {[](double x) { return x == 1 ? 1.0 : NAN; }, "BlockJacobianFailed"},
      {[](double) { return 1.0; }, "BlockJacobianFactorizationFailed"},
      // The difference quotients overflow, and so the factors hold NaN.
      {[](double x) { return x == 1 ? -1e305 : 1e305; }, "BlockJacobianSolveFailed"},
  };
  for (const auto& each : cases) {
    // The callback reports success even for NaN, so the solver has to notice the values
    // themselves. The square root, for instance, gives NaN only after the first step, from 1 to
    // -3. Two equations are needed for the overflow case: eliminating the first column divides
    // infinity by infinity, while a single equation would leave just an infinite pivot.
    const auto residual = always_succeeding([&](In x, Out f) {
      f[0] = each.f(x[0]);
      f[1] = each.f(x[0]) + each.f(x[1]);
    });
    TestBlock block(RTE_REALTIME_SOLVER, {.start = {1, 1}, .residual = residual}, {},
                    kLogLevelVerbose);
    EXPECT_EQ(block.initialize(), -1) << each.node;
    EXPECT_THAT(block.log.text(), HasSubstr(each.node));
    // A failed solve must still close each log node it opened, or later messages would be nested
    // inside it.
    EXPECT_EQ(rte_log_get_current_node(block.log.get()).inner_id, rte_log_node_t{}.inner_id);
  }
}

TEST(RealtimeSolver, LaterSolveAllocatesNothing) {
  TestBlock block(RTE_REALTIME_SOLVER, affine_block(), kBroyden);
  ASSERT_EQ(block.initialize(), 0);
  // Going back to the start makes the measured solve iterate again, and solving at an event makes
  // it renew the Jacobian too, so both paths are covered.
  block.values = block.definition.start;
  EXPECT_EQ(allocations_in([&] { EXPECT_EQ(block.solve_at_event(), 0); }), 0);
}

}  // namespace
}  // namespace tarnwick::test

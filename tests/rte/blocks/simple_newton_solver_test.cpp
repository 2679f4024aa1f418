// The textbook Newton iteration on a block.
#include "rte/blocks/simple_newton_solver.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

#include "tests/harness/allocation_counter.h"
#include "tests/rte/blocks/nonlinear_systems.h"
#include "tests/rte/blocks/test_block.h"

namespace tarnwick::test {
namespace {

TEST(SimpleNewtonSolver, SolvesThePublishedSystems) {
  for (const NonlinearSystem& system :
       nonlinear_systems_except({"Chebyquad7", "Chebyquad8", "Chebyquad9"})) {
    TestBlock block(RTE_SIMPLE_NEWTON_SOLVER, definition_of(system));
    EXPECT_EQ(block.initialize(), 0) << system.name;
    EXPECT_LT(system.residual_norm(block.values), 1e-8) << system.name;

    // Cleared so that the count covers the second solve alone, which starts at the accepted root
    // and may spend just one residual on confirming it.
    block.calls.clear();
    EXPECT_EQ(block.solve(), 0);
    EXPECT_EQ(block.calls[RTE_BLOCK_MODE_RESIDUAL], 1) << system.name;
  }
}

TEST(SimpleNewtonSolver, GivesUpWithoutARoot) {
  TestBlock block(RTE_SIMPLE_NEWTON_SOLVER, definition_of(nonlinear_system("Chebyquad8")));
  EXPECT_EQ(block.initialize(), -1);
}

TEST(SimpleNewtonSolver, WalksOffAPlateauByTheResidual) {
  // Up to x = 4 the residual is -1 with slope zero, so there is no Newton step to take. Moving by
  // the negated residual instead leads through 1.5, 2.5 and 3.5 to 4.5, where the slope is 1 and a
  // Newton step lands on 5.
  const auto residual = always_succeeding([](In x, Out f) { f[0] = std::max(x[0], 4.0) - 5; });
  TestBlock block(RTE_SIMPLE_NEWTON_SOLVER, {.start = {0.5}, .residual = residual});
  EXPECT_EQ(block.initialize(), 0);
  EXPECT_NEAR(block.values[0], 5, 1e-8);
}

// The four are at the start, for the Jacobian, at the start again and after the step.
TEST(SimpleNewtonSolver, AnyFailedEvaluationFailsTheSolve) {
  for (int failing = 1; failing <= 4; ++failing) {
    int count = 0;
    const auto residual = [&](In x, Out f) {
      const bool fails = ++count == failing;
      // A failing evaluation leaves a residual of zero, which looks like a root, so only the
      // return value can tell the solver of the failure.
      f[0] = fails ? 0 : x[0] - 2;
      return fails ? 1 : 0;
    };
    TestBlock block(RTE_SIMPLE_NEWTON_SOLVER, {.start = {0}, .residual = residual});
    EXPECT_EQ(block.initialize(), -1) << failing;
  }
}

TEST(SimpleNewtonSolver, LaterSolveAllocatesNothing) {
  TestBlock block(RTE_SIMPLE_NEWTON_SOLVER, definition_of(nonlinear_system("Rosenbrock")));
  ASSERT_EQ(block.initialize(), 0);
  // Without this the second solve would begin at the root and measure no iteration.
  block.values = block.definition.start;
  EXPECT_EQ(allocations_in([&] { EXPECT_EQ(block.solve(), 0); }), 0);
}

}  // namespace
}  // namespace tarnwick::test

// Powell's hybrid method on a block.
#include "rte/blocks/minpack_solver.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "tests/harness/allocation_counter.h"
#include "tests/rte/blocks/nonlinear_systems.h"
#include "tests/rte/blocks/test_block.h"

namespace tarnwick::test {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(MinpackSolver, SolvesThePublishedSystemsWithEitherScaling) {
  for (const NonlinearSystem& system : nonlinear_systems_except(
           {"FreudensteinRoth", "PowellSingular", "Chebyquad8", "Trigonometric"})) {
    for (const auto scaling : {rte_iter_var_scaling_nominal, rte_iter_var_scaling_heuristics}) {
      SCOPED_TRACE(testing::Message() << system.name << ", scaling " << scaling);
      TestBlock block(RTE_MINPACK_SOLVER, definition_of(system),
                      {.res_tol = 1e-10, .iteration_variable_scaling_mode = scaling});
      EXPECT_EQ(block.initialize(), 0) << block.log.text();
      EXPECT_LT(system.residual_norm(block.values), 1e-8);
    }
  }
}

TEST(MinpackSolver, SystemWithoutARootFailsAndLeavesTheModelAtTheBestPoint) {
  TestBlock block(RTE_MINPACK_SOLVER, definition_of(nonlinear_system("Chebyquad8")));
  EXPECT_EQ(block.initialize(), -1);
  EXPECT_THAT(block.log.text(), HasSubstr("not making good progress"));
  EXPECT_EQ(block.values, block.solver->x);
}

// hybrj also reports a step below its tolerance where f is flat but far from zero, as at a minimum
// of |f| or on the way to a root far off, and where a difference across a step or a kink makes the
// slope that scales the residual huge.
TEST(MinpackSolver, BlockWithoutARootNearItsStartFailsWithAReason) {
  std::vector<NonlinearSystem> cases = all_rootless_systems();
  std::ranges::move(far_rootless_systems(), std::back_inserter(cases));
  cases.push_back({"FlatFarFromItsRoot", {0.9}, [](In x, Out f) {
                     f[0] = 2 * x[0] * std::exp(-20.0) - 2 * std::exp(-20 * x[0]) + 1;
                   }});
  for (const NonlinearSystem& system : cases) {
    for (const auto scaling : {rte_residual_scaling_auto, rte_residual_scaling_none}) {
      for (const auto variables : {rte_iter_var_scaling_nominal, rte_iter_var_scaling_heuristics}) {
        for (const int brent : {0, 1}) {
          SCOPED_TRACE(testing::Message() << system.name << ", residual scaling " << scaling
                                          << ", variable scaling " << variables << ", " << brent);
          TestBlock block(RTE_MINPACK_SOLVER, definition_of(system),
                          {.use_Brent_in_1d_flag = brent,
                           .residual_equation_scaling_mode = scaling,
                           .iteration_variable_scaling_mode = variables});
          EXPECT_EQ(block.initialize(), -1) << "|f| " << largest_residual(system, block.values);
          EXPECT_EQ(block.solve(1), -1) << "|f| " << largest_residual(system, block.values);
          EXPECT_THAT(block.log.text(), HasSubstr(R"(category="error")"));
        }
      }
    }
  }
}

// f_0 = 1e12 (x_0^2 - 2) and f_1 = x_1 - x_0: at the root f_0 is lost in the rounding errors of its
// terms, above the tolerance of its nominal, so the point is confirmed by a Jacobian there. The
// model is to hold the root, not a point of the differences beside it.
TEST(MinpackSolver, LeavesTheModelAtARootThatItsTermsJudge) {
  const NonlinearSystem system{"LargeTerms", {1, 1}, [](In x, Out f) {
                                 f[0] = 1e12 * (x[0] * x[0] - 2);
                                 f[1] = x[1] - x[0];
                               }};
  TestBlock block(RTE_MINPACK_SOLVER, definition_of(system));
  ASSERT_EQ(block.initialize(), 0) << block.log.text();
  const double root = std::sqrt(2.0);
  EXPECT_THAT(block.values, ElementsAre(DoubleNear(root, 1e-15), DoubleNear(root, 1e-15)));
}

// Where the check looks beside the accepted point, to either side of a jump across zero or along
// Newton steps from a point that a coarse tolerance accepts, the model is to stand at that point
// again, as the block's x does.
TEST(MinpackSolver, LeavesTheModelAtTheAcceptedPointAfterTheCheckLooksBesideIt) {
  const auto jump = [](In x, Out f) { f[0] = x[0] < 1 ? -1 : 1; };
  const auto scaled_square_root_of_two = [](In x, Out f) {
    f[0] = 1e10 * (x[0] * x[0] - 2);
    f[1] = x[1] - x[0];
  };
  const double root = std::sqrt(2.0);
  const struct {
    const char* name;
    BlockDefinition block;
    rte_block_solver_options_t options;
    std::vector<double> root;
    double tolerance;
  } cases[] = {
      {"JumpAcrossZero", {.start = {1 - 5e-9}, .residual = always_succeeding(jump)}, {}, {1}, 1e-7},
      {"CoarseTolerance",
       {.start = {2, 2}, .residual = always_succeeding(scaled_square_root_of_two)},
       {.res_tol = 1e-2, .min_tol = 1e-2},
       {root, root},
       1e-2},
  };
  for (const auto& [name, definition, options, expected, tolerance] : cases) {
    TestBlock block(RTE_MINPACK_SOLVER, definition, options);
    ASSERT_EQ(block.initialize(), 0) << name << block.log.text();
    EXPECT_THAT(block.solver->x, testing::Pointwise(DoubleNear(tolerance), expected)) << name;
    EXPECT_EQ(block.values, block.solver->x) << name;
  }
}

TEST(MinpackSolver, UsesTheDirectionalDerivativeAndLogsItsWay) {
  BlockDefinition definition = definition_of(nonlinear_system("Rosenbrock"));
  int derivatives = 0;
  definition.directional_derivative = [&](In x, In dx, Out d) {
    ++derivatives;
    d[0] = -dx[0];
    d[1] = 10 * (dx[1] - 2 * x[0] * dx[0]);
    return 0;
  };
  TestBlock block(RTE_MINPACK_SOLVER, definition, {}, kLogLevelDebug);
  EXPECT_EQ(block.initialize(), 0);
  EXPECT_THAT(block.values, ElementsAre(DoubleNear(1, 1e-8), DoubleNear(1, 1e-8)));

  const std::string log = block.log.text();
  EXPECT_GT(derivatives, 0);
  EXPECT_EQ(2 * occurrences(log, "</JacobianUpdated>"), derivatives);
  EXPECT_EQ(occurrences(log, "</MinpackInfo>"), block.solver->nb_iters);
  EXPECT_THAT(log, HasSubstr("</PowellHybridMethod>"));
}

TEST(MinpackSolver, ResidualThatIsNeverComputedIsNoSolution) {
  const struct {
    double start;
    double residual;
    int code;
    const char* node;
  } cases[] = {
      {1, 0, 1, "ErrOutput"},
      {1, 0, -1, "ErrOutput"},
      {1, NAN, 0, "NANOutput"},
      {NAN, 0, 0, "NaNInput"},
  };
  for (const auto& each : cases) {
    const auto residual = [&](In, Out f) {
      f[0] = each.residual;
      return each.code;
    };
    TestBlock block(RTE_MINPACK_SOLVER, {.start = {each.start}, .residual = residual});
    EXPECT_EQ(block.initialize(), -1) << each.node;
    EXPECT_THAT(block.log.text(), HasSubstr(each.node));
  }
}

TEST(MinpackSolver, OneVariableGetsTheToleranceThatBrentWouldReach) {
  const auto residual = always_succeeding([](In x, Out f) { f[0] = std::exp(x[0]) - 3; });
  TestBlock block(RTE_MINPACK_SOLVER, {.start = {2}, .residual = residual},
                  {.res_tol = 0.1, .use_Brent_in_1d_flag = 1});
  EXPECT_EQ(block.initialize(), 0);
  EXPECT_NEAR(block.values[0], std::log(3.0), 1e-12);
}

TEST(MinpackSolver, LaterSolveAllocatesNothing) {
  TestBlock block(RTE_MINPACK_SOLVER, definition_of(nonlinear_system("Rosenbrock")));
  ASSERT_EQ(block.initialize(), 0);
  block.solver->x = block.definition.start;
  EXPECT_EQ(allocations_in([&] { EXPECT_EQ(block.solve(), 0); }), 0);
}

}  // namespace
}  // namespace tarnwick::test

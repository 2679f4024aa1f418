// The check of an accepted point, as each kind of nonlinear solver meets it.
#include "rte/blocks/root_check.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "tests/rte/blocks/nonlinear_systems.h"
#include "tests/rte/blocks/test_block.h"

namespace tarnwick::test {
namespace {

using ::testing::HasSubstr;

struct Kind {
  const char* name;
  rte_block_solver_kind_t kind;
  rte_block_solver_options_t options;
};

const Kind kNewton = {"Newton", RTE_KINSOL_SOLVER, {}};
const Kind kBrent = {"Brent", RTE_KINSOL_SOLVER, {.use_Brent_in_1d_flag = 1}};
const Kind kPowell = {"Powell", RTE_MINPACK_SOLVER, {}};

NonlinearSystem rootless_system(const std::string& name) {
  const std::vector<NonlinearSystem> all = all_rootless_systems();
  return *std::ranges::find(all, name, &NonlinearSystem::name);
}

// f = 1 below 1 and 2 above, from just below: the increment of a difference crosses the step.
TEST(RootCheck, NamesTheBlockAndTheResidualOfAPointThatIsNoRoot) {
  const NonlinearSystem step = steep_rootless_systems().front();
  ASSERT_EQ(step.name, "StepEnteredFromBelow");
  for (const auto& [name, kind, options] : {kNewton, kBrent, kPowell}) {
    TestBlock block(kind, definition_of(step), options);
    EXPECT_NE(block.initialize(), 0) << name;
    EXPECT_THAT(block.log.text(),
                HasSubstr(R"(<RootNotConfirmed category="error">No root in <value name="block">)"
                          R"(test</value>: <value name="residual">        1.0000000000000000E+00)"))
        << name;
    EXPECT_EQ(largest_residual(step, block.values), 1) << name;
  }
}

// Each reason names what the check saw: that there is no root, or only that the point is not
// confirmed.
TEST(RootCheck, SaysWhyAPointIsNoRootOrIsNotConfirmed) {
  constexpr char kNoRoot[] = R"(>No root in <value name="block">test</value>: )";
  constexpr char kNotConfirmed[] = R"(>The root in <value name="block">test</value> is not )"
                                   R"(confirmed: )";
  // The step, whose residual cannot be evaluated a little further below it.
  const auto failing_below = [](In x, Out f) {
    f[0] = x[0] < 1 ? 1 : 2;
    return x[0] < 1 - 1e-8 ? 3 : 0;
  };
  Kind aggressive = kNewton;
  aggressive.options.residual_equation_scaling_mode = rte_residual_scaling_aggressive_auto;
  const struct {
    Kind kind;
    BlockDefinition block;
    const char* verdict;
    const char* reason;
  } cases[] = {
      {kNewton, definition_of(rootless_system("StepEnteredFromBelow")), kNoRoot,
       "Newton steps from there bring the residual no nearer zero, and it is above its noise."},
      {kBrent, definition_of(rootless_system("KinkAboveZeroFromNearIt")), kNoRoot,
       "Newton steps from there bring the residual no nearer zero, and it is above its noise."},
      {kNewton, definition_of(rootless_system("KinkedPlaneAboveZero")), kNoRoot,
       "a Newton step from there goes far, as where the Jacobian is all but singular."},
      {kNewton, definition_of(drifting_cycle(10)), kNoRoot,
       "a Newton step from there goes far, as where the Jacobian is all but singular."},
      {kNewton, definition_of(rootless_system("InconsistentLines")), kNotConfirmed,
       "the Jacobian there is singular."},
      {kNewton,
       {.start = {1 - 5e-9}, .residual = failing_below},
       kNotConfirmed,
       "the residual cannot be evaluated beside it."},
      {kPowell,
       {.start = {1 - 5e-9}, .residual = failing_below},
       kNotConfirmed,
       "the residual cannot be evaluated beside it."},
      // Far out along the cycle every residual is lost in the rounding errors of its terms.
      {aggressive, definition_of(drifting_cycle(3)), kNotConfirmed,
       "it lies within the rounding errors of its terms, by which J, all but singular there, "
       "cannot tell where a root is."},
  };
  for (const auto& [kind, definition, verdict, reason] : cases) {
    TestBlock block(kind.kind, definition, kind.options);
    EXPECT_NE(block.initialize(), 0) << kind.name << " " << reason;
    const std::string log = block.log.text();
    EXPECT_THAT(log, HasSubstr(verdict)) << kind.name << " " << reason;
    EXPECT_THAT(
        log,
        HasSubstr(std::string("passed only beside the size of its slope or terms, and ") + reason))
        << kind.name;
  }
}

// A jump across zero just above a lower bound, below which the residual cannot be evaluated: the
// check looks to either side of the point only within the bound, whether or not the solver
// enforces it. Brent's own bracketing crosses a bound that is not enforced.
TEST(RootCheck, AcceptsAJumpJustAboveALowerBoundWithoutEvaluatingBelowIt) {
  constexpr double kJump = 1e-10;
  for (const auto& [base, enforcements] :
       {std::pair(kNewton, std::vector{1, 0}), std::pair(kBrent, std::vector{1})}) {
    Kind kind = base;
    for (const int enforced : enforcements) {
      SCOPED_TRACE(testing::Message() << kind.name << ", bounds enforced " << enforced);
      std::vector<double> tried;
      const BlockDefinition definition = {.start = {kJump / 2},
                                          .residual =
                                              [&](In x, Out f) {
                                                tried.push_back(x[0]);
                                                f[0] = x[0] < kJump ? -1 : 1;
                                                return x[0] < 0 ? 5 : 0;
                                              },
                                          .min = {0}};
      kind.options.enforce_bounds_flag = enforced;
      TestBlock block(kind.kind, definition, kind.options);
      EXPECT_EQ(block.initialize(), 0) << block.log.text();
      EXPECT_NEAR(block.values[0], kJump, 1e-7);
      EXPECT_THAT(tried, testing::Each(testing::Ge(0.0)));
    }
  }
}

}  // namespace
}  // namespace tarnwick::test

// The check of an accepted point, as each kind of nonlinear solver meets it.
#include "rte/blocks/root_check.h"

#include <gmock/gmock.h>

#include <string>

#include "tests/rte/blocks/nonlinear_systems.h"
#include "tests/rte/blocks/test_block.h"

namespace tarnwick::test {
namespace {

using ::testing::HasSubstr;

// f = 1 below 1 and 2 above, from just below: the increment of a difference crosses the step.
TEST(RootCheck, NamesTheBlockAndTheResidualOfAPointThatIsNoRoot) {
  const NonlinearSystem step = steep_rootless_systems().front();
  ASSERT_EQ(step.name, "StepEnteredFromBelow");
  const struct {
    const char* name;
    rte_block_solver_kind_t kind;
    rte_block_solver_options_t options;
  } kinds[] = {
      {"Newton", RTE_KINSOL_SOLVER, {}},
      {"Brent", RTE_KINSOL_SOLVER, {.use_Brent_in_1d_flag = 1}},
      {"Powell", RTE_MINPACK_SOLVER, {}},
  };
  for (const auto& [name, kind, options] : kinds) {
    TestBlock block(kind, definition_of(step), options);
    EXPECT_NE(block.initialize(), 0) << name;
    EXPECT_THAT(block.log.text(),
                HasSubstr(R"(<RootNotConfirmed category="error">No root in <value name="block">)"
                          R"(test</value>: <value name="residual">        1.0000000000000000E+00)"))
        << name;
    EXPECT_EQ(largest_residual(step, block.values), 1) << name;
  }
}

}  // namespace
}  // namespace tarnwick::test

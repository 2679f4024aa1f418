// The layout of the variable store, and the copies of previous values.
#include "rte/instance/store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <span>

#include "tests/harness/test_unit.h"

namespace tarnwick::test {
namespace {

using testing::ElementsAre;

// Numbering the variables in storage order makes each copy show its source. The counts differ from
// block to block only where that costs nothing, as the numbers are unique.
TEST(Store, PreviousValuesMirrorAllVariablesButTimeAndHomotopy) {
  const TestUnit unit({.n_states = 1,
                       .n_inputs = 1,
                       .n_algebraics = 2,
                       .n_discrete_reals = 1,
                       .n_integers = 1,
                       .n_integer_inputs = 1,
                       .n_booleans = 1,
                       .n_boolean_inputs = 1,
                       .n_string_parameters = 1,
                       .n_strings = 1,
                       .relations = {0, 0}});
  rte_t* rte = unit.rte();
  EXPECT_THAT(rte->z_t.strings.values, ElementsAre("", "", ""));
  const std::span<double> variables = std::span(rte->z).subspan(kFirstParameter);
  std::iota(variables.begin(), variables.end(), 0.0);
  rte_get_string_z(rte)[1] = "now";
  rte_copy_pre_values(rte);

  // There are 14 current variables, 0 to 13, and their copies follow directly. The copies skip 5,
  // the time, and 6, the homotopy parameter, so there are 12 of them.
  EXPECT_THAT(std::vector(variables.begin() + 14, variables.end()),
              ElementsAre(0, 1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13));
  // The slots are the parameter, the variable and its previous value. The parameter has no copy,
  // hence three slots for two strings.
  EXPECT_THAT(rte->z_t.strings.values, ElementsAre("", "now", "now"));
  // Ties each accessor to its block: the second algebraic variable takes 4, so the time is 5.
  EXPECT_THAT((std::vector{*rte_get_real_dx(rte), *rte_get_real_x(rte), *rte_get_real_u(rte),
                           *rte_get_real_w(rte), *rte_get_t(rte), *rte_get_real_d(rte),
                           *rte_get_integer_d(rte), *rte_get_integer_u(rte),
                           *rte_get_boolean_d(rte), *rte_get_boolean_u(rte), *rte_get_sw(rte)}),
              ElementsAre(0, 1, 2, 3, 5, 7, 8, 9, 10, 11, 12));
}

}  // namespace
}  // namespace tarnwick::test

/*
 * Multiplies the Jacobian of a small quadratic model by a seed vector through the fmi2 call, and
 * compares with products worked out by hand. The call puts the seeds into the store dz, lets the
 * model's callback fill in the derivatives there, and reads the unknowns from the same store. The
 * tests share one initialized instance across several calls, so they also show that neither seeds
 * nor results of an earlier call, even a failed one, leak into the next.
 */
#include "rte/instance/directional_derivative.h"

#include <gmock/gmock.h>

#include <vector>

#include "rte/instance/reports.h"
#include "rte/support/value_reference.h"
#include "tests/harness/test_unit.h"

namespace tarnwick::test {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// dx0/dt = x0 x1 and dx1/dt = x0^2 - x1 at x = (2, 3), where the Jacobian is [3 2; 4 -1].
TestModel quadratic() {
  TestModel model{.n_states = 2, .options = {{"_log_level", kLogLevelDebug}}};
  model.start_values = [](rte_t* rte) {
    rte_get_real_x(rte)[0] = 2.0;
    rte_get_real_x(rte)[1] = 3.0;
    return 0;
  };
  model.directional_derivative = [](rte_t* rte) {
    const rte_real_t* x = rte_get_real_x(rte);
    // Seeds and results lie in dz at the same offsets as the variables they belong to.
    const rte_real_t* seed = &rte->dz[rte->offs_real_x];
    rte->dz[rte->offs_real_dx] = seed[0] * x[1] + x[0] * seed[1];
    // Placed between the two results, so that a negative seed fails with the first one written and
    // the second one not.
    if (seed[0] < 0) rte_assert_failed("not differentiable", RTE_ASSERT_ERROR, "seed >= 0");
    rte->dz[rte->offs_real_dx + 1] = 2 * x[0] * seed[0] - seed[1];
    return 0;
  };
  return model;
}

class DirectionalDerivative : public ::testing::Test {
 protected:
  using References = std::vector<fmi2ValueReference>;

  void SetUp() override { ASSERT_EQ(unit.initialize(), fmi2OK); }

  std::vector<double> derivative(const References& unknowns, const References& knowns,
                                 const std::vector<double>& seed, fmi2Status expected = fmi2OK) {
    // The marker value makes visible which results the call has written.
    std::vector<double> result(unknowns.size(), kUntouched);
    EXPECT_EQ(
        fmi2_get_directional_derivative(unit.c(), unknowns.data(), unknowns.size(), knowns.data(),
                                        knowns.size(), seed.data(), result.data()),
        expected);
    // After success and failure alike, dz must refer to the instance's own storage again.
    EXPECT_EQ(unit.rte()->dz.data(), unit.rte()->dz_storage.data());
    return result;
  }

  static constexpr double kUntouched = 99.0;
  TestUnit unit{quadratic()};
  const fmi2ValueReference x = unit.rte()->offs_real_x;
  const fmi2ValueReference dx = unit.rte()->offs_real_dx;
};

TEST_F(DirectionalDerivative, IsTheJacobianTimesTheSeed) {
  EXPECT_THAT(derivative({dx, dx + 1}, {x}, {1}), ElementsAre(3, 4));
  EXPECT_THAT(derivative({dx, dx + 1}, {x + 1}, {1}), ElementsAre(2, -1));
  // The seeds follow the order of the knowns: 10 for x1 and 100 for x0. That gives 4 * 100 - 10 =
  // 390 and 3 * 100 + 2 * 10 = 320, and a state asked for as an unknown returns its own seed.
  EXPECT_THAT(derivative({dx + 1, x, dx}, {x + 1, x}, {10, 100}), ElementsAre(390, 100, 320));
  // Without knowns all seeds are zero, so nothing from the calls above may remain.
  EXPECT_THAT(derivative({dx, dx + 1}, {}, {}), ElementsAre(0, 0));
  EXPECT_THAT(unit.log, AllOf(HasSubstr("GetDirectionalDerivatives"), HasSubstr("\"derivative\"")));
}

TEST_F(DirectionalDerivative, HandsOutThePartialResultOfAFailure) {
  // The first result is -1 * 3 = -3, and the second keeps the 0 it had before the callback.
  EXPECT_THAT(derivative({dx, dx + 1}, {x}, {-1}, fmi2Error), ElementsAre(-3, 0));
  EXPECT_THAT(unit.log, HasSubstr("Evaluating the directional derivatives failed"));
  EXPECT_THAT(derivative({dx, dx + 1}, {x}, {1}), ElementsAre(3, 4));
}

TEST_F(DirectionalDerivative, TouchesNothingWhenAReferenceLiesOutsideTheStore) {
  // The number of variables is the first reference that is out of range.
  const fmi2ValueReference end = unit.rte()->n_v;
  for (const fmi2ValueReference outside : {end, RTE_VREF_INDEX_MASK, ~fmi2ValueReference{0}}) {
    // The valid dx stays unwritten too, so the references are checked before any result is handed
    // out.
    EXPECT_THAT(derivative({dx, outside}, {x}, {1}, fmi2Error),
                ElementsAre(kUntouched, kUntouched));
    EXPECT_THAT(derivative({dx}, {x, outside}, {1, 1}, fmi2Error), ElementsAre(kUntouched));
  }
  // The last valid reference is accepted, and its seed comes straight back.
  EXPECT_THAT(derivative({end - 1}, {end - 1}, {5}), ElementsAre(5));
}

}  // namespace
}  // namespace tarnwick::test

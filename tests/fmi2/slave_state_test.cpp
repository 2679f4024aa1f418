// FMU states of a slave.
#include <gtest/gtest.h>

#include <vector>

#include "fmi2/fmi2_cs.h"
#include "tests/fmi2/slave_models.h"
#include "tests/fmi2/state.h"

namespace tarnwick::test {
namespace {

// The level after each of some steps that pass both events.
std::vector<double> continuation(const Slave& slave) {
  std::vector<double> levels;
  // The refill at ln 2, about 0.693, falls in the step to 0.9 and the change of feed at time 1 in
  // the step to 1.2, so a caller must not yet have passed 0.6.
  for (const double time : {0.6, 0.9, 1.2, 2.0}) {
    EXPECT_EQ(slave.step_to(time), fmi2OK) << slave.log;
    levels.push_back(slave.x());
  }
  return levels;
}

class SlaveState : public testing::TestWithParam<rte_ode_method_t> {};
INSTANTIATE_TEST_SUITE_P(, SlaveState,
                         testing::Values(RTE_ODE_CVODE, RTE_ODE_RADAU5, RTE_ODE_EULER,
                                         RTE_ODE_RK2));

TEST_P(SlaveState, ContinuesBitForBitHereAndInAFreshInstanceWithOtherSettings) {
  TestModel model = vessel(GetParam());
  // The fresh slave below gets neither of these options and always starts with CVODE, so its
  // levels can agree bit for bit only if the state brings along what the method uses.
  model.options["_cs_rel_tol"] = 1e-4;
  model.options["_cs_step_size"] = 0.01;
  Slave slave(model);
  // This is the nominal of x, which is 1 in the fresh slave until the state is set.
  ASSERT_EQ(slave.set(kFirstParameter, 50.0), fmi2OK);
  State state(slave);
  ASSERT_EQ(slave.initialize(), fmi2OK);
  ASSERT_EQ(slave.step_to(0.3), fmi2OK);
  // Refreshing overwrites the state taken before initialization, so every continuation below
  // starts from 0.3.
  state.refresh();
  const std::vector<double> uninterrupted = continuation(slave);

  ASSERT_EQ(state.set(slave), fmi2OK);
  EXPECT_EQ(slave.time(), 0.3);
  EXPECT_EQ(continuation(slave), uninterrupted);

  ASSERT_EQ(fmi2_reset(slave.c()), fmi2OK);
  // No initialization follows the reset: the state alone must make the slave able to step.
  ASSERT_EQ(state.set(slave), fmi2OK);
  EXPECT_EQ(continuation(slave), uninterrupted);

  Slave fresh(vessel(RTE_ODE_CVODE));
  const State copy(fresh, state.image());
  EXPECT_EQ(copy.image(), state.image());
  ASSERT_EQ(copy.set(fresh), fmi2OK) << fresh.log;
  EXPECT_EQ(continuation(fresh), uninterrupted);
}

TEST_P(SlaveState, GoesBackToBeforeInitialization) {
  Slave slave(vessel(GetParam()));
  const State instantiated(slave);
  ASSERT_EQ(slave.initialize(), fmi2OK);
  const std::vector<double> first_run = continuation(slave);

  ASSERT_EQ(State(slave, instantiated.image()).set(slave), fmi2OK);
  // Steps need an initialized slave, so the error shows that the mode went back too.
  EXPECT_EQ(slave.step_to(0.1), fmi2Error);
  ASSERT_EQ(slave.initialize(), fmi2OK);
  EXPECT_EQ(continuation(slave), first_run);
}

TEST_P(SlaveState, LeavesTheSlaveAsItWasWhenAnImageIsTruncated) {
  Slave source(vessel(GetParam()));
  Slave fresh(vessel(RTE_ODE_EULER));
  ASSERT_EQ(source.initialize(), fmi2OK);
  ASSERT_EQ(source.step_to(0.3), fmi2OK);
  for (const Slave* slave : {&source, &fresh}) {
    const Image before = State(*slave).image();
    // Each pass drops one more byte and the last one tries an empty image, so every proper prefix
    // must be refused.
    for (Image image = State(source).image(); !image.empty();) {
      image.pop_back();
      ASSERT_FALSE(State(*slave, image).exists()) << image.size();
    }
    EXPECT_EQ(State(*slave).image(), before);
  }
}

TEST(SlaveImage, IsReadByTheMethodThatWroteItWhateverTheOptionHasBeenSince) {
  Slave slave(vessel(RTE_ODE_CVODE));
  const fmi2ValueReference option = get_option_index("_cs_solver");
  const State instantiated(slave);
  ASSERT_EQ(slave.set(option, RTE_ODE_EULER), fmi2OK);
  ASSERT_EQ(fmi2_setup_experiment(slave.c(), fmi2False, 0.0, 0.0, fmi2False, 0.0), fmi2OK);
  ASSERT_EQ(slave.set(option, RTE_ODE_RADAU5), fmi2OK);  // Too late for this run.
  ASSERT_EQ(fmi2_enter_initialization_mode(slave.c()), fmi2OK);

  // In this state the option says Radau while the run was set up with Euler. In the other state
  // the option still says CVODE.
  const State initialized(slave);
  for (const State* state : {&initialized, &instantiated}) {
    ASSERT_EQ(state->set(slave), fmi2OK);
    EXPECT_TRUE(State(slave, State(slave).image()).exists());
  }
}

TEST(SlaveImage, TakesAModelWithoutStatesToAFreshInstance) {
  Slave slave(TestModel{}), fresh(TestModel{});
  ASSERT_EQ(slave.initialize(), fmi2OK);
  ASSERT_EQ(slave.step_to(0.3), fmi2OK);
  ASSERT_EQ(State(fresh, State(slave).image()).set(fresh), fmi2OK);
  EXPECT_EQ(fresh.time(), 0.3);
  ASSERT_EQ(fresh.step_to(1.0), fmi2OK);
  EXPECT_EQ(fresh.time(), 1.0);
}

TEST(ForeignState, IsRefusedByARunningSlaveAndLeavesItAsItWas) {
  Slave slave(vessel(RTE_ODE_EULER));
  ASSERT_EQ(slave.initialize(), fmi2OK);
  ASSERT_EQ(slave.step_to(0.3), fmi2OK);
  const Image before = State(slave).image();

  Slave cvode(vessel(RTE_ODE_CVODE));
  Slave rk2(vessel(RTE_ODE_RK2));
  TestUnit model_exchange(vessel(RTE_ODE_EULER));
  // The model is the same for all three. Only the solver method or, for the last, the kind of
  // instance differs from the slave.
  for (TestUnit* other : std::vector<TestUnit*>{&cvode, &rk2, &model_exchange}) {
    ASSERT_EQ(other->initialize(), fmi2OK);
    const State foreign(*other);
    // The state is offered by handle and then as an image, and either way must leave the slave
    // unchanged.
    EXPECT_EQ(foreign.set(slave), fmi2Error);
    EXPECT_FALSE(State(slave, foreign.image()).exists());
    EXPECT_EQ(State(slave).image(), before);
  }
}

}  // namespace
}  // namespace tarnwick::test

// The services of an integrator: counts, retries, rejected steps and nominals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "tests/harness/test_unit.h"

namespace tarnwick::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// w = t + u, x0' = w and x1' = 1 / x1. The next `failures` evaluations fail and spoil w.
class ContinuousTime : public testing::Test {
 protected:
  // Initialization at t = 1 leaves w = 1 as the accepted value that the tests start from. x1 is
  // set to 2 beforehand so that 1 / x1 is finite.
  ContinuousTime() {
    unit.model.equations = [this](rte_t* rte) {
      // Recorded before w is overwritten, so this shows which value the evaluation was started
      // from.
      guesses.push_back(w);
      w = failures > 0 ? -99.0 : model_time(rte) + u;
      rte_get_real_dx(rte)[0] = w;
      rte_get_real_dx(rte)[1] = 1 / rte_get_real_x(rte)[1];
      // The count drops on successful evaluations too and may go below zero, so a test sets it
      // right before the calls that should fail.
      return failures-- > 0 ? 1 : 0;
    };
    set_states(1, 2);
    EXPECT_EQ(unit.initialize(1.0), fmi2OK);
    // Drops the evaluations made by the initialization.
    guesses.clear();
  }

  fmi2Status set_states(double x0, double x1) const {
    const double x[] = {x0, x1};
    return fmi2_set_continuous_states(c, x, 2);
  }

  fmi2Status get_derivatives() { return fmi2_get_derivatives(c, values.data(), 2); }

  // Declared first because c, u and w are initialized from it. Writing through the references u
  // and w goes past the fmi2 calls.
  TestUnit unit{{.n_states = 2, .n_inputs = 1, .n_algebraics = 1}};
  fmi2Component c = unit.c();
  rte_real_t& u = *rte_get_real_u(unit.rte());
  rte_real_t& w = *rte_get_real_w(unit.rte());
  // One element longer than the states, so that a write past the second one shows up.
  std::array<double, 3> values = {};
  std::vector<double> guesses;  // The w that each evaluation found.
  int failures = 0;
};

TEST_F(ContinuousTime, ArraysThatAreTooLongOrMissingAreRefused) {
  for (const auto get :
       {fmi2_get_continuous_states, fmi2_get_derivatives, fmi2_get_nominals_of_continuous_states}) {
    EXPECT_EQ(get(c, values.data(), 3), fmi2Error);
    EXPECT_EQ(get(c, nullptr, 2), fmi2Error);
  }
  // Nominals are refused for a length that is too short as well.
  EXPECT_EQ(fmi2_get_nominals_of_continuous_states(c, values.data(), 1), fmi2Error);
  EXPECT_THAT(values, ElementsAre(0, 0, 0));
  EXPECT_EQ(fmi2_set_continuous_states(c, values.data(), 3), fmi2Error);
  EXPECT_EQ(fmi2_set_continuous_states(c, nullptr, 2), fmi2Error);
  // A null array is accepted when its length is zero.
  EXPECT_EQ(fmi2_set_continuous_states(c, nullptr, 0), fmi2OK);
  EXPECT_EQ(fmi2_completed_integrator_step(c, fmi2True, nullptr, nullptr), fmi2Error);
  EXPECT_EQ(fmi2_get_continuous_states(c, values.data(), 2), fmi2OK);
  EXPECT_THAT(values, ElementsAre(1, 2, 0));
}

TEST_F(ContinuousTime, OnlyAChangeCausesAnEvaluation) {
  // Time and states get the values they already have, so the derivatives of the initialization
  // still hold.
  fmi2_set_time(c, 1.0);
  set_states(1, 2);
  EXPECT_EQ(get_derivatives(), fmi2OK);
  EXPECT_TRUE(guesses.empty());
  set_states(1, 4);
  // This call does the one evaluation, and the derivatives after it reuse the result.
  EXPECT_EQ(fmi2_get_event_indicators(c, nullptr, 0), fmi2OK);
  EXPECT_EQ(get_derivatives(), fmi2OK);
  EXPECT_THAT(values, ElementsAre(1, 0.25, 0));
  EXPECT_EQ(guesses.size(), 1U);

  ASSERT_EQ(fmi2_terminate(c), fmi2OK);
  EXPECT_EQ(fmi2_set_time(c, 2.0), fmi2Error);
  EXPECT_EQ(set_states(1, 2), fmi2Error);
}

TEST_F(ContinuousTime, AFailedEvaluationIsRetriedOnceFromTheLastAcceptedValues) {
  fmi2_set_time(c, 2.0);
  failures = 1;
  EXPECT_EQ(get_derivatives(), fmi2OK);
  EXPECT_EQ(values[0], 2.0);
  EXPECT_THAT(unit.log, HasSubstr("retrying with restored values"));

  fmi2_set_time(c, 3.0);
  failures = 2;
  EXPECT_EQ(get_derivatives(), fmi2Error);
  // At t = 2 the first try finds 1 and spoils w, and the retry finds 1 again. At t = 3 the first
  // try finds the 2 just computed, but the retry goes back to 1, because no completed step has
  // accepted the 2.
  EXPECT_THAT(guesses, ElementsAre(1, 1, 2, 1));
  EXPECT_EQ(w, 1.0);
  EXPECT_EQ(get_derivatives(), fmi2OK);
  EXPECT_EQ(values[0], 3.0);
}

TEST_F(ContinuousTime, GoingBackReturnsToTheLastStepButKeepsStatesAndInputs) {
  // Both start as true so that the check below proves they were written.
  fmi2Boolean event = fmi2True, terminate = fmi2True;
  fmi2_set_time(c, 2.0);
  get_derivatives();
  // Completing the step accepts w = 2, the value that going back will restore.
  ASSERT_EQ(fmi2_completed_integrator_step(c, fmi2True, &event, &terminate), fmi2OK);
  EXPECT_FALSE(event || terminate);
  fmi2_set_time(c, 4.0);
  set_states(1, 8);
  u = 10.0;
  get_derivatives();

  // Time goes from 4 back to 3, which puts w back from 14 to 2. The derivatives are then 3 + 10 =
  // 13 and 1 / 8 = 0.125, from the input and state set at t = 4.
  fmi2_set_time(c, 3.0);
  EXPECT_EQ(w, 2.0);
  EXPECT_EQ(get_derivatives(), fmi2OK);
  EXPECT_THAT(values, ElementsAre(13, 0.125, 0));
}

TEST_F(ContinuousTime, AnInfiniteDerivativeIsAnError) {
  set_states(1, 0);
  EXPECT_EQ(get_derivatives(), fmi2Error);
  EXPECT_THAT(unit.log, HasSubstr("Produced NaN in"));
  // The infinite value is handed out despite the error.
  EXPECT_EQ(values[1], INFINITY);
}

TEST_F(ContinuousTime, NominalsAreMadePositive) {
  unit.model.state_nominals = [](rte_t*, rte_real_t* nominals) {
    nominals[0] = -3.0;
    nominals[1] = 0.0;
    return 0;
  };
  EXPECT_EQ(fmi2_get_nominals_of_continuous_states(c, values.data(), 2), fmi2OK);
  EXPECT_THAT(values, ElementsAre(3, 1, 0));
  EXPECT_THAT(unit.log, HasSubstr("was zero. Changing to 1.0."));
}

}  // namespace
}  // namespace tarnwick::test

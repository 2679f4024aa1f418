// The methods that take steps of a given length: Euler, the midpoint rule and the no-state method.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/rte/ode/ode_driver.h"

namespace tarnwick::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Runs the fixed-step methods on small systems whose exact result is known and compares end times,
// step counts and event times. A test builds an OdeDriver, solves to one or more final times and
// reads what the driver's callbacks recorded. These methods see an indicator at the ends of their
// steps, so the event tests choose steps that end exactly where the indicator's values are given.
TEST(FixedStep, ConvergesWithItsOrder) {
  // y' = y cos t has the solution exp(sin t), and tells whether the stages have the right times.
  const OdeSystem system = {{1.0}, [](double t, const double* y, double* rate) {
                              rate[0] = y[0] * std::cos(t);
                              return 0;
                            }};
  for (const auto& [method, order] : {std::pair(RTE_ODE_EULER, 1), std::pair(RTE_ODE_RK2, 2)}) {
    const auto error = [&system, method = method](double step_size) {
      OdeDriver driver(system, options_for(method, step_size));
      EXPECT_EQ(driver.solve(2.0), RTE_ODE_OK);
      return driver.problem->states[0] - std::exp(std::sin(2.0));
    };
    // Halving the step divides the error by 2 to the power of the order: by 2 for Euler, whose
    // logarithm is 1, and by 4 for order 2.
    EXPECT_NEAR(std::log2(error(2e-3) / error(1e-3)), order, 0.02);
  }
}

TEST(FixedStep, ShortensTheLastStepButTakesNoneForARoundingError) {
  const struct {
    double step_size, final_time;
    std::size_t steps;
  } cases[] = {{1.0, 2.5, 3}, {1.0, 1.0 + 1e-15, 1}, {0.1, 1.0, 10}};
  // Steps of 1 to 2.5 end at 1, 2 and 2.5. Ten additions of 0.1 give a little less than 1, and
  // that remainder must not become an eleventh step.
  for (const auto& [step_size, final_time, steps] : cases) {
    OdeDriver driver(ramp(), options_for(RTE_ODE_EULER, step_size));
    ASSERT_EQ(driver.solve(final_time), RTE_ODE_OK);
    EXPECT_EQ(driver.step_times.size(), steps);
    EXPECT_EQ(driver.step_times.front(), steps == 1 ? final_time : step_size);
    EXPECT_EQ(driver.problem->time, final_time);
  }
}

TEST(FixedStep, NeverTriesAStepThatLeavesTheTimeUnchanged) {
  EXPECT_EQ(OdeDriver(ramp(), options_for(RTE_ODE_RK2, 0.0)).solver(), nullptr);

  // Near 1, doubles lie about 2e-16 apart, so 1 + 1e-20 is 1 again and a loop over such steps
  // would never end.
  OdeDriver driver(ramp(), options_for(RTE_ODE_RK2, 1e-20), 1.0);
  EXPECT_EQ(driver.solve(2.0), RTE_ODE_ERROR);
  EXPECT_THAT(driver.log.text(), HasSubstr("is too small to advance"));
}

// An indicator that has the given values at the times 0, 1, 2 and so on.
OdeSystem indicator_through(const std::vector<double>& values) {
  return watching({}, [values](double t, const double*) { return values[to_int(t)]; });
}

TEST(FixedStep, RaisesAnEventWhenAnIndicatorArrivesOnTheOtherSide) {
  const struct {
    std::vector<double> values, event_times;
  } cases[] = {
      {{1, -1, 1}, {1, 2}}, {{1, 0, -1}, {2}},        {{1, -1, 0, 0, 1}, {1, 4}}, {{1, 0, 1}, {}},
      {{0, -1}, {}},        {{1e-200, -1e-200}, {1}}, {{1, std::nan("")}, {}},
  };
  for (const rte_ode_method_t method : {RTE_ODE_EULER, RTE_ODE_NO_STATE}) {
    // Reaching 0 is no event, but the side held before it is remembered: 1, 0, -1 gives an event
    // at 2, and 1, 0, 1 gives none. The product of 1e-200 and -1e-200 underflows to zero, so the
    // signs themselves have to be compared.
    for (const auto& [values, event_times] : cases) {
      OdeDriver driver(indicator_through(values), options_for(method, 1.0));
      for (int t = 1; t < std::ssize(values); ++t) ASSERT_EQ(driver.solve(t), RTE_ODE_OK);
      EXPECT_EQ(driver.event_times, event_times) << testing::PrintToString(values);
    }
  }
}

TEST(FixedStep, MissesNoCrossingAfterGoingBackToWhereAnIndicatorWasZero) {
  OdeDriver driver(indicator_through({1, 0, -1}), RTE_ODE_NO_STATE);
  ASSERT_EQ(driver.solve(1.0), RTE_ODE_OK);
  const SavedOde saved = driver.save();
  ASSERT_EQ(driver.solve(2.0), RTE_ODE_OK);
  // At time 1 the indicator is 0, so the saved state must carry the earlier positive side for the
  // event at 2 to be raised again.
  ASSERT_TRUE(driver.restore(saved));
  ASSERT_EQ(driver.solve(2.0), RTE_ODE_OK);
  EXPECT_THAT(driver.event_times, ElementsAre(2.0, 2.0));
}

TEST(NoState, EvaluatesTheModelAtTheEndInOneStepAndReportsItsFailure) {
  OdeDriver driver({{}, [](double t, const double*, double*) { return t > 5.0 ? -1 : 0; }},
                   RTE_ODE_NO_STATE);
  EXPECT_EQ(driver.solve(5.0), RTE_ODE_OK);
  EXPECT_EQ(driver.solve(6.0), RTE_ODE_ERROR);
  // The failed solve to 6 adds no step.
  EXPECT_THAT(driver.step_times, ElementsAre(5.0));
  EXPECT_THAT(driver.log.text(), HasSubstr("Could not retrieve time derivatives"));
}

}  // namespace
}  // namespace tarnwick::test

// What every integration method owes the frame, and how well those with error control do.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

#include "tests/harness/watchdog.h"
#include "tests/rte/ode/ode_driver.h"
#include "tests/rte/ode/reference_problems.h"

namespace tarnwick::test {
namespace {

using testing::DoubleNear;
using testing::ElementsAre;
using testing::HasSubstr;

// Runs a common set of tests against each integration method in the two tables, with limits taken
// from the method's row. Tests of EveryMethod run for both tables, those of ErrorControl for the
// error-controlled rows alone. A test builds an OdeDriver for its method, solves to one or more
// final times and compares the recorded steps, events, states and log. Many crossings lie at
// values such as 0.2505, in the middle of a fixed step of 1e-3, so that rounding cannot decide
// which step sees them.
struct MethodCase {
  const char* name;
  rte_ode_method_t method;
  double event_accuracy;        // Of an event time.
  std::size_t ball_block_size;  // The integrator's saved block for two states and one indicator.

  // For a method with error control, at a relative tolerance of 1e-6.
  double relative_accuracy = 0.0;
  struct {
    // Counts of accepted steps. The test allows half as many again, so 233 becomes a limit of 349.
    std::size_t robertson = 0, van_der_pol = 0, hires = 0;
  } typical_steps;
  struct {
    double accuracy = 0.0;  // Of every bounce time, where the errors of the flights add up.
    double last_bounce_before_limit = 0.0;  // How long before their limit the bounces end, at most.
  } ball;
};

// The values follow the order of the fields in MethodCase, so a field inserted in its middle
// shifts the meaning of those after it.
constexpr MethodCase kErrorControlled[] = {
    {"Cvode", RTE_ODE_CVODE, 1e-5, 852, 1e-4, {233, 1617, 630}, {1e-3, 2e-3}},
    {"Radau5", RTE_ODE_RADAU5, 1e-9, 244, 5e-6, {48, 501, 117}, {1e-10, 1e-5}},
};

// The fields left out keep their zeros, which no test reads, since ErrorControl is not
// instantiated with these rows.
constexpr MethodCase kFixedStep[] = {
    {"Euler", RTE_ODE_EULER, 1e-3, 0},
    {"Rk2", RTE_ODE_RK2, 1e-3, 0},
};

// Becomes the last part of a test's name, so the names in a table must differ and consist of
// letters, digits and underscores.
std::string name_of(const testing::TestParamInfo<MethodCase>& info) { return info.param.name; }

class EveryMethod : public testing::TestWithParam<MethodCase> {
 protected:
  const rte_ode_method_t method = GetParam().method;
};
INSTANTIATE_TEST_SUITE_P(ErrorControlled, EveryMethod, testing::ValuesIn(kErrorControlled),
                         name_of);
INSTANTIATE_TEST_SUITE_P(FixedStep, EveryMethod, testing::ValuesIn(kFixedStep), name_of);

// A class of its own lets tests be registered for the error-controlled rows alone, while method
// and GetParam stay available.
class ErrorControl : public EveryMethod {};
INSTANTIATE_TEST_SUITE_P(, ErrorControl, testing::ValuesIn(kErrorControlled), name_of);

TEST_P(EveryMethod, EndsAtTheFinalTimeOnBothSidesOfZero) {
  OdeDriver driver(ramp(), method, -2.0);
  // The final time 0 offers no magnitude by which a tolerance could be scaled, yet it has to be
  // hit exactly. From y = 0 at -2 the solution is t + 2.
  for (const double final_time : {-1.0, 0.0, 0.7}) {
    ASSERT_EQ(driver.solve(final_time), RTE_ODE_OK) << driver.log.text();
    EXPECT_EQ(driver.problem->time, final_time);
    EXPECT_EQ(driver.step_times.back(), final_time);
    EXPECT_NEAR(driver.problem->states[0], final_time + 2.0, 1e-12);
  }
}

TEST_P(EveryMethod, StopsAtAStateEventAndRestartsFromTheNewStates) {
  // A fixed step of 1e-3 first sees the new sign at 0.601, which is 0.0005 late and within its
  // accuracy of 1e-3. After the reset y grows from 0 to 1 - 0.6005 = 0.3995.
  OdeSystem sawtooth = watching(ramp(), [](double, const double* y) { return 0.6005 - y[0]; });
  sawtooth.on_event = [](rte_ode_problem_t& problem) {
    problem.states[0] = 0.0;
    return RTE_ODE_OK;
  };
  OdeDriver driver(sawtooth, method);
  ASSERT_EQ(driver.solve(1.0), RTE_ODE_OK);
  EXPECT_THAT(driver.event_times, ElementsAre(DoubleNear(0.6005, GetParam().event_accuracy)));
  EXPECT_NEAR(driver.problem->states[0], 0.3995, GetParam().event_accuracy);
}

// Of two indicators that cross zero at one instant, the first is named.
TEST_P(EveryMethod, TellsWhichIndicatorEndedItsSolve) {
  // With 0.7505 the last indicator crosses much later. With 0.2505 two change sign together, and
  // the lower index must be reported although the other's value is twice as large.
  for (const double second_crossing : {0.7505, 0.2505}) {
    SCOPED_TRACE(second_crossing);
    OdeSystem system = ramp();
    system.n_indicators = 3;
    system.indicators = [=](double, const double* y, double* g) {
      g[0] = 1.0;
      g[1] = 0.2505 - y[0];
      g[2] = 2.0 * (second_crossing - y[0]);
      return 0;
    };
    OdeDriver driver(system, method);
    // Calls the method itself, because the frame's solve handles an event and goes on, so its
    // caller would not get to see RTE_ODE_EVENT.
    ASSERT_EQ(driver.solver()->solve(driver.solver(), 1.0, 1), RTE_ODE_EVENT);
    EXPECT_EQ(driver.solver()->crossed_indicator, 1);
    EXPECT_NEAR(driver.problem->time, 0.2505, GetParam().event_accuracy);
  }
}

// The event updates of g = t (b - t), which is 0 where the integration starts and leaves it upward:
// its one crossing is at b.
std::vector<double> events_of_indicator_from_zero(rte_ode_method_t method, double b) {
  OdeDriver driver(watching(ramp(), [b](double t, const double*) { return t * (b - t); }), method);
  EXPECT_EQ(driver.solve(1.0), RTE_ODE_OK) << driver.log.text();
  return driver.event_times;
}

TEST_P(EveryMethod, FindsTheCrossingOfAnIndicatorThatStartsAtZero) {
  // A step that ends before 0.5005 sees g go from 0 to a positive value, which must not count,
  // while the later change to negative must.
  EXPECT_THAT(events_of_indicator_from_zero(method, 0.5005),
              ElementsAre(DoubleNear(0.5005, GetParam().event_accuracy)));
}

// A method that sees only the ends of its steps cannot tell this from leaving 0 downward.
TEST_P(ErrorControl, FindsTheCrossingOfAnIndicatorThatStartsAtZeroWithinTheFirstStep) {
  // A fixed step of 1e-3 would go from g = 0 to about -1e-6 and miss the positive values in
  // between.
  EXPECT_THAT(events_of_indicator_from_zero(method, 5e-7),
              ElementsAre(DoubleNear(5e-7, GetParam().event_accuracy)));
}

// An event that leaves an indicator at exactly 0 starts no chattering: leaving 0 is no crossing,
// to either side.
TEST_P(EveryMethod, DoesNotCountLeavingZeroAsACrossing) {
  for (const double direction : {1.0, -1.0}) {
    SCOPED_TRACE(direction);
    const Watchdog watchdog;
    // Whenever y' = 1 takes y past 1/2, y is put back there.
    OdeSystem returning =
        watching(ramp(), [direction](double, const double* y) { return direction * (y[0] - 0.5); });
    // The event at time 0 finds y = 0 and changes nothing. The one near 1/2 puts y back so that
    // the indicator is exactly 0 at the restart. The watchdog turns endless events into a failed
    // solve instead of a hanging test.
    returning.on_event = [&watchdog](rte_ode_problem_t& problem) {
      std::vector<double>& y = problem.states;
      if (y[0] >= 0.5) y[0] = 0.5;
      return watchdog.expired() ? RTE_ODE_ERROR : RTE_ODE_OK;
    };
    OdeDriver driver(returning, method);
    rte_ode_solver_external_event(driver.solver());  // As a slave's first step does.
    ASSERT_EQ(driver.solve(1.0), RTE_ODE_OK);
    EXPECT_FALSE(watchdog.expired());
    ASSERT_THAT(driver.event_times, ElementsAre(0.0, DoubleNear(0.5, GetParam().event_accuracy)));
    // From y = 1/2 at the event time t, y grows by 1 - t until time 1, which gives 1.5 - t.
    EXPECT_NEAR(driver.problem->states[0], 1.5 - driver.event_times[1], 1e-12);
  }
}

// The event updates after `after`.
std::vector<double> events_after(const OdeDriver& driver, double after) {
  std::vector<double> times;
  std::ranges::copy_if(driver.event_times, std::back_inserter(times),
                       [after](double t) { return t > after; });
  return times;
}

// A solve that ends where an indicator is exactly 0 is no restart, and neither is setting a state
// saved there: the one crossing of t = 1/2 is seen once, and as without the state.
TEST_P(EveryMethod, SeesACrossingFromAStateSavedWhereItsIndicatorIsZero) {
  OdeDriver driver(watching(ramp(), [](double t, const double*) { return t - 0.5; }), method);
  ASSERT_EQ(driver.solve(0.5), RTE_ODE_OK);
  const SavedOde saved = driver.save();
  ASSERT_EQ(driver.solve(1.0), RTE_ODE_OK);
  EXPECT_EQ(events_after(driver, 0.0).size(), 1);
  // The test does not prescribe which of the two solves reports the crossing, so the continuation
  // is compared with this run and not with a fixed list.
  const std::vector<double> uninterrupted = events_after(driver, 0.5);

  ASSERT_TRUE(driver.restore(saved));
  // The record belongs to the driver and not to the saved state, so restoring does not shorten it.
  driver.event_times.clear();
  ASSERT_EQ(driver.solve(1.0), RTE_ODE_OK);
  EXPECT_EQ(events_after(driver, 0.5), uninterrupted);
}

TEST_P(EveryMethod, PassesATimeEventOneRoundingUnitAhead) {
  OdeSystem system = ramp();
  // Clearing event_info makes the event happen once. Left in place, it would still name a time
  // that has already been reached.
  system.on_event = [](rte_ode_problem_t& problem) {
    problem.event_info = {};
    return RTE_ODE_OK;
  };
  OdeDriver driver(system, method, 0.3);
  // The gap is about 5.6e-17, so the step to the event is the smallest that changes the time at
  // all.
  const double event_time = std::nextafter(0.3, 1.0);
  driver.problem->event_info = {.exists_time_event = 1, .next_time_event = event_time};
  ASSERT_EQ(driver.solve(1.0), RTE_ODE_OK);
  EXPECT_THAT(driver.event_times, ElementsAre(event_time));
  EXPECT_NEAR(driver.problem->states[0], 0.7, 1e-12);
  EXPECT_EQ(driver.log.text(), "");
}

TEST_P(EveryMethod, ObeysTheModelAfterEachStep) {
  OdeDriver driver(ramp(), method);
  driver.log_everything();
  // The driver records a step before it calls this, so a size of 1 means the first step. That step
  // asks for an event, the second for termination, and the third, taken in the next solve, fails.
  // The callback is set after construction because it refers to the driver.
  driver.system.on_step = [&](rte_boolean* step_event, rte_boolean* terminate) {
    *step_event = driver.step_times.size() == 1;
    *terminate = driver.step_times.size() == 2;
    return driver.step_times.size() == 3 ? -1 : 0;
  };
  ASSERT_EQ(driver.solve(1e3), RTE_ODE_TERMINATE);
  EXPECT_THAT(driver.event_times, ElementsAre(driver.step_times[0]));
  EXPECT_EQ(driver.problem->time, driver.step_times[1]);
  EXPECT_THAT(driver.log.text(), HasSubstr("Terminating simulation after a signal"));

  EXPECT_EQ(driver.solve(1e3), RTE_ODE_ERROR);
  EXPECT_THAT(driver.log.text(), HasSubstr("Failed to complete an integrator step."));
}

TEST_P(EveryMethod, FailsAtAConsistentPointWhenTheModelCannotGoOn) {
  // The barrier lies between the ends of fixed steps at 0.500 and 0.501. A solve may therefore
  // stop as late as 0.501, which the bound of 0.5012 below admits.
  constexpr double kBarrier = 0.5002;
  OdeSystem bad_derivatives = ramp();
  bad_derivatives.derivatives = [](double t, const double*, double* rate) {
    rate[0] = 1.0;
    return t > kBarrier ? -1 : 0;
  };
  OdeSystem bad_indicators = ramp();
  bad_indicators.n_indicators = 1;
  bad_indicators.indicators = [](double t, const double*, double* indicator) {
    indicator[0] = 1.0;
    return t > kBarrier ? -1 : 0;
  };

  for (const OdeSystem& system : {bad_derivatives, bad_indicators}) {
    OdeDriver driver(system, method);
    EXPECT_EQ(driver.solve(1.0), RTE_ODE_ERROR);
    EXPECT_LT(driver.problem->time, kBarrier + 1e-3);
    // With y' = 1 from 0 the state equals the time, so a difference would show that one was
    // advanced or taken back without the other.
    EXPECT_NEAR(driver.problem->states[0], driver.problem->time, 1e-12);
    EXPECT_THAT(driver.log.text(), HasSubstr("category=\"error\""));
  }
}

TEST_P(EveryMethod, FindsEventsWithoutStates) {
  // An empty start means zero states, so the method has to advance the time and locate the
  // crossing with nothing to integrate.
  OdeDriver driver(watching({}, [](double t, const double*) { return 0.2505 - t; }), method);
  ASSERT_EQ(driver.solve(1.0), RTE_ODE_OK) << driver.log.text();
  EXPECT_THAT(driver.event_times, ElementsAre(DoubleNear(0.2505, GetParam().event_accuracy)));
}

TEST_P(EveryMethod, RefusesAnUnusableParameter) {
  using Limits = std::numeric_limits<double>;
  for (const double value : {-1e-3, Limits::quiet_NaN(), Limits::infinity()}) {
    rte_ode_solver_options_t options = options_for(method, value);
    // The value is already in both step sizes. Here it goes into both tolerances too, so that
    // whichever method is created meets it in its own options.
    options.cvode_options.rel_tol = options.radau5_options.rel_tol = value;
    const OdeDriver driver(ramp(), options);
    EXPECT_EQ(driver.solver(), nullptr) << value;
    EXPECT_THAT(driver.log.text(), HasSubstr("category=\"error\""));
  }
}

TEST_P(EveryMethod, ContinuesBitForBitFromASavedStateAndFromItsImage) {
  // Together with the block size from the table this gives 52 + 852 = 904 bytes for Cvode and 52
  // for a fixed-step method. A change to the saved layout has to be followed here and in the
  // table.
  constexpr std::size_t kFrameBytes = 2 * 8 + 28 + 8;
  for (const double save_time : {0.0, 0.3, 1.0}) {
    SCOPED_TRACE(save_time);
    std::vector<double> bounces;
    OdeDriver original(bouncing_ball(bounces), method);
    OdeDriver fresh(bouncing_ball(bounces), method);
    // Clearing the record leaves just the steps taken after the save. They and the states are
    // compared for exact equality, since a tolerance would hide history that the saved state had
    // lost.
    const auto continuation = [](OdeDriver& driver) {
      driver.step_times.clear();
      EXPECT_EQ(driver.solve(2.0), RTE_ODE_OK);
      return std::pair(driver.step_times, driver.problem->states);
    };

    ASSERT_EQ(original.solve(save_time), RTE_ODE_OK);
    const SavedOde saved = original.save();
    const Image image = original.image();
    EXPECT_EQ(image.size(), kFrameBytes + GetParam().ball_block_size);
    const auto uninterrupted = continuation(original);

    ASSERT_TRUE(original.restore(saved));
    EXPECT_EQ(original.image(), image);
    EXPECT_EQ(continuation(original), uninterrupted);
    // This driver has not taken a step yet, so whatever the continuation depends on has to come
    // out of the bytes.
    ASSERT_TRUE(fresh.restore(fresh.read(image)));
    EXPECT_EQ(continuation(fresh), uninterrupted);
  }
}

TEST_P(EveryMethod, RefusesEveryTruncatedImage) {
  OdeDriver driver(ramp(), method);
  ASSERT_EQ(driver.solve(0.1), RTE_ODE_OK);
  // Each round drops one more byte, down to the empty image, so each proper prefix is tried once.
  for (Image image = driver.image(); !image.empty();) {
    image.pop_back();
    ASSERT_EQ(driver.read(image), nullptr) << image.size();
  }
}

TEST_P(ErrorControl, SolvesTheStiffReferenceProblems) {
  const auto& steps = GetParam().typical_steps;
  for (const auto& [reference, typical_steps] :
       {std::pair(robertson(), steps.robertson), std::pair(van_der_pol(), steps.van_der_pol),
        std::pair(hires(), steps.hires)}) {
    SCOPED_TRACE(reference.end_time);
    OdeDriver driver(reference.system, method);
    ASSERT_EQ(driver.solve(reference.end_time), RTE_ODE_OK) << driver.log.text();
    for (std::size_t i = 0; i < reference.solution.size(); ++i) {
      // The quotient turns the tolerance into a relative one, so that large and small components
      // are judged alike. It needs a reference solution without zeros.
      EXPECT_NEAR(driver.problem->states[i] / reference.solution[i], 1.0,
                  GetParam().relative_accuracy);
    }
    EXPECT_LE(driver.step_times.size(), typical_steps * 3 / 2);
  }
}

TEST_P(ErrorControl, BouncesABallAtTheClosedFormTimes) {
  std::vector<double> bounces;
  OdeDriver driver(bouncing_ball(bounces), method);
  ASSERT_EQ(driver.solve(3.0), RTE_ODE_OK) << driver.log.text();
  // Asserted and not merely expected, because the loop below indexes six elements.
  ASSERT_EQ(bounces.size(), 6);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(bounces[k], bounce_time(k), GetParam().event_accuracy);
}

// The bounces come ever closer, but they are no chattering: the ball bounces until the method can
// no longer follow it, near the limit of their times.
TEST_P(ErrorControl, BouncesABallUntilTheAccumulationPoint) {
  const double accumulation_point = bounce_time(std::numeric_limits<int>::max());  // The limit.
  std::vector<double> bounces;
  OdeDriver driver(bouncing_ball(bounces), method);
  // The fifty short solves make the method resume again and again, between bounces and where they
  // crowd together, and none of them may fail.
  for (int k = 1; k <= 50; ++k) ASSERT_EQ(driver.solve(0.1 * k), RTE_ODE_OK) << k;
  ASSERT_FALSE(bounces.empty());
  for (std::size_t k = 0; k < bounces.size(); ++k) {
    EXPECT_NEAR(bounces[k], bounce_time(static_cast<int>(k)), GetParam().ball.accuracy) << k;
  }
  EXPECT_GT(bounces.back(), accumulation_point - GetParam().ball.last_bounce_before_limit);
}

TEST_P(ErrorControl, RetriesAfterAFailedEvaluation) {
  bool has_failed = false;
  const auto decay = [&](double t, const double* y, double* rate) {
    // The && skips the exchange up to 1/2, and the exchange returns the old flag while setting it.
    // So exactly one evaluation fails, the first one past 1/2, and the method must try again and
    // not end the solve.
    if (t > 0.5 && !std::exchange(has_failed, true)) return -1;
    rate[0] = -y[0];
    return 0;
  };
  OdeDriver driver({{1.0}, decay}, method);
  ASSERT_EQ(driver.solve(1.0), RTE_ODE_OK);
  EXPECT_NEAR(driver.problem->states[0], std::exp(-1.0), GetParam().relative_accuracy);
  EXPECT_EQ(occurrences(driver.log.text(), "(recoverable error)"), 1);
}

// Here the Jacobian, its factorization and all the counters matter, and no event resets them.
TEST_P(ErrorControl, CarriesItsWholeHistoryIntoAnotherSolver) {
  const ReferenceProblem reference = hires();
  OdeDriver original(reference.system, method);
  for (double time = 0.01; time < reference.end_time; time *= 2) {
    OdeDriver successor(reference.system, method);
    // The successor is new in each round and gets the image before the original moves on. Both
    // then solve the same stretch, to 0.01, 0.02, 0.04 and so on, and must end with identical
    // bytes. A counter or matrix missing from the image would make them drift apart.
    ASSERT_TRUE(successor.restore(successor.read(original.image())));
    ASSERT_EQ(original.solve(time), RTE_ODE_OK);
    ASSERT_EQ(successor.solve(time), RTE_ODE_OK);
    ASSERT_EQ(successor.image(), original.image()) << time;
  }
}

TEST_P(ErrorControl, LogsEachStepAndFinallyItsStatistics) {
  OdeDriver driver(robertson().system, method);
  driver.log_everything();
  ASSERT_EQ(driver.solve(1e-3), RTE_ODE_OK);
  EXPECT_EQ(occurrences(driver.log.text(), "completed a step at"), driver.step_times.size());
  EXPECT_EQ(occurrences(driver.log.text(), "Simulation statistics"), 0);
  // Destroying the solver is what writes the statistics. The log belongs to the driver and can
  // still be read afterwards.
  driver.problem->ode_solver.reset();
  EXPECT_EQ(occurrences(driver.log.text(), "Simulation statistics"), 1);
  EXPECT_EQ(occurrences(driver.log.text(), "\"nsteps\""), 1);
}

}  // namespace
}  // namespace tarnwick::test

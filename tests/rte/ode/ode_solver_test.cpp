// The solver frame: its events, its failures and its saved states.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/harness/allocation_counter.h"
#include "tests/harness/watchdog.h"
#include "tests/rte/ode/ode_driver.h"

namespace tarnwick::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Checks the frame around the methods: when it updates events, when it ends a solve with an error,
// and what a saved state holds and who accepts it. A test describes a system, solves it in one or
// several calls and compares the recorded event times, the status and the log. Some move an input,
// restore a state or exchange the solver between calls, so their results depend on what the frame
// remembers from one call to the next. Where events could repeat without end, a Watchdog in a
// callback makes the solve fail.
TEST(OdeSolver, HandlesATimeEventAtTheFinalTimeInTheNextCall) {
  OdeSystem clocked = ramp();
  clocked.on_event = [](rte_ode_problem_t& problem) {
    // Each update schedules the next one 0.25 later, and the external event below starts the chain
    // at 0. The solve to 0.5 returns with the event at 0.5 still pending, and the solve to 0.6
    // handles it before it goes on.
    problem.event_info = {.exists_time_event = 1, .next_time_event = problem.time + 0.25};
    return RTE_ODE_OK;
  };
  OdeDriver driver(clocked, RTE_ODE_CVODE);
  rte_ode_solver_external_event(driver.solver());
  ASSERT_EQ(driver.solve(0.5), RTE_ODE_OK);
  EXPECT_THAT(driver.event_times, ElementsAre(0.0, 0.25));
  ASSERT_EQ(driver.solve(0.6), RTE_ODE_OK);
  EXPECT_THAT(driver.event_times, ElementsAre(0.0, 0.25, 0.5));
}

TEST(OdeSolver, NeverStopsForATimeEventThatIsNotANumber) {
  for (const rte_ode_method_t method : {RTE_ODE_NO_STATE, RTE_ODE_EULER}) {
    OdeDriver driver({}, method);
    // Ordered comparisons with NaN are false, so a frame that took an event as due unless it lies
    // later would stop for this one again and again.
    driver.problem->event_info = {.exists_time_event = 1, .next_time_event = std::nan("")};
    ASSERT_EQ(driver.solve(1.0), RTE_ODE_OK);
    ASSERT_EQ(driver.problem->time, 1.0);
  }
}

TEST(OdeSolver, TakesNoStepBackwardsOrOverARoundingError) {
  for (const double start : {1.0, -1.0}) {
    OdeDriver driver(ramp(), RTE_ODE_EULER, start);
    // At 1, a window of 1e-14 is some 45 times the spacing of doubles, yet it has to count as no
    // time at all. The start at -1 shows that the sign of the time does not matter.
    for (const double window : {-1.0, 0.0, 1e-14}) {
      EXPECT_EQ(driver.solve(start + window), RTE_ODE_OK);
    }
    EXPECT_EQ(driver.problem->time, start);
    EXPECT_THAT(driver.step_times, IsEmpty());
  }
}

TEST(OdeSolver, NoticesAnIndicatorThatAnInputMovedBetweenSolves) {
  // Here 0 belongs to the positive side: going from -1 to 0 is an event and from 1 to 0 is none.
  // Within an integration, arriving at 0 raises nothing from either side. A change to NaN is no
  // event, and the last mode turns the comparison off.
  const struct {
    double before, after;
    rte_cs_experimental_mode_t mode;
    bool event;
  } cases[] = {
      {1.0, -1.0, rte_cs_experimental_none, true},
      {-1.0, 0.0, rte_cs_experimental_none, true},
      {1.0, 0.0, rte_cs_experimental_none, false},
      {-1.0, std::nan(""), rte_cs_experimental_none, false},
      {1.0, -1.0, rte_cs_experimental_no_reinit_for_input_change, false},
  };
  for (const auto& [before, after, mode, event] : cases) {
    double input = before;
    rte_ode_solver_options_t options = options_for(RTE_ODE_NO_STATE);
    options.experimental_mode = mode;
    // The indicator reads input by reference, so the assignment below moves it without a step.
    OdeDriver driver(watching({}, [&](double, const double*) { return input; }), options);
    ASSERT_EQ(driver.solve(1.0), RTE_ODE_OK);
    driver.event_times.clear();
    input = after;
    // Announces the change, so that the next solve compares the indicator with its earlier side
    // before it steps.
    rte_ode_solver_need_to_initialize(driver.solver());
    ASSERT_EQ(driver.solve(2.0), RTE_ODE_OK);
    // The bool converts to 0 or 1, which is the number of events expected.
    EXPECT_EQ(driver.event_times.size(), event) << before << " to " << after;
  }
}

TEST(OdeSolver, NoticesTheSameChangeOfAnInputAgainAfterARollback) {
  double input = 1.0;
  OdeDriver driver(watching({}, [&](double, const double*) { return input; }), RTE_ODE_NO_STATE);
  ASSERT_EQ(driver.solve(1.0), RTE_ODE_OK);
  const SavedOde saved = driver.save();
  input = -1.0;
  // In each attempt the solve to 2 starts from the saved positive side and finds -1, an event at
  // time 1. The solve to 3 finds the side unchanged. If restoring left the newer side in place,
  // the second attempt would raise no event.
  for (int attempt = 0; attempt < 2; ++attempt) {
    ASSERT_TRUE(driver.restore(saved));
    for (const double final_time : {2.0, 3.0}) {
      rte_ode_solver_need_to_initialize(driver.solver());
      ASSERT_EQ(driver.solve(final_time), RTE_ODE_OK);
    }
  }
  EXPECT_THAT(driver.event_times, ElementsAre(1.0, 1.0));
}

TEST(OdeSolver, DoesNotIntegratePastAnEventThatEndsTheRun) {
  const struct {
    rte_ode_status_t update;
    int nominals_updated;
    rte_ode_status_t result;
    const char* message;
  } cases[] = {
      {RTE_ODE_TERMINATE, 0, RTE_ODE_TERMINATE, ""},
      {RTE_ODE_ERROR, 0, RTE_ODE_ERROR, ""},
      {RTE_ODE_OK, 1, RTE_ODE_ERROR, "Changed nominals is currently unsupported."},
  };
  for (const auto& ending : cases) {
    // The event at 0 is handled before the first step, the one at 1/2 after steps have been taken.
    // In both cases the time must stay where the event was.
    for (const double event_time : {0.0, 0.5}) {
      OdeDriver driver(ramp(), RTE_ODE_EULER);
      driver.system.on_event = [&](rte_ode_problem_t& problem) {
        // Assigning the whole struct also removes the time event that led here.
        problem.event_info = {.nominals_updated = ending.nominals_updated};
        return ending.update;
      };
      driver.problem->event_info = {.exists_time_event = 1, .next_time_event = event_time};
      if (event_time == 0.0) rte_ode_solver_external_event(driver.solver());
      EXPECT_EQ(driver.solve(1.0), ending.result);
      EXPECT_EQ(driver.problem->time, event_time);
      // The empty string is found in any text, so the cases without a message check nothing here.
      EXPECT_THAT(driver.log.text(), HasSubstr(ending.message));
    }
  }
}

// y' = -1 while y > 0, else 1, from 1/2, where y > 0 becomes true only a hysteresis past 0: from
// time 1/2 on, its events come that far apart without end. The second of two indicators is y.
TEST(OdeSolver, GivesUpOnStateEventsThatMakeNoProgress) {
  constexpr double kHysteresis = 1e-10;
  for (const rte_ode_method_t method : {RTE_ODE_CVODE, RTE_ODE_RADAU5}) {
    SCOPED_TRACE(method);
    const Watchdog watchdog;
    bool positive = true;
    OdeSystem sliding = {{0.5}, [&](double, const double*, double* dy) {
                           dy[0] = positive ? -1.0 : 1.0;
                           return 0;
                         }};
    sliding.n_indicators = 2;
    sliding.indicators = [&](double, const double* y, double* g) {
      g[0] = 1.0;
      // When y arrives at 0, positive becomes false and the indicator jumps to -1e-10. y then
      // climbs by that much, the indicator reaches 0 again and the direction turns back, so the
      // next event is 1e-10 away.
      g[1] = positive ? y[0] : y[0] - kHysteresis;
      return 0;
    };
    sliding.on_event = [&](rte_ode_problem_t& problem) {
      const double y = problem.states[0];
      // The direction follows from y and is not simply flipped, so an update that comes before y
      // has reached its threshold leaves it as it was.
      positive = positive ? y > 0.0 : y >= kHysteresis;
      return watchdog.expired() ? RTE_ODE_ERROR : RTE_ODE_OK;
    };
    OdeDriver driver(sliding, method);
    EXPECT_EQ(driver.solve(1.0), RTE_ODE_ERROR);
    EXPECT_FALSE(watchdog.expired());
    // 10,001 events at a distance of 1e-10 cover about 1e-6, so the solve has to end shortly after
    // 1/2.
    EXPECT_NEAR(driver.problem->time, 0.5, 1e-5);
    // More than 10,000 in a row make no progress, so the 10,001st ends the solve.
    EXPECT_THAT(driver.log.text(),
                testing::ContainsRegex(
                    "Chattering.*makes no progress.*\"events\">10001<.*\"indicator\">1<"));
  }
}

// y' = 1 from 0, and y is put back to 0 whenever it reaches kTooth: 12,500 state events, at
// k kTooth, each far more than a millionth of the solve after the one before.
TEST(OdeSolver, GoesOnThroughManyStateEventsThatEachMakeProgress) {
  // A tooth is about 80 times as wide as a millionth of this solve, whose length is close to 1.
  // The events outnumber the 10,000 allowed without progress, so they pass because of their
  // spacing and not their number.
  constexpr double kTooth = 8e-5;
  constexpr int kTeeth = 12500;
  for (const rte_ode_method_t method : {RTE_ODE_CVODE, RTE_ODE_RADAU5}) {
    SCOPED_TRACE(method);
    const Watchdog watchdog;
    OdeSystem sawtooth = watching(ramp(), [](double, const double* y) { return kTooth - y[0]; });
    sawtooth.on_event = [&](rte_ode_problem_t& problem) {
      problem.states[0] = 0.0;
      return watchdog.expired() ? RTE_ODE_ERROR : RTE_ODE_OK;
    };
    OdeDriver driver(sawtooth, method);
    // The extra half tooth puts the end at 1.00004, midway between two events, so that rounding
    // cannot change their number. It leaves y at 4e-5.
    ASSERT_EQ(driver.solve((kTeeth + 0.5) * kTooth), RTE_ODE_OK) << driver.log.text();
    EXPECT_FALSE(watchdog.expired());
    ASSERT_EQ(driver.event_times.size(), kTeeth);
    EXPECT_NEAR(driver.event_times.front(), kTooth, 1e-9);
    EXPECT_NEAR(driver.event_times.back(), kTeeth * kTooth, 1e-6);
    EXPECT_NEAR(driver.problem->states[0], 0.5 * kTooth, 1e-6);
  }
}

// One state event at 1/4, then a step event after each of the next kSteps steps. Each of those is
// the first step after a restart, which for Radau5 is shorter than the spacing of events that make
// no progress. A step event is no state event, so they form no run.
TEST(OdeSolver, DoesNotCountStepEventsAfterAStateEventAsItsRun) {
  // More than the 10,000 state events that may follow each other without progress, so the solve
  // would fail if step events were counted among them.
  constexpr int kSteps = 10500;
  for (const rte_ode_method_t method : {RTE_ODE_CVODE, RTE_ODE_RADAU5}) {
    SCOPED_TRACE(method);
    const Watchdog watchdog;
    OdeDriver driver(watching(ramp(), [](double, const double* y) { return 0.25 - y[0]; }), method);
    int steps_after_event = 0;
    driver.system.on_step = [&](rte_boolean* step_event, rte_boolean*) {
      // Asks for nothing until the state event is on record. From then on the counter rises with
      // each step, and the first 10,500 steps request an event.
      if (!driver.event_times.empty()) *step_event = ++steps_after_event <= kSteps;
      return watchdog.expired() ? -1 : 0;
    };
    ASSERT_EQ(driver.solve(2.0), RTE_ODE_OK) << driver.log.text();
    EXPECT_FALSE(watchdog.expired());
    // The state event and the 10,500 step events make 10,501.
    ASSERT_EQ(driver.event_times.size(), kSteps + 1);
    EXPECT_NEAR(driver.event_times.front(), 0.25, 1e-5);
  }
}

TEST(OdeSolver, DefaultCallbacksSolveOnlyTheEmptyProblem) {
  const struct {
    // The empty problem gives the callbacks nothing to deliver. One state is enough to need
    // derivatives and one indicator to need indicators, and the default callbacks fail at both.
    rte_ode_sizes_t sizes;
    rte_ode_status_t result;
    const char* message;
  } cases[] = {
      {{0, 0}, RTE_ODE_OK, ""},
      {{1, 0}, RTE_ODE_ERROR, "Could not retrieve time derivatives"},
      {{0, 1}, RTE_ODE_ERROR, "event indicators at the beginning of the solve function."},
  };
  for (const auto& [sizes, result, message] : cases) {
    // Declared first and so destroyed last, after the solver and the problem that hold pointers to
    // it.
    RecordedLog log;
    const OdeProblemHandle problem(rte_new_ode_problem(
        &log.callbacks, nullptr, rte_ode_problem_default_callbacks(), sizes, log.get()));
    const OdeSolverHandle solver(rte_new_ode_solver(problem.get(), options_for(RTE_ODE_EULER)));
    EXPECT_EQ(rte_ode_solver_solve(solver.get(), 1.0), result);
    EXPECT_THAT(log.text(), HasSubstr(message));
  }
}

TEST(OdeSolver, IsNullForAnUnknownMethodOrWithoutMemory) {
  EXPECT_EQ(OdeDriver(ramp(), static_cast<rte_ode_method_t>(5)).solver(), nullptr);

  for (const rte_ode_method_t method : {RTE_ODE_CVODE, RTE_ODE_RK2, RTE_ODE_RADAU5}) {
    const OdeDriver driver(ramp(), method);
    // With logging silenced, the recorder's own allocations cannot enter the count, and a message
    // about the shortage needs no memory.
    driver.problem->rte_callbacks->emit_log = [](auto...) {};
    const auto create = [&] {
      return OdeSolverHandle(rte_new_ode_solver(driver.problem.get(), options_for(method)));
    };
    // Counts the allocations of a successful creation, then allows one fewer in each round. With
    // three allocations the rounds allow 2, 1 and 0, so each of the three is the first to fail
    // once, and each time the result must be null.
    for (std::size_t allowed = allocations_in(create); allowed-- > 0;) {
      const MemoryShortage shortage(allowed);
      ASSERT_FALSE(create());
    }
  }
}

TEST(OdeState, FollowsTheSolverThatTheProblemHasWhenItIsRefreshed) {
  OdeDriver driver(ramp(), RTE_ODE_CVODE);
  // Taken out of the problem but kept alive, so the two states below are saved without a solver's
  // part.
  OdeSolverHandle solver = std::move(driver.problem->ode_solver);
  const SavedOde without_solver = driver.save();
  const SavedOde refreshed = driver.save();
  EXPECT_EQ(driver.image().size(), 8 + 28);

  driver.problem->ode_solver = std::move(solver);
  ASSERT_EQ(driver.solve(1.0), RTE_ODE_OK);
  // Refreshing an existing state must add the part of the solver that the problem has now,
  // although the state was created without one.
  ASSERT_EQ(rte_get_ode_problem_state(driver.problem.get(), refreshed.get()), 0);
  EXPECT_TRUE(refreshed->has_saved_ode_solver());
  // The state fits the problem by now, so saving into it and restoring from it again must get by
  // with the memory it has.
  EXPECT_EQ(allocations_in([&] {
              rte_get_ode_problem_state(driver.problem.get(), refreshed.get());
              driver.restore(refreshed);
            }),
            0);

  // The integrator has reached time 1, so it must restart to get to an earlier one.
  ASSERT_TRUE(driver.restore(without_solver));
  ASSERT_EQ(driver.solve(0.5), RTE_ODE_OK);
  EXPECT_NEAR(driver.problem->states[0], 0.5, 1e-12);
}

TEST(OdeState, IsRefusedByAnotherMethod) {
  OdeDriver cvode(ramp(), RTE_ODE_CVODE);
  // The start at 7 makes this state differ from the other driver's, so a restore that copied
  // something before refusing would show when the images are compared.
  OdeDriver euler(ramp(), RTE_ODE_EULER, 7.0);
  const Image before = cvode.image();
  const SavedOde foreign = euler.save();

  std::size_t size = 0;
  ByteWriter counter;
  EXPECT_FALSE(cvode.restore(foreign));
  EXPECT_EQ(rte_get_ode_problem_state_size(cvode.problem.get(), foreign.get(), &size), -1);
  EXPECT_EQ(rte_ode_problem_serialize_state(cvode.problem.get(), foreign.get(), &counter), -1);
  EXPECT_EQ(cvode.read(euler.image()), nullptr);
  EXPECT_EQ(cvode.image(), before);

  // Without a solver the problem refuses even its own earlier image, which contains a solver's
  // part.
  cvode.problem->ode_solver.reset();
  EXPECT_EQ(cvode.read(before), nullptr);
}

}  // namespace
}  // namespace tarnwick::test

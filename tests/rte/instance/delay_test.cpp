/*
 * Runs the delay operator inside a small model whose output is a delayed sine plus an input,
 * mostly through a full simulation. The model reads the delay in its equations, sets it up when it
 * is initialized and records the input as a sample after that; a variable delay also supplies two
 * event indicators. The tests compare the output with the exact delayed input and check at which
 * times events come. Later tests call the operator directly, to look at its indicators and at how
 * it refuses bad indices.
 */
#include "rte/instance/delay.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "rte/instance/events.h"
#include "rte/instance/switches.h"
#include "rte/instance/try_point.h"
#include "tests/rte/instance/simulation.h"

namespace tarnwick::test {
namespace {

using ::testing::Contains;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The kinds differ in the flags given to rte_delay_init, and only kVariable has relations and
// event indicators.
enum class Kind { kFixed, kVariable, kNoEvent };

using DelayTime = std::function<double(double t)>;

// y = delay(sin(t) + u, delay_time(t)), where the delay never exceeds max_delay.
TestModel delayed_sine(Kind kind, const DelayTime& delay_of, double max_delay) {
  // Used for the start value, the samples and the current input alike, so that all three describe
  // the same signal.
  const auto input = [](rte_t* rte) { return std::sin(model_time(rte)) + *rte_get_real_u(rte); };
  const auto delay_time = [=](rte_t* rte) { return delay_of(model_time(rte)); };
  TestModel model{.n_inputs = 1, .n_algebraics = 1, .n_delays = 1};
  model.equations = [=](rte_t* rte) {
    *rte_get_real_w(rte) = rte_delay_evaluate(rte, 0, input(rte), delay_time(rte));
    // The relations on the indicators hold again as soon as an event has moved the reader.
    std::fill_n(rte_get_sw(rte), rte->n_sw, RTE_TRUE);
    return 0;
  };
  // The input at the start is the value the output holds until the delayed time reaches the start.
  model.init_delays = [=](rte_t* rte) {
    return rte_delay_init(rte, 0, kind == Kind::kFixed, kind == Kind::kNoEvent, max_delay,
                          input(rte));
  };
  model.sample_delays = [=](rte_t* rte) { return rte_delay_record_sample(rte, 0, input(rte)); };
  if (kind == Kind::kVariable) {
    // Both relations say that an indicator is at least zero, so an indicator that turns negative
    // asks for an event.
    model.relations = {RTE_REL_GEQ, RTE_REL_GEQ};
    model.event_indicators = [=](rte_t* rte, rte_real_t* indicators) {
      indicators[0] = rte_delay_first_event_indicator_exp(rte, 0, delay_time(rte));
      indicators[1] = rte_delay_second_event_indicator_exp(rte, 0, delay_time(rte));
      return 0;
    };
  }
  return model;
}

// y = delay(sin(t) + u, d + drift t), where the delay never exceeds d + drift.
TestModel delayed_sine(Kind kind, double d, double drift = 0.0) {
  // The bound d + drift holds for a drift that is not negative and times up to 1.
  return delayed_sine(
      kind, [=](double t) { return d + drift * t; }, d + drift);
}

// Adds a time event at `time`.
TestModel with_time_event(TestModel model, double time) {
  model.next_time_event = [=](rte_t* rte, rte_time_event_t* event) {
    // The comparison is strict, so the event is no longer announced once its time is reached.
    if (model_time(rte) < time) rte_min_time_event(event, 1, 0, time);
    return 0;
  };
  return model;
}

double output_at(Simulation& simulation, double t) {
  return simulation.value_at(t, simulation.unit.rte()->offs_real_w);
}

// Linear interpolation of a sine between samples h apart errs by at most h^2 / 8.
constexpr double kStep = 1e-3;
constexpr double kInterpolationError = kStep * kStep / 7.9;

TEST(Delay, HoldsItsStartValueAndThenRepeatsTheInput) {
  for (const Kind kind : {Kind::kFixed, Kind::kVariable, Kind::kNoEvent}) {
    SCOPED_TRACE(static_cast<int>(kind));
    // Not a multiple of the step, so the delayed time falls between two samples and interpolation
    // is really used.
    constexpr double kDelay = 0.5004;
    Simulation simulation(delayed_sine(kind, kDelay), kStep);
    while (simulation.time < 3.0) {
      simulation.step();
      const double t = simulation.time;
      // Until t = 0.5004 the delayed time is negative, and the maximum stands for the held start
      // value sin(0) = 0.
      ASSERT_NEAR(output_at(simulation, t), std::sin(std::max(t - kDelay, 0.0)),
                  kInterpolationError);
    }
    // Samples that no read can reach any more have to go: after 3000 steps fewer than 505 may be
    // left.
    EXPECT_LT(simulation.unit.rte()->delays[0].buffer.size, kDelay / kStep + 4);
  }
}

TEST(Delay, ShorterThanTheStepReadsTowardsTheCurrentInput) {
  Simulation simulation(delayed_sine(Kind::kFixed, 0.01), 0.1);
  simulation.run_to(1.0);
  // Only the time moves; no step is completed, so the last sample is the one at 1.0. The delayed
  // time 1.09 lies nine tenths of the way from there to the current input at 1.1, hence the
  // weights 0.1 and 0.9.
  ASSERT_EQ(fmi2_set_time(simulation.unit.c(), 1.1), fmi2OK);
  EXPECT_NEAR(simulation.unit.get(simulation.unit.rte()->offs_real_w),
              0.1 * std::sin(1.0) + 0.9 * std::sin(1.1), 1e-14);
  // A sample left at 1.1 by the trial would make this one, at the same time, be refused with -1.
  EXPECT_EQ(rte_delay_record_sample(simulation.unit.rte(), 0, 0.0), 0) << "the trial left a sample";
}

TEST(Delay, PassesAJumpOnSharply) {
  const auto events_of = [](Kind kind, double drift) {
    Simulation simulation(delayed_sine(kind, 0.25, drift), kStep);
    simulation.run_to(0.125);
    simulation.switch_input(0, 5.0);
    for (const double offset : {-1e-6, 1e-6, 0.25}) {
      const double source = 0.125 + offset;
      // Solves t - (0.25 + drift * t) = source for t, the time at which the output shows the input
      // of time source. The offsets look just before and just after the jump.
      EXPECT_NEAR(output_at(simulation, (source + 0.25) / (1 - drift)),
                  std::sin(source) + (offset > 0 ? 5.0 : 0.0), kInterpolationError);
    }
    return simulation.event_times;
  };
  // The first event comes when the delayed time passes the start, the second when it reaches the
  // jump: 0.125 + 0.25 = 0.375. Switching the input is not listed in event_times.
  EXPECT_THAT(events_of(Kind::kFixed, 0.0), ElementsAre(0.25, 0.375));
  // With the drift, time runs 1 / 0.8 times as long, giving 0.3125 and 0.46875. These events are
  // located through the indicators, so they are compared with a tolerance, unlike those of the
  // fixed delay.
  EXPECT_THAT(events_of(Kind::kVariable, 0.2),
              ElementsAre(DoubleNear(0.25 / 0.8, 1e-9), DoubleNear(0.375 / 0.8, 1e-9)));
  EXPECT_THAT(events_of(Kind::kNoEvent, 0.2), IsEmpty());
}

TEST(Delay, CrossesAJumpThatItsEventFindsExactly) {
  // The input jumps by 1 at t = 1. A time event comes when the delayed time reaches the jump, which
  // it does without rounding. u(s) is the delayed input on the side that the delayed time moves to.
  const auto u = [](double s, bool after_jump) { return std::sin(s) + (after_jump ? 1.0 : 0.0); };
  struct Case {
    const char* name;
    DelayTime delay;
    double event;
    std::vector<std::pair<double, double>> expected;  // Time and output.
  };
  const Case cases[] = {
      {"forwards",
       [](double) { return 0.5; },
       1.5,
       {{1.5, u(1.0, true)}, {1.55, u(1.05, true)}, {1.95, u(1.45, true)}}},
      // From t = 1.7 on the delay grows twice as fast as time, so the delayed time goes back.
      {"backwards",
       [](double t) { return t < 1.7 ? 0.5 : 0.5 + 2 * (t - 1.7); },
       1.9,
       {{1.6, u(1.1, true)}, {1.9, u(1.0, false)}, {1.95, u(0.95, false)}, {2.2, u(0.7, false)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bound of 2.0 covers both cases, as the growing delay reaches 1.5 at the last time
    // checked, 2.2.
    Simulation simulation(with_time_event(delayed_sine(Kind::kVariable, c.delay, 2.0), c.event),
                          kStep);
    simulation.run_to(1.0);
    simulation.switch_input(0, 1.0);
    for (const auto& [t, y] : c.expected) {
      EXPECT_NEAR(output_at(simulation, t), y, kInterpolationError) << t;
    }
    ASSERT_THAT(simulation.event_times, Contains(c.event));
    // Having crossed the jump at the time event, the reader must not cause another event for it.
    EXPECT_EQ(simulation.event_times.back(), c.event) << "a later event";
  }
}

TEST(Delay, OfZeroTakesAnInputJumpAtItsEvent) {
  const auto no_delay = [](double) { return 0.0; };
  // A fixed delay keeps no more than its length; the others may keep more than they need. The
  // equations may also turn the relations on the indicators at an event, after the delay is read.
  const struct {
    Kind kind;
    double max_delay;
    bool turns_relations;
  } cases[] = {{Kind::kFixed, 0.0, false},
               {Kind::kVariable, 0.0, false},
               {Kind::kVariable, 1.0, false},
               {Kind::kVariable, 1.0, true},
               {Kind::kNoEvent, 1.0, false}};
  for (const auto& [kind, max_delay, turns_relations] : cases) {
    SCOPED_TRACE(static_cast<int>(kind));
    SCOPED_TRACE(max_delay);
    SCOPED_TRACE(turns_relations);
    TestModel model = delayed_sine(kind, no_delay, max_delay);
    if (turns_relations) {
      // The capture copies the old equations before the assignment replaces them, so the new
      // function can call them.
      model.equations = [equations = model.equations](rte_t* rte) {
        const int result = equations(rte);
        if (rte->atEvent == RTE_FALSE) return result;
        // Has to follow the call above, which sets all relations to true. The indicators are
        // evaluated here after the delay has been read, when the reader may already have moved.
        rte_get_sw(rte)[0] = rte_delay_first_event_indicator_exp(rte, 0, 0.0) >= 0;
        rte_get_sw(rte)[1] = rte_delay_second_event_indicator_exp(rte, 0, 0.0) >= 0;
        return result;
      };
    }
    Simulation simulation(model, kStep);
    simulation.run_to(1.0);
    simulation.switch_input(0, 1.0);
    // Read straight after the switch, without a step in between, so the jump has to show in the
    // event itself.
    EXPECT_NEAR(simulation.unit.get(simulation.unit.rte()->offs_real_w), std::sin(1.0) + 1.0,
                kInterpolationError);
    for (const double t : {1.15, 1.35, 1.55}) {
      EXPECT_NEAR(output_at(simulation, t), std::sin(t) + 1.0, kInterpolationError) << t;
    }
    // With no delay the jump is over in the event of the switch, and no later event may repeat it.
    EXPECT_THAT(simulation.event_times, IsEmpty());
  }
}

TEST(Delay, OfZeroTakesAnInputJumpAtTheInitialEvent) {
  for (const Kind kind : {Kind::kFixed, Kind::kVariable, Kind::kNoEvent}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TestUnit unit(delayed_sine(
        kind, [](double) { return 0.0; }, 0.0));
    ASSERT_EQ(fmi2_setup_experiment(unit.c(), fmi2False, 0.0, 0.0, fmi2False, 0.0), fmi2OK);
    ASSERT_EQ(fmi2_enter_initialization_mode(unit.c()), fmi2OK);
    ASSERT_EQ(fmi2_exit_initialization_mode(unit.c()), fmi2OK);
    // The importer changes the input in the event that ends the initialization.
    const fmi2ValueReference y = unit.rte()->offs_real_w;
    // The start value was taken with an input of 0, so this is a jump at the start time itself.
    ASSERT_EQ(unit.set(unit.rte()->offs_real_u, 1.0), fmi2OK);
    // The event is iterated until the model needs no further discrete states. At t = 0 the output
    // is then sin(0) + 1 = 1.
    do {
      ASSERT_EQ(fmi2_new_discrete_state(unit.c(), &unit.event_info), fmi2OK);
    } while (unit.event_info.newDiscreteStatesNeeded);
    EXPECT_EQ(unit.get(y), 1.0);
    ASSERT_EQ(fmi2_enter_continuous_time_mode(unit.c()), fmi2OK);
    EXPECT_EQ(unit.get(y), 1.0);
    ASSERT_EQ(fmi2_set_time(unit.c(), 0.15), fmi2OK);
    EXPECT_NEAR(unit.get(y), std::sin(0.15) + 1.0, kInterpolationError);
  }
}

TEST(Delay, MeetsAJumpAgainWhenTheDelayedTimeRunsBack) {
  // The buffer starts at t = 2, and the tested indicators treat that start like a jump.
  TestUnit unit(delayed_sine(Kind::kVariable, 1.0));
  ASSERT_EQ(unit.initialize(2.0), fmi2OK);
  rte_t* rte = unit.rte();
  *rte_get_t(rte) = 2.5;
  rte->atEvent = RTE_TRUE;
  // The delayed time is 2.5 - 0.25 = 2.25, which is 0.25 past the start. As this is an event, the
  // reader moves past the start as well.
  EXPECT_EQ(rte_delay_first_event_indicator_exp(rte, 0, 0.25), 0.25);
  rte->atEvent = RTE_FALSE;
  // Now the delayed time is 1.75, before the start that the reader has passed. Outside an event
  // the reader stays, so the first indicator turns negative, which is what brings the next event.
  // The second one stays positive.
  EXPECT_EQ(rte_delay_first_event_indicator_exp(rte, 0, 0.75), -0.25);
  EXPECT_EQ(rte_delay_second_event_indicator_exp(rte, 0, 0.75), 1.0);
}

TEST(Delay, CrossesAJumpThatAnotherEventPrecedesByRounding) {
  TestModel model = delayed_sine(Kind::kFixed, 0.2);
  model.next_time_event = [](rte_t* rte, rte_time_event_t* event) {
    if (model_time(rte) < 0.3) rte_min_time_event(event, 1, 0, 0.3);
    return 0;
  };
  Simulation simulation(model, kStep);
  simulation.run_to(0.1);
  simulation.switch_input(0, 5.0);
  // The delayed jump is due at 0.1 + 0.2, which in floating point is just after 0.3. The time
  // event at 0.3 comes first by a rounding error.
  static_assert(0.1 + 0.2 > 0.3);
  EXPECT_NEAR(output_at(simulation, 0.3005), std::sin(0.1005) + 5.0, kInterpolationError);
  // The event at 0.3 does the crossing, and no second event follows right behind it.
  EXPECT_THAT(simulation.event_times, ElementsAre(0.2, 0.3));
}

TEST(Delay, RefusesUnknownOperatorsAndIndicatorsItDoesNotHave) {
  TestUnit unit(delayed_sine(Kind::kFixed, 1.0));
  ASSERT_EQ(unit.initialize(), fmi2OK);
  rte_t* rte = unit.rte();
  double indicator = 7.0;
  // The model has a single delay, so the indices on either side of 0 are invalid.
  for (const int index : {-1, 1}) {
    EXPECT_EQ(rte_delay_new(rte, index), -1);
    EXPECT_EQ(rte_delay_init(rte, index, true, false, 1.0, 0.0), -1);
    EXPECT_EQ(rte_delay_record_sample(rte, index, 0.0), -1);
    EXPECT_EQ(rte_delay_first_event_indicator(rte, index, 1.0, &indicator), -1);
  }
  // The index is valid here, but a fixed delay has no indicators. The output argument stays
  // untouched in every refusal.
  EXPECT_EQ(rte_delay_second_event_indicator(rte, 0, 1.0, &indicator), -1);
  EXPECT_EQ(indicator, 7.0);

  // The evaluation returns a plain value and has no status to report with. The lambda itself would
  // give 0, so the -1 shows that the call was cut short and guarded caught it.
  EXPECT_EQ(guarded(rte, [&] { return rte_delay_evaluate(rte, 1, 0.0, 1.0), 0; }), -1);
  EXPECT_THAT(unit.log, HasSubstr("Delay index out of bounds"));
}

}  // namespace
}  // namespace tarnwick::test

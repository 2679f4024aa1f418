// The global event iteration and time events, as an importer drives them.
#include "rte/instance/events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "rte/instance/reports.h"
#include "tests/harness/test_unit.h"

namespace tarnwick::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// An initialized model with one state and one integer, which does `at_event` in each iteration.
class Events : public testing::Test {
 protected:
  Events() {
    // Runs `at_event` only while an event is being handled, so other evaluations of the equations
    // leave the values alone. The member is looked up at each call, which lets a test replace it
    // after initialization.
    unit.model.equations = [this](rte_t*) { return rte.atEvent != RTE_FALSE ? at_event() : 0; };
    EXPECT_EQ(unit.initialize(), fmi2OK);
  }

  // Adds time events, each of which is over once an iteration has seen it.
  void schedule(std::vector<rte_time_event_t> events) {
    pending = std::move(events);
    unit.model.next_time_event = [this](rte_t*, rte_time_event_t* next) {
      // With nothing pending, `next` is left as the runtime passed it, which it then takes for no
      // further event.
      if (!pending.empty()) *next = pending.front();
      return 0;
    };
    // Records the phase the runtime has chosen and drops the front entry, so that the next query
    // finds the following event. Iterations that are not at a time event must not consume one.
    at_event = [this] {
      if (rte.atTimeEvent == RTE_FALSE) return 0;
      phases.push_back(rte.eventPhase);
      pending.erase(pending.begin());
      return 0;
    };
    // The unit was initialized before this schedule existed, so the first event has to be asked
    // for here.
    ASSERT_EQ(rte_next_time_event(&rte), 0);
  }

  fmi2Status event_at(double t) {
    fmi2_set_time(unit.c(), t);
    return unit.handle_event();
  }

  std::function<int()> at_event = [] { return 0; };
  // Has to precede the references below, which are bound to its memory in order of declaration.
  TestUnit unit{{.n_states = 1, .n_integers = 1}};
  rte_t& rte = *unit.rte();
  rte_real_t& x = *rte_get_real_x(&rte);
  // The integer is held as a real, so it is compared and counted up as one.
  rte_real_t& count = *rte_get_integer_d(&rte);
  const fmi2EventInfo& info = unit.event_info;
  std::vector<rte_time_event_t> pending;
  std::vector<int> phases;
};

TEST_F(Events, EachCallIsOneIterationOnThePreviousValues) {
  at_event = [&] {
    // Counts from the previous value and not from `count` itself: 0 gives 1, 1 gives 2, and 2
    // stays 2, which ends the iteration.
    count = std::min(rte.z[rte.offs_pre_integer_d] + 1, 2.0);
    return 0;
  };
  rte.rte_callbacks.log_options.log_level = kLogLevelInfo;
  ASSERT_EQ(fmi2_enter_event_mode(unit.c()), fmi2OK);
  // The refused call does not count as an iteration: the next one still yields 1.
  EXPECT_EQ(fmi2_new_discrete_state(unit.c(), nullptr), fmi2Error);
  unit.event_info = {0, 1, 1, 1, 1, 5.0};  // What the first call finds there means nothing.
  // The value 2 comes twice because the iteration that reaches it still differs from the previous
  // value. Only the third, which changes nothing, reports that no more are needed.
  for (const auto& [value, more] : {std::pair{1, fmi2True}, {2, fmi2True}, {2, fmi2False}}) {
    ASSERT_EQ(fmi2_new_discrete_state(unit.c(), &unit.event_info), fmi2OK);
    EXPECT_EQ(count, value);
    EXPECT_EQ(info.newDiscreteStatesNeeded, more);
    EXPECT_FALSE(info.terminateSimulation || info.valuesOfContinuousStatesChanged ||
                 info.nominalsOfContinuousStatesChanged || info.nextEventTimeDefined);
  }
  EXPECT_EQ(rte.atEvent, RTE_FALSE);
  EXPECT_EQ(rte.z_last[rte.offs_integer_d], 2);
  EXPECT_THAT(unit.log, HasSubstr("#i" + std::to_string(0x10000000 + rte.offs_integer_d) + "#"));
}

TEST_F(Events, TheThirtiethIterationFailsEvenIfItConverges) {
  // 28 iterations change the value and the 29th confirms it, so the event converges below the
  // limit.
  int changes = 28;
  at_event = [&] {
    if (changes-- > 0) ++count;
    return 0;
  };
  EXPECT_EQ(unit.handle_event(), fmi2OK);
  // Now the 29th iteration still makes a change and the 30th would be the one to confirm it, but
  // reaching it is already the failure. The total of 57 shows that all 29 changes were made first.
  changes = 29;
  EXPECT_EQ(unit.handle_event(), fmi2Error);
  EXPECT_EQ(count, 28 + 29);
  EXPECT_THAT(unit.log, HasSubstr("too many iterations"));
}

TEST_F(Events, AReinitIsReportedAndMustChangeAState) {
  int reinits = 1;
  at_event = [&] {
    // True in the first iteration of an event only; the later ones clear the flag, so that the
    // iteration can end.
    rte.reinit_triggered = reinits-- > 0;
    x = 3.0;
    return 0;
  };
  ASSERT_EQ(unit.handle_event(), fmi2OK);
  EXPECT_TRUE(info.valuesOfContinuousStatesChanged);
  // The state is 3.0 already, so this reinit assigns the value it has and is refused.
  reinits = 1;
  EXPECT_EQ(unit.handle_event(), fmi2Error);
  EXPECT_THAT(unit.log, HasSubstr("ReInitFailure"));
}

TEST_F(Events, TheModelMayAskToTerminate) {
  at_event = [&] {
    rte_flag_termination(&rte, "Empty");
    return 0;
  };
  ASSERT_EQ(unit.handle_event(), fmi2OK);
  EXPECT_TRUE(info.terminateSimulation);
  // The request belongs to one event: a later one that does not repeat it clears the flag.
  at_event = [] { return 0; };
  ASSERT_EQ(unit.handle_event(), fmi2OK);
  EXPECT_FALSE(info.terminateSimulation);
}

TEST_F(Events, ATimeEventIsAnnouncedAndMustNotBePassed) {
  // Each entry gives whether the event is defined, its phase and its time.
  schedule({{1, 1, 1.0}, {1, 1, 2.0}});
  ASSERT_EQ(event_at(0.5), fmi2OK);
  EXPECT_TRUE(info.nextEventTimeDefined);
  EXPECT_EQ(info.nextEventTime, 1.0);
  // A deviation of 1e-14 still counts as being at the event, which is consumed, while 1e-13 beyond
  // the next one counts as having passed it.
  ASSERT_EQ(event_at(1.0 + 1e-14), fmi2OK);
  EXPECT_EQ(info.nextEventTime, 2.0);
  EXPECT_EQ(event_at(2.0 + 1e-13), fmi2Error);
  EXPECT_THAT(unit.log, HasSubstr("NextTimeEventPassed"));
  // The failed call has not consumed the event, so going back to its exact time handles it, and
  // nothing is left to announce.
  EXPECT_EQ(event_at(2.0), fmi2OK);
  EXPECT_FALSE(info.nextEventTimeDefined);
}

TEST_F(Events, ATimeEventInThePastIsAnError) {
  // Once the event at 1.0 is over, the next one offered lies at 0.5, before the current time.
  schedule({{1, 1, 1.0}, {1, 1, 0.5}});
  EXPECT_EQ(event_at(1.0), fmi2Error);
  EXPECT_THAT(unit.log, HasSubstr("Failed to compute the next time event."));
}

TEST_F(Events, UpToTwoTimeEventsFollowOneOfPhaseZeroAtOnce) {
  // The first event has phase 0, so the next two at the same time are handled within the same
  // call. The one at 2.0 is only announced.
  schedule({{1, 0, 1.0}, {1, 0, 1.0}, {1, 1, 1.0}, {1, 0, 2.0}});
  rte.updated_states = 1;
  ASSERT_EQ(event_at(1.0), fmi2OK);
  EXPECT_THAT(phases, ElementsAre(0, 0, 1));
  EXPECT_TRUE(info.valuesOfContinuousStatesChanged);
  EXPECT_EQ(info.nextEventTime, 2.0);

  // Four events of phase 0 at 2.0 are one too many: the first and its two followers are consumed,
  // and the fourth remains when the call fails.
  pending.resize(4, pending.front());
  EXPECT_EQ(event_at(2.0), fmi2Error);
  EXPECT_EQ(pending.size(), 1U);
  EXPECT_THAT(unit.log, HasSubstr("Time event phase failure."));
}

TEST(EventFailure, OfEachEvaluationIsNamedAndClosesItsLogNodes) {
  for (const auto& [successes, reason] : {std::pair{0, "Initial evaluation of the model equations"},
                                          {1, "EquationEvaluation"},
                                          {2, "Final evaluation of the model equations"}}) {
    TestUnit unit({.options = {{"_log_level", 6}}});
    ASSERT_EQ(unit.initialize(), fmi2OK);
    // Counts the evaluations down: with 1, the first succeeds and the second fails. The equations
    // are replaced after initialization, so only those of the event are counted.
    int left = successes;
    unit.model.equations = [&](rte_t*) {
      if (left-- == 0) rte_assert_failed("Empty", RTE_ASSERT_ERROR, "x > 0");
      return 0;
    };
    EXPECT_EQ(unit.handle_event(), fmi2Error);
    EXPECT_THAT(unit.log, HasSubstr(reason));
    // The failure leaves from the middle of nested log nodes; the current node must again equal a
    // default one, or later messages would be nested wrongly.
    EXPECT_EQ(rte_log_get_current_node(unit.rte()->log.get()).inner_id, rte_log_node_t().inner_id);
  }
}

TEST(TimeEventProposal, WinsByTimeAndThenByPhase) {
  // Takes the event by value, so each case starts from the one written there.
  const auto merged_phase = [](rte_time_event_t event, int phase, double time) {
    rte_min_time_event(&event, 1, phase, time);
    return event.phase;
  };
  // An undefined event loses to any proposal, even to a later one of a higher phase.
  EXPECT_EQ(merged_phase({0, 2, 1.0}, 3, 9.0), 3);
  EXPECT_EQ(merged_phase({1, 2, 1.0}, 3, 0.5), 3);
  // Times 1e-14 apart count as equal, so the lower phase wins, whichever is earlier. At 1e-13 the
  // time decides again.
  EXPECT_EQ(merged_phase({1, 2, 1.0}, 3, 1.0 - 1e-14), 2);
  EXPECT_EQ(merged_phase({1, 2, 1.0}, 1, 1.0 + 1e-14), 1);
  EXPECT_EQ(merged_phase({1, 2, 1.0}, 1, 1.0 + 1e-13), 2);
}

}  // namespace
}  // namespace tarnwick::test

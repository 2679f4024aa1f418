/*
 * Simulates a relay whose switch keeps turning and counts what is logged about it. The switch sets
 * the sign of the derivative and is turned only at events, so with a small input the state is
 * driven back across zero and each step ends at another event. The fixture's helpers take steps,
 * end the sliding through the input and count messages. The log grows throughout a test, so those
 * counts are running totals.
 */
#include "rte/instance/chattering.h"

#include <gmock/gmock.h>

#include "rte/instance/switches.h"
#include "tests/harness/recorded_log.h"
#include "tests/rte/instance/simulation.h"

namespace tarnwick::test {
namespace {

using ::testing::ContainsRegex;
using ::testing::IsEmpty;

// dx/dt = u - sign(x), which slides along x = 0 while |u| < 1. A second switch never turns.
TestModel relay() {
  TestModel model{.n_states = 1, .n_inputs = 1, .relations = {RTE_REL_GT, RTE_REL_GT}};
  model.equations = [](rte_t* rte) {
    rte_real_t& positive = rte_get_sw(rte)[0];
    if (rte->atEvent) positive = rte_turn_switch(rte, *rte_get_real_x(rte), positive, RTE_REL_GT);
    *rte_get_real_dx(rte) = *rte_get_real_u(rte) + (positive ? -1.0 : 1.0);
    return 0;
  };
  model.event_indicators = [](rte_t* rte, rte_real_t* indicators) {
    indicators[0] = *rte_get_real_x(rte);
    // Constant, so it never crosses zero and the report must list the first switch alone.
    indicators[1] = -1.0;
    return 0;
  };
  return model;
}

class Chattering : public ::testing::Test {
 protected:
  // While the relay slides, every step ends at an event that turns it.
  void take_steps(int n) {
    for (int i = 0; i < n; ++i) simulation.step();
  }
  // Drives x away from zero on the side where it is.
  void release() { simulation.switch_input(0, *rte_get_sw(simulation.unit.rte()) ? 2.0 : -2.0); }
  int warnings() const { return occurrences(log, "switch repeatedly between True and False"); }
  int endings() const { return occurrences(log, "Leaving event cluster"); }

  Simulation simulation{relay(), 1e-3};
  // Refers into the simulation, which therefore has to be declared before it.
  const std::string& log = simulation.unit.log;
};

TEST_F(Chattering, IsReportedFromTheSixthChangeOnAndFiveTimesAtMost) {
  take_steps(5);
  EXPECT_THAT(log, IsEmpty());
  take_steps(1);
  EXPECT_EQ(warnings(), 1);
  EXPECT_EQ(occurrences(log, "<EventIndicator"), 1);
  EXPECT_THAT(log, ContainsRegex("\"index\">0<.*x &gt; 0"));
  take_steps(20);
  EXPECT_EQ(simulation.event_times.size(), 26);
  // The sixth to tenth changes are reported, and the sixteen after them are not.
  EXPECT_EQ(warnings(), 5);
}

TEST_F(Chattering, IsForgottenAfterThreeQuietSteps) {
  take_steps(12);
  release();
  take_steps(2);
  EXPECT_EQ(endings(), 0);
  take_steps(1);
  EXPECT_EQ(endings(), 1);
  EXPECT_THAT(log, ContainsRegex("\"n_steps\">3<"));

  // The relay slides again once x is back at zero. Counting starts afresh: five new events add no
  // warning to the earlier five, and the sixth does.
  simulation.switch_input(0, 0.0);
  while (simulation.event_times.size() < 12 + 5) simulation.step();
  EXPECT_EQ(warnings(), 5);
  take_steps(1);
  EXPECT_EQ(warnings(), 6);
}

TEST_F(Chattering, IsNotSeenInAFewChanges) {
  take_steps(5);
  release();
  take_steps(3);
  EXPECT_THAT(log, IsEmpty());
}

}  // namespace
}  // namespace tarnwick::test

// Models whose state events come ever closer together, stepped as an importer steps them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "tests/fmi2/slave_models.h"
#include "tests/harness/watchdog.h"

namespace tarnwick::test {
namespace {

using testing::HasSubstr;

constexpr double kInstant = 0.55;  // Where each model begins to chatter.
constexpr double kCommunicationStep = 0.1;

// x' = 1 from 0, and when x > kInstant, reinit(x, kInstant).
TestModel returning(rte_ode_method_t method) {
  TestModel model = {.n_states = 1};
  model.relations = {RTE_REL_GT};
  model.options["_cs_solver"] = method;
  model.equations = [](rte_t* rte) {
    rte_real_t& x = *rte_get_real_x(rte);
    if (rte->atEvent != RTE_FALSE) {
      rte_real_t& above = *rte_get_sw(rte);
      above = rte_turn_switch(rte, x - kInstant, above, RTE_REL_GT);
      if (above == RTE_TRUE) {
        x = kInstant;
        rte->reinit_triggered = 1;
      }
    }
    *rte_get_real_dx(rte) = 1.0;
    return 0;
  };
  model.event_indicators = [](rte_t* rte, rte_real_t* indicators) {
    indicators[0] = *rte_get_real_x(rte) - kInstant;
    return 0;
  };
  return model;
}

// x' = -1 while x > 0, else 1, from x = kInstant: from then on it slides along 0.
TestModel sliding(rte_ode_method_t method) {
  TestModel model = {.n_states = 1, .n_discrete_reals = 1};
  model.relations = {RTE_REL_GT};
  model.options["_cs_solver"] = method;
  model.start_values = [](rte_t* rte) {
    *rte_get_real_x(rte) = kInstant;
    return 0;
  };
  model.equations = [](rte_t* rte) {
    rte_real_t& positive = *rte_get_sw(rte);
    if (rte->atEvent != RTE_FALSE) {
      positive = rte_turn_switch(rte, *rte_get_real_x(rte), positive, RTE_REL_GT);
    }
    *rte_get_real_dx(rte) = positive == RTE_TRUE ? -1.0 : 1.0;
    return 0;
  };
  model.event_indicators = [](rte_t* rte, rte_real_t* indicators) {
    indicators[0] = *rte_get_real_x(rte);
    return 0;
  };
  return model;
}

// The sliding mode, where every state event asks for a time event at its own instant.
TestModel sliding_with_time_events(rte_ode_method_t method) {
  TestModel model = sliding(method);
  constexpr double kNoneAsked = -1.0;
  model.start_values = [start_values = model.start_values](rte_t* rte) {
    *rte_get_real_d(rte) = kNoneAsked;
    return start_values(rte);
  };
  model.equations = [equations = model.equations](rte_t* rte) {
    if (rte->atEvent != RTE_FALSE) {
      *rte_get_real_d(rte) = rte->atTimeEvent != RTE_FALSE ? kNoneAsked : model_time(rte);
    }
    return equations(rte);
  };
  model.next_time_event = [](rte_t* rte, rte_time_event_t* event) {
    const rte_real_t asked = *rte_get_real_d(rte);
    if (asked != kNoneAsked) rte_min_time_event(event, 1, 1, asked);
    return 0;
  };
  return model;
}

struct ChatteringCase {
  const char* name;
  TestModel (*model)(rte_ode_method_t method);
  double hysteresis;
};

constexpr ChatteringCase kChattering[] = {
    {"returning", returning, 1e-10},
    {"sliding", sliding, 1e-10},
    {"sliding with time events", sliding_with_time_events, 1e-10},
    {"sliding without hysteresis", sliding, 0.0},
    {"sliding with time events, without hysteresis", sliding_with_time_events, 0.0},
};

// The model of a case, for one method, failing once the watchdog has expired.
TestModel configured(const ChatteringCase& c, rte_ode_method_t method, const Watchdog& watchdog) {
  TestModel model = watched(c.model(method), watchdog);
  model.options["_events_default_tol"] = c.hysteresis;
  return model;
}

// Steps of kCommunicationStep up to `end`; returns the status of the first step that fails.
fmi2Status step_until(const Slave& slave, double end) {
  for (int k = 0; k * kCommunicationStep < end - 1e-9; ++k) {
    const fmi2Status status =
        fmi2_do_step(slave.c(), k * kCommunicationStep, kCommunicationStep, fmi2True);
    if (status != fmi2OK) return status;
  }
  return fmi2OK;
}

TEST(Chattering, FailsTheStepWhereTheMethodsThatLocateEventsWouldChatterWithoutEnd) {
  const Watchdog watchdog(std::chrono::seconds(30));  // Each step takes 10,000 events.
  for (const ChatteringCase& c : kChattering) {
    SCOPED_TRACE(c.name);
    for (const rte_ode_method_t method : {RTE_ODE_CVODE, RTE_ODE_RADAU5}) {
      SCOPED_TRACE(method);
      Slave slave(configured(c, method, watchdog));
      ASSERT_EQ(slave.initialize(), fmi2OK) << slave.log;
      ASSERT_EQ(step_until(slave, 0.5), fmi2OK) << slave.log;
      EXPECT_EQ(fmi2_do_step(slave.c(), 0.5, kCommunicationStep, fmi2True), fmi2Error);
      EXPECT_NEAR(slave.time(), kInstant, 1e-5);
      EXPECT_THAT(slave.log, testing::ContainsRegex("no progress at <value name=\"t\">.*"
                                                    "\"events\">10001</value> state events.*"
                                                    "<value name=\"indicator\">0</value>"));
      EXPECT_THAT(slave.log, HasSubstr("Failed to perform a step."));
    }
  }
  EXPECT_FALSE(watchdog.expired());
}

// Their events are at least a step apart, and their results stay near the threshold.
TEST(Chattering, StaysBoundedWithTheFixedStepMethods) {
  const double step = rte_options_t().cs_step_size;
  const Watchdog watchdog;
  for (const ChatteringCase& c : kChattering) {
    SCOPED_TRACE(c.name);
    for (const rte_ode_method_t method : {RTE_ODE_EULER, RTE_ODE_RK2}) {
      SCOPED_TRACE(method);
      Slave slave(configured(c, method, watchdog));
      ASSERT_EQ(slave.initialize(), fmi2OK) << slave.log;
      EXPECT_EQ(step_until(slave, 1.0), fmi2OK) << slave.log;
      const double threshold = c.model == returning ? kInstant : 0.0;
      EXPECT_NEAR(slave.x(), threshold, step + c.hysteresis);
    }
  }
  EXPECT_FALSE(watchdog.expired());
}

}  // namespace
}  // namespace tarnwick::test

// The order in which an importer may call a component, and what initialization leaves behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "rte/instance/reports.h"
#include "tests/fmi2/slave_models.h"
#include "tests/rte/instance/simulation.h"

namespace tarnwick::test {
namespace {

using testing::DoubleNear;
using testing::ElementsAre;
using testing::HasSubstr;

fmi2Status set_up(fmi2Component c) {
  return fmi2_setup_experiment(c, fmi2False, 0.0, 0.0, fmi2False, 0.0);
}

TEST(Modes, EachTransitionIsAllowedFromOneModeOnly) {
  const struct {
    fmi2Status (*call)(fmi2Component);
    fmi2_mode_t from, to;
  } transitions[] = {
      {set_up, instantiatedMode, instantiatedMode},
      {fmi2_enter_initialization_mode, instantiatedMode, initializationMode},
      {fmi2_exit_initialization_mode, initializationMode, eventMode},
      {fmi2_enter_continuous_time_mode, eventMode, continuousTimeMode},
      {fmi2_enter_event_mode, continuousTimeMode, eventMode},
  };
  TestUnit unit({});
  const fmi2_mode_t& mode = static_cast<fmi2_me_t*>(unit.c())->fmu_mode;
  for (const auto& next : transitions) {
    for (const auto& other : transitions) {
      if (other.from == next.from) continue;
      unit.log.clear();
      EXPECT_EQ(other.call(unit.c()), fmi2Error);
      EXPECT_THAT(unit.log, HasSubstr("FMIState"));
      EXPECT_EQ(mode, next.from);
    }
    EXPECT_EQ(next.call(nullptr), fmi2Fatal);
    ASSERT_EQ(next.call(unit.c()), fmi2OK);
    ASSERT_EQ(mode, next.to);
  }
  fmi2_free_instance(nullptr);
}

TEST(Modes, AnImporterFollowsTheVesselThroughAStateEventAndATimeEvent) {
  Simulation simulation(vessel({}), 0.01);
  const int x = simulation.unit.rte()->offs_real_x;
  // The hysteresis of 1e-10 delays the refill by twice that.
  for (const double t : {0.5, 0.9, 2.0}) {
    EXPECT_NEAR(simulation.value_at(t, x), vessel_level(t), 1e-9) << t;
  }
  EXPECT_THAT(simulation.event_times, ElementsAre(DoubleNear(std::log(2.0), 1e-9), 1.0));
}

TEST(Modes, TimeEndsJustBeyondTheStopTimeWhateverItsSign) {
  for (const double stop : {1.0, -1.0}) {
    const TestUnit unit({});
    ASSERT_EQ(fmi2_setup_experiment(unit.c(), fmi2False, 0.0, -2.0, fmi2True, stop), fmi2OK);
    EXPECT_EQ(fmi2_set_time(unit.c(), stop + 2e-14), fmi2OK);
    EXPECT_EQ(fmi2_set_time(unit.c(), stop + 1e-13), fmi2Error);
    EXPECT_THAT(unit.log, HasSubstr("Cannot set a time past the"));
    EXPECT_EQ(model_time(unit.rte()), stop + 2e-14);
  }
}

TEST(Modes, ALaterExperimentWithoutAStopTimeHasNone) {
  for (const auto& [start, stop] : {std::pair{0.0, 0.5}, {-10.0, -5.0}}) {
    TestUnit unit({});
    ASSERT_EQ(fmi2_setup_experiment(unit.c(), fmi2False, 0.0, start, fmi2True, stop), fmi2OK);
    EXPECT_EQ(fmi2_setup_experiment(unit.c(), fmi2False, 0.0, 0.0, fmi2False, 0.0), fmi2OK);
    ASSERT_EQ(fmi2_enter_initialization_mode(unit.c()), fmi2OK);
    ASSERT_EQ(fmi2_exit_initialization_mode(unit.c()), fmi2OK);
    EXPECT_EQ(fmi2_set_time(unit.c(), 1.0), fmi2OK);
    EXPECT_EQ(unit.log, "");
  }
}

TEST(Initialization, RunsWithoutHysteresisAndMayBeRetriedAfterAFailedAssertion) {
  TestUnit unit({.n_parameters = 1, .initialize = [](rte_t* rte) {
                   EXPECT_EQ(rte->events_epsilon, 0.0);
                   if (parameters(rte)[0] <= 0)
                     rte_assert_failed("Empty", RTE_ASSERT_ERROR, "p > 0");
                   return 0;
                 }});
  EXPECT_EQ(fmi2_setup_experiment(unit.c(), fmi2True, 1e-2, 0.0, fmi2False, 0.0), fmi2OK);
  EXPECT_EQ(fmi2_enter_initialization_mode(unit.c()), fmi2Error);
  EXPECT_THAT(unit.log, HasSubstr("Triggered at initialization"));
  EXPECT_THAT(unit.log, HasSubstr("Initialization failed."));

  unit.set(kFirstParameter, 1.0);
  ASSERT_EQ(fmi2_enter_initialization_mode(unit.c()), fmi2OK);
  ASSERT_EQ(fmi2_exit_initialization_mode(unit.c()), fmi2OK);
  EXPECT_EQ(unit.rte()->events_epsilon, 0.0);
  ASSERT_EQ(fmi2_new_discrete_state(unit.c(), &unit.event_info), fmi2OK);
  EXPECT_DOUBLE_EQ(unit.rte()->events_epsilon, 1e-6);
}

TEST(Initialization, CannotBeRetriedOnceItsSystemIsSolved) {
  TestUnit unit({.next_time_event = [](rte_t*, rte_time_event_t*) { return 1; }});
  EXPECT_EQ(unit.initialize(), fmi2Error);
  EXPECT_THAT(unit.log, HasSubstr("next time event failed after initialization"));
  EXPECT_EQ(unit.initialize(), fmi2Error);
  EXPECT_THAT(unit.log, HasSubstr("only one initialization is allowed"));
}

TEST(Initialization, NoReaderSolvesTheEquationsBeforeIt) {
  TestUnit unit(vessel({}));
  unit.model.equations = [](rte_t*) {
    ADD_FAILURE();
    return 1;
  };
  double value = 0.0;
  EXPECT_EQ(fmi2_get_derivatives(unit.c(), &value, 1), fmi2OK);
  EXPECT_EQ(fmi2_get_event_indicators(unit.c(), &value, 1), fmi2OK);
  EXPECT_EQ(fmi2_set_time(unit.c(), -1.0), fmi2OK);
  EXPECT_EQ(fmi2_terminate(unit.c()), fmi2OK);
  EXPECT_EQ(unit.get(unit.rte()->offs_real_x), 1.0);
}

TEST(Initialization, WarningsAreForgottenOnlyAtTheFirstEntryIntoContinuousTime) {
  TestUnit unit({.equations = [](rte_t* rte) {
    rte->nbr_math_warnings_logged = rte->has_generated_assert_message[0] = 1;
    return 0;
  }});
  const rte_t& rte = *unit.rte();
  ASSERT_EQ(unit.initialize(), fmi2OK);
  EXPECT_EQ(rte.nbr_math_warnings_logged + rte.has_generated_assert_message[0], 0);
  ASSERT_EQ(fmi2_reset(unit.c()), fmi2OK);
  ASSERT_EQ(unit.initialize(), fmi2OK);
  EXPECT_EQ(rte.nbr_math_warnings_logged + rte.has_generated_assert_message[0], 2);
}

}  // namespace
}  // namespace tarnwick::test

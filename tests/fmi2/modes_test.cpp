// The order in which an importer may call a component, and what initialization leaves behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <utility>

#include "rte/instance/reports.h"
#include "tests/fmi2/slave_models.h"
#include "tests/rte/instance/simulation.h"

namespace tarnwick::test {
namespace {

using testing::DoubleNear;
using testing::ElementsAre;
using testing::HasSubstr;

// Gives the setup the signature of the other transitions, so that it fits into their table.
fmi2Status set_up(fmi2Component c) {
  return fmi2_setup_experiment(c, fmi2False, 0.0, 0.0, fmi2False, 0.0);
}

TEST(Modes, EachTransitionIsAllowedFromOneModeOnly) {
  // The rows form a path, each starting in the mode where the one before ended, so their order
  // matters.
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
  // A reference, so it follows the component through its modes.
  const fmi2_mode_t& mode = static_cast<fmi2_me_t*>(unit.c())->fmu_mode;
  for (const auto& next : transitions) {
    for (const auto& other : transitions) {
      // Leaves out the calls that are allowed in the current mode. In instantiatedMode these are
      // both the setup and the entry into initialization; in each other mode it is one call, and
      // the remaining four must fail.
      if (other.from == next.from) continue;
      unit.log.clear();
      EXPECT_EQ(other.call(unit.c()), fmi2Error);
      EXPECT_THAT(unit.log, HasSubstr("FMIState"));
      EXPECT_EQ(mode, next.from);
    }
    EXPECT_EQ(next.call(nullptr), fmi2Fatal);
    // Asserted, as the later rows need the mode that this call leads to.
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
  // Just two events: the state event at ln 2, found to within 1e-9, and the time event, which must
  // be hit exactly.
  EXPECT_THAT(simulation.event_times, ElementsAre(DoubleNear(std::log(2.0), 1e-9), 1.0));
}

TEST(Modes, TimeEndsJustBeyondTheStopTimeWhateverItsSign) {
  // The margin is added to the stop time. A margin made by multiplying it with a factor above 1
  // would put the limit for -1 before the stop time itself.
  for (const double stop : {1.0, -1.0}) {
    const TestUnit unit({});
    ASSERT_EQ(fmi2_setup_experiment(unit.c(), fmi2False, 0.0, -2.0, fmi2True, stop), fmi2OK);
    EXPECT_EQ(fmi2_set_time(unit.c(), stop + 2e-14), fmi2OK);
    EXPECT_EQ(fmi2_set_time(unit.c(), stop + 1e-13), fmi2Error);
    EXPECT_THAT(unit.log, HasSubstr("Cannot set a time past the"));
    // The refused time was not taken over.
    EXPECT_EQ(model_time(unit.rte()), stop + 2e-14);
  }
}

TEST(Modes, ALaterExperimentWithoutAStopTimeHasNone) {
  // In the second case the new start 0 already lies past the old stop time -5, so that must be
  // dropped before the new start is checked against it.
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

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The tolerance and the stop time count only if their flags are set; the values are passed on in
// either case.
struct Experiment {
  fmi2Boolean tolerance_defined;
  double tolerance;
  double start;
  fmi2Boolean stop_defined;
  double stop;

  fmi2Status set_up(fmi2Component c) const {
    return fmi2_setup_experiment(c, tolerance_defined, tolerance, start, stop_defined, stop);
  }
};

// Lets a failed check name its experiment through SCOPED_TRACE.
std::ostream& operator<<(std::ostream& out, const Experiment& e) {
  return out << "tolerance " << e.tolerance_defined << ' ' << e.tolerance << ", start " << e.start
             << ", stop " << e.stop_defined << ' ' << e.stop;
}

// An argument that is not given may hold anything.
TEST(Modes, AnExperimentIsSetUpFromAnyTimesAndToleranceThatCanBeRun) {
  // The edges of what is accepted: a tolerance of 0, a stop time equal to the start, and an
  // infinite stop time. NaN, a negative tolerance and a stop time before the start stand where the
  // flag says that they are not given.
  const Experiment experiments[] = {
      {fmi2True, 0.0, 0.0, fmi2False, 0.0},       {fmi2True, 1e-300, 0.0, fmi2False, 0.0},
      {fmi2True, 0.5, 0.0, fmi2False, 0.0},       {fmi2False, kNaN, 0.0, fmi2False, kNaN},
      {fmi2False, -1.0, -1e300, fmi2True, 1e300}, {fmi2False, 0.0, 5.0, fmi2True, 5.0},
      {fmi2False, 0.0, 1e21, fmi2False, 0.0},     {fmi2False, 0.0, -2.0, fmi2False, -10.0},
      {fmi2False, 0.0, 0.0, fmi2True, kInfinity},
  };
  for (const Experiment& experiment : experiments) {
    SCOPED_TRACE(testing::Message() << experiment);
    const TestUnit unit(vessel({}));
    EXPECT_EQ(experiment.set_up(unit.c()), fmi2OK);
    EXPECT_EQ(model_time(unit.rte()), experiment.start);
    EXPECT_EQ(fmi2_enter_initialization_mode(unit.c()), fmi2OK);
    EXPECT_EQ(unit.log, "");
  }
}

// What initialization would run with instead is not what the importer asked for.
TEST(Modes, ARefusedExperimentChangesNothingAndIsNeededAnewBeforeInitialization) {
  const std::pair<Experiment, const char*> refusals[] = {
      {{fmi2True, kNaN, 0.0, fmi2False, 0.0}, R"(<value name="tolerance">)"},
      {{fmi2True, -1e-6, 0.0, fmi2False, 0.0}, R"(<value name="tolerance">)"},
      {{fmi2True, kInfinity, 0.0, fmi2False, 0.0}, R"(<value name="tolerance">)"},
      {{fmi2False, 0.0, kNaN, fmi2False, 0.0}, R"(<value name="startTime">)"},
      {{fmi2False, 0.0, -kInfinity, fmi2False, 0.0}, R"(<value name="startTime">)"},
      {{fmi2False, 0.0, kInfinity, fmi2False, 0.0}, R"(<value name="startTime">)"},
      {{fmi2False, 0.0, 0.0, fmi2True, kNaN}, R"(<value name="stopTime">)"},
      {{fmi2False, 0.0, 1.0, fmi2True, 0.5}, "Cannot set a time past the"},
      {{fmi2False, 0.0, 0.0, fmi2True, -kInfinity}, "Cannot set a time past the"},
  };
  // No refused experiment starts at 2, so a start taken over from one of them would show in the
  // model time.
  const Experiment valid = {fmi2True, 1e-3, 2.0, fmi2True, 3.0};
  for (const auto& [experiment, reason] : refusals) {
    SCOPED_TRACE(testing::Message() << experiment);
    TestUnit unit(vessel({}));
    ASSERT_EQ(valid.set_up(unit.c()), fmi2OK);
    // Stands for the tolerance in use: it must still be the same after the refusal.
    const double newton_tolerance = unit.rte()->newton_tolerance;
    EXPECT_EQ(experiment.set_up(unit.c()), fmi2Error);
    EXPECT_THAT(unit.log, HasSubstr(reason));
    EXPECT_EQ(model_time(unit.rte()), valid.start);
    EXPECT_EQ(unit.rte()->newton_tolerance, newton_tolerance);

    unit.log.clear();
    // The valid setup from before the refusal no longer suffices, although its values are still in
    // place. Only another valid one opens the way to initialization.
    EXPECT_EQ(fmi2_enter_initialization_mode(unit.c()), fmi2Error);
    EXPECT_THAT(unit.log, HasSubstr("FMIState"));
    EXPECT_EQ(static_cast<fmi2_me_t*>(unit.c())->fmu_mode, instantiatedMode);
    ASSERT_EQ(valid.set_up(unit.c()), fmi2OK);
    EXPECT_EQ(fmi2_enter_initialization_mode(unit.c()), fmi2OK);
  }
}

TEST(Modes, ARefusedExperimentIsForgottenByAResetAndByASetState) {
  const Experiment refused = {fmi2True, -1.0, 0.0, fmi2False, 0.0};
  TestUnit unit(vessel({}));
  ASSERT_EQ(refused.set_up(unit.c()), fmi2Error);
  ASSERT_EQ(fmi2_reset(unit.c()), fmi2OK);
  EXPECT_EQ(fmi2_enter_initialization_mode(unit.c()), fmi2OK);

  // Brings the component back to the mode in which an experiment can be set up, since it has just
  // entered initialization.
  ASSERT_EQ(fmi2_reset(unit.c()), fmi2OK);
  fmi2FMUstate state = nullptr;
  // Taken before the refusal, so restoring it must bring back a component that may be initialized.
  ASSERT_EQ(fmi2_get_fmu_state(unit.c(), &state), fmi2OK);
  ASSERT_EQ(refused.set_up(unit.c()), fmi2Error);
  ASSERT_EQ(fmi2_set_fmu_state(unit.c(), state), fmi2OK);
  EXPECT_EQ(fmi2_enter_initialization_mode(unit.c()), fmi2OK);
  EXPECT_EQ(fmi2_free_fmu_state(unit.c(), &state), fmi2OK);
}

// Without a stop time every finite time may be set; with one, as far as it.
TEST(Modes, TheTimeIsAnyFiniteNumberUpToTheStopTime) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  for (const fmi2Boolean stop_defined : {fmi2False, fmi2True}) {
    SCOPED_TRACE(stop_defined);
    TestUnit unit({});
    // The stop time 1e30 is passed both times, but the first time it is marked as not given and
    // must not limit anything.
    ASSERT_EQ(fmi2_setup_experiment(unit.c(), fmi2False, 0.0, 0.0, stop_defined, 1e30), fmi2OK);
    // The last of these is the stop time itself. It stays the current time through the refusals
    // below, which is why they compare with 1e30.
    for (const double time : {-kLargest, -1e21, 0.0, 1e20, 1.5e20, 1e30}) {
      EXPECT_EQ(fmi2_set_time(unit.c(), time), fmi2OK) << time;
      EXPECT_EQ(model_time(unit.rte()), time);
    }
    for (const double time : {kNaN, -kInfinity}) {
      unit.log.clear();
      EXPECT_EQ(fmi2_set_time(unit.c(), time), fmi2Error) << time;
      EXPECT_THAT(unit.log, HasSubstr(R"(<value name="time">)"));
      EXPECT_EQ(model_time(unit.rte()), 1e30);
    }
    // The largest finite number is refused only for lying past the stop time, infinity in either
    // case.
    EXPECT_EQ(fmi2_set_time(unit.c(), kLargest), stop_defined ? fmi2Error : fmi2OK);
    EXPECT_EQ(fmi2_set_time(unit.c(), kInfinity), fmi2Error);
  }
}

TEST(Initialization, RunsWithoutHysteresisAndMayBeRetriedAfterAFailedAssertion) {
  TestUnit unit({.n_parameters = 1, .initialize = [](rte_t* rte) {
                   // Checked in both attempts, as this function runs again for the retry.
                   EXPECT_EQ(rte->events_epsilon, 0.0);
                   if (parameters(rte)[0] <= 0)
                     rte_assert_failed("Empty", RTE_ASSERT_ERROR, "p > 0");
                   return 0;
                 }});
  EXPECT_EQ(fmi2_setup_experiment(unit.c(), fmi2True, 1e-2, 0.0, fmi2False, 0.0), fmi2OK);
  EXPECT_EQ(fmi2_enter_initialization_mode(unit.c()), fmi2Error);
  EXPECT_THAT(unit.log, HasSubstr("Triggered at initialization"));
  EXPECT_THAT(unit.log, HasSubstr("Initialization failed."));

  // Makes the assertion hold. The retry needs no new setup, because the failed attempt has left
  // the experiment valid.
  unit.set(kFirstParameter, 1.0);
  ASSERT_EQ(fmi2_enter_initialization_mode(unit.c()), fmi2OK);
  ASSERT_EQ(fmi2_exit_initialization_mode(unit.c()), fmi2OK);
  // The hysteresis is still off when initialization is left and starts with the first event
  // update; with the tolerance 1e-2 it is then 1e-6.
  EXPECT_EQ(unit.rte()->events_epsilon, 0.0);
  ASSERT_EQ(fmi2_new_discrete_state(unit.c(), &unit.event_info), fmi2OK);
  EXPECT_DOUBLE_EQ(unit.rte()->events_epsilon, 1e-6);
}

TEST(Initialization, CannotBeRetriedOnceItsSystemIsSolved) {
  // Fails only after the equations of initialization are solved. That is what rules out a second
  // attempt, in contrast to the failed assertion of the test before.
  TestUnit unit({.next_time_event = [](rte_t*, rte_time_event_t*) { return 1; }});
  EXPECT_EQ(unit.initialize(), fmi2Error);
  EXPECT_THAT(unit.log, HasSubstr("next time event failed after initialization"));
  EXPECT_EQ(unit.initialize(), fmi2Error);
  EXPECT_THAT(unit.log, HasSubstr("only one initialization is allowed"));
}

TEST(Initialization, NoReaderSolvesTheEquationsBeforeIt) {
  TestUnit unit(vessel({}));
  // Replaced once the unit exists, so that any evaluation from here on fails the test.
  unit.model.equations = [](rte_t*) {
    ADD_FAILURE();
    return 1;
  };
  double value = 0.0;
  EXPECT_EQ(fmi2_get_derivatives(unit.c(), &value, 1), fmi2OK);
  EXPECT_EQ(fmi2_get_event_indicators(unit.c(), &value, 1), fmi2OK);
  EXPECT_EQ(fmi2_set_time(unit.c(), -1.0), fmi2OK);
  EXPECT_EQ(fmi2_terminate(unit.c()), fmi2OK);
  // The start value can be read even after terminating, still without solving anything.
  EXPECT_EQ(unit.get(unit.rte()->offs_real_x), 1.0);
}

TEST(Initialization, WarningsAreForgottenOnlyAtTheFirstEntryIntoContinuousTime) {
  TestUnit unit({.equations = [](rte_t* rte) {
    // Sets both marks in each evaluation, so they are 0 afterwards only if something has cleared
    // them.
    rte->nbr_math_warnings_logged = rte->has_generated_assert_message[0] = 1;
    return 0;
  }});
  // Used across the reset as well, and so relies on the instance staying at the same address.
  const rte_t& rte = *unit.rte();
  ASSERT_EQ(unit.initialize(), fmi2OK);
  EXPECT_EQ(rte.nbr_math_warnings_logged + rte.has_generated_assert_message[0], 0);
  ASSERT_EQ(fmi2_reset(unit.c()), fmi2OK);
  ASSERT_EQ(unit.initialize(), fmi2OK);
  // Both marks are left at 1 this time: the clearing happened in the first run and is not repeated
  // after the reset.
  EXPECT_EQ(rte.nbr_math_warnings_logged + rte.has_generated_assert_message[0], 2);
}

}  // namespace
}  // namespace tarnwick::test

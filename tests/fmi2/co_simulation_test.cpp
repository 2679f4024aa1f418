// A slave as an importer sees it: steps, events, inputs and failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "fmi2/fmi2_cs.h"
#include "rte/instance/reports.h"
#include "tests/fmi2/slave_models.h"
#include "tests/harness/recorded_log.h"

namespace tarnwick::test {
namespace {

using testing::HasSubstr;

// Expected by two tests: from a slave that got no solver, and from one that has not yet left
// initialization mode.
constexpr const char* kNotASlave = "Can only do a step if the model is an initialized slave.";

// The three vectors run in parallel, entry by entry. Only the length of `vr` is passed on, so
// `order` and `value` must be at least as long.
fmi2Status set_derivatives(const Slave& slave, const std::vector<fmi2ValueReference>& vr,
                           const std::vector<fmi2Integer>& order,
                           const std::vector<fmi2Real>& value) {
  return fmi2_set_real_input_derivatives(slave.c(), vr.data(), vr.size(), order.data(),
                                         value.data());
}

// Each slave runs twice with a reset between, so the second pass also shows that nothing of the
// first survives: its eight steps of 0.3 must meet the same solution from time 0 as the eight
// steps of 0.25 did.
TEST(CoSimulation, StepsThroughStateAndTimeEventsWithEachMethodAndAgainAfterAReset) {
  // Radau's error is that of the cubic on which it locates the refill, within a step of 1/4.
  const struct {
    rte_ode_method_t method;
    double accuracy;
  } cases[] = {
      {RTE_ODE_CVODE, 1e-5}, {RTE_ODE_RADAU5, 5e-6}, {RTE_ODE_EULER, 1e-3}, {RTE_ODE_RK2, 1e-3}};
  for (const auto& [method, accuracy] : cases) {
    Slave slave(vessel(method));
    // The time event falls first on a communication point, and then between two.
    for (const double h : {0.25, 0.3}) {
      ASSERT_EQ(slave.initialize(), fmi2OK) << slave.log;
      for (int k = 0; k < 8; ++k) {
        ASSERT_EQ(fmi2_do_step(slave.c(), k * h, h, fmi2True), fmi2OK) << slave.log;
        // Compared without a tolerance, so the expected time is formed as start plus step size,
        // just as the two are passed to the step; (k + 1) * h could round differently.
        EXPECT_EQ(slave.time(), k * h + h);
        EXPECT_NEAR(slave.x(), vessel_level(slave.time()), accuracy) << method;
      }
      ASSERT_EQ(fmi2_reset(slave.c()), fmi2OK);
      EXPECT_EQ(slave.time(), 0.0);
    }
    EXPECT_EQ(slave.log, "");
  }
}

// `update_old` records the time of each of its calls. Euler's method is chosen on purpose: if its
// fixed steps were taken for a model without states, they would show up as extra entries.
TEST(CoSimulation, EvaluatesAModelWithoutStatesOnlyAtTheCommunicationPoints) {
  std::vector<double> steps;
  TestModel model = {.n_algebraics = 1};
  model.options["_cs_solver"] = RTE_ODE_EULER;
  model.equations = [](rte_t* rte) {
    *rte_get_real_w(rte) = 3.0 * model_time(rte);
    return 0;
  };
  model.update_old = [&](rte_t* rte) {
    steps.push_back(model_time(rte));
    return 0;
  };
  Slave slave(model);
  ASSERT_EQ(slave.initialize(-2.0), fmi2OK);
  EXPECT_EQ(slave.time(), -2.0);
  ASSERT_EQ(slave.step_to(-2.0), fmi2OK);
  // Drops what initialization and the step of zero length may have recorded, so that the list
  // describes the step from -2 to -1 alone.
  steps.clear();
  ASSERT_EQ(slave.step_to(-1.0), fmi2OK);
  // w = 3 t, so -3 means that the equations were evaluated at the end of the step; the value at
  // its start was -6.
  EXPECT_EQ(slave.get(slave.rte()->offs_real_w), -3.0);
  EXPECT_THAT(steps, testing::ElementsAre(-1.0));
}

// A model that gets no solver fails its initialization with the reason in the log, and a later
// step is refused as well. The first case fails because the vessel has a state.
TEST(CoSimulation, CannotStepWhenItGotNoSolver) {
  TestModel bad_step = vessel(RTE_ODE_EULER);
  bad_step.options["_cs_step_size"] = 0.0;
  TestModel bad_nominals = vessel(RTE_ODE_CVODE);
  bad_nominals.state_nominals = [](rte_t*, rte_real_t*) { return -1; };
  const auto unknown_solver = [](int cs_solver) {
    TestModel model = vessel(RTE_ODE_CVODE);
    model.options["_cs_solver"] = cs_solver;
    return model;
  };
  constexpr const char* kSolvers = "The solvers are 0 (CVODE), 1 (Euler)";
  const std::pair<TestModel, const char*> cases[] = {
      {vessel(RTE_ODE_NO_STATE), "solver for models without states"},
      {bad_step, "must be positive and finite"},
      {bad_nominals, "nominal"},
      {unknown_solver(5), R"(<value name="_cs_solver">5</value> names no solver)"},
      {unknown_solver(7), kSolvers},
      {unknown_solver(-1), R"(<value name="_cs_solver">-1</value> names no solver)"},
  };
  for (const auto& [model, reason] : cases) {
    Slave slave(model);
    EXPECT_EQ(slave.initialize(), fmi2Error);
    EXPECT_THAT(slave.log, HasSubstr(reason));
    // The result is left unchecked: whatever this call answers, the step after it must be refused.
    fmi2_exit_initialization_mode(slave.c());
    EXPECT_EQ(slave.step_to(1.0), fmi2Error);
    EXPECT_THAT(slave.log, HasSubstr(kNotASlave));
  }
}

// With the stop time 1, a step is refused before initialization is left, and afterwards if it ends
// past 1 by more than rounding: 1 + 2e-14 is accepted, 1 + 1e-13 is not.
TEST(CoSimulation, StepsOnlyAfterInitializationAndUpToTheStopTime) {
  Slave slave(accumulator());
  ASSERT_EQ(fmi2_setup_experiment(slave.c(), fmi2False, 0.0, 0.0, fmi2True, 1.0), fmi2OK);
  ASSERT_EQ(fmi2_enter_initialization_mode(slave.c()), fmi2OK);
  EXPECT_EQ(slave.step_to(0.5), fmi2Error);
  EXPECT_THAT(slave.log, HasSubstr(kNotASlave));
  ASSERT_EQ(fmi2_exit_initialization_mode(slave.c()), fmi2OK);

  // NaN compares false with everything, so a plain test for "greater than the stop time" would let
  // it through. It has to be refused with the same message as the other two, hence the count of 3.
  for (const double refused :
       {1.0 + 1e-13, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(slave.step_to(refused), fmi2Error);
  }
  EXPECT_EQ(occurrences(slave.log, "Cannot take a step past"), 3);
  // A target before the current time is answered with fmi2OK, but the time stays at 0.
  EXPECT_EQ(slave.step_to(-1.0), fmi2OK);
  EXPECT_EQ(slave.time(), 0.0);
  EXPECT_EQ(slave.step_to(1.0 + 2e-14), fmi2OK);
}

TEST(CoSimulation, RefusesAComponentThatIsNoSlave) {
  TestUnit unit(accumulator());
  ASSERT_EQ(unit.initialize(), fmi2OK);
  // A component of the other type gives an error, a null component fmi2Fatal, and the three calls
  // agree on this.
  for (const auto& [c, status] : {std::pair(unit.c(), fmi2Error), {nullptr, fmi2Fatal}}) {
    double time = 0.0;
    EXPECT_EQ(fmi2_do_step(c, 0.0, 1.0, fmi2True), status);
    EXPECT_EQ(fmi2_get_real_status(c, fmi2LastSuccessfulTime, &time), status);
    EXPECT_EQ(fmi2_set_real_input_derivatives(c, nullptr, 0, nullptr, nullptr), status);
  }
}

TEST(CoSimulation, ExtrapolatesInputsForOneStep) {
  Slave slave(accumulator());
  ASSERT_EQ(slave.initialize(1.0), fmi2OK);
  const fmi2ValueReference u1 = slave.rte()->offs_real_u;
  // What is set through this reference reaches the second input with its sign changed.
  const fmi2ValueReference minus_u2 = (u1 + 1) | RTE_VREF_NEGATED_ALIAS;
  ASSERT_EQ(slave.set(u1, 1.0), fmi2OK);
  // A derivative of order n enters as value / n! times s^n, so 6 becomes 3 s^2 and 24 becomes 4
  // s^3. Order 1 of u1 is given twice, and the later 2 replaces the 9. The 4 given to the negated
  // reference makes the slope of u2 -4.
  ASSERT_EQ(set_derivatives(slave, {u1, minus_u2, u1, u1, u1}, {1, 1, 2, 3, 1}, {9, 4, 6, 24, 2}),
            fmi2OK);

  // With s = t - 1, u1 = 1 + 2 s + 3 s^2 + 4 s^3 and u2 = -4 s.
  ASSERT_EQ(slave.step_to(3.0), fmi2OK);
  // At s = 2: 1 + 4 + 12 + 32 = 49.
  EXPECT_EQ(slave.get(u1), 49.0);
  EXPECT_EQ(slave.get(u1 + 1), -8.0);
  // x integrates u1 + u2 from 0. At s = 2, s + s^2 + s^3 + s^4 gives 30 and -2 s^2 gives -8.
  EXPECT_NEAR(slave.x(), 30.0 - 8.0, 1e-4);

  // The derivatives last for one step. Without new ones the inputs hold 49 and -8, so x grows by
  // 41 in one unit of time.
  ASSERT_EQ(slave.step_to(4.0), fmi2OK);
  EXPECT_EQ(slave.get(u1), 49.0);
  EXPECT_NEAR(slave.x(), 22.0 + 41.0, 1e-4);
}

TEST(CoSimulation, RefusesInputDerivativesThatItCannotUse) {
  Slave slave(accumulator());
  ASSERT_EQ(slave.initialize(), fmi2OK);
  const fmi2ValueReference u1 = slave.rte()->offs_real_u;
  // The call fails at its second entry, of order 4, but the first has taken effect by then: u1
  // ends the step below at 0 + 2 * 1 = 2.
  EXPECT_EQ(set_derivatives(slave, {u1, u1}, {1, 4}, {2.0, 1.0}), fmi2Error);
  EXPECT_EQ(set_derivatives(slave, {u1}, {0}, {1.0}), fmi2Error);
  EXPECT_EQ(occurrences(slave.log, "un-supported order"), 2);
  // Here too the entry ahead of the refused one counts, so the second input reaches 3 below.
  EXPECT_EQ(set_derivatives(slave, {u1 + 1, u1 + 2}, {1, 1}, {3.0, 1.0}), fmi2Error);
  EXPECT_THAT(slave.log, HasSubstr("inconsistent number of real inputs."));

  ASSERT_EQ(slave.step_to(1.0), fmi2OK);
  EXPECT_EQ(slave.get(u1), 2.0);
  EXPECT_EQ(slave.get(u1 + 1), 3.0);

  // Setting a derivative does not reveal that the reference leads to no input. That comes out only
  // in the step, which needs the input's current value to extrapolate from.
  ASSERT_EQ(set_derivatives(slave, {RTE_VREF_INDEX_MASK}, {1}, {1.0}), fmi2OK);
  EXPECT_EQ(slave.step_to(2.0), fmi2Error);
  EXPECT_THAT(slave.log, HasSubstr("Failed to get the current value of real inputs."));
}

TEST(CoSimulation, ReactsOnlyToInputsThatChange) {
  Slave slave(accumulator());
  ASSERT_EQ(slave.initialize(), fmi2OK);
  const rte_t& rte = *slave.rte();
  const fmi2ValueReference minus_u = rte.offs_real_u | RTE_VREF_NEGATED_ALIAS;
  const fmi2ValueReference minus_integer =
      rte_get_value_ref_from_index(rte.offs_integer_u, RTE_INTEGER) | RTE_VREF_NEGATED_ALIAS;
  const fmi2ValueReference boolean = rte_get_value_ref_from_index(rte.offs_boolean_u, RTE_BOOLEAN);

  // The rows build on one another, each being compared with what the row before left. The negated
  // references turn -2 into 2 and -5 into 5. The integer counts only while the flag is set, so the
  // rates are 2, 2, 2 + 5 = 7, 7 and 2 - 5 = -3.
  const struct {
    fmi2Real real;
    fmi2Integer integer;
    fmi2Boolean flag;
    // A changed real input asks for a restart alone, a changed integer or boolean for an event
    // update too. The fourth row repeats the third and expects neither.
    int restart, event;
    double rate;
  } settings[] = {
      {-2.0, 0, fmi2False, 1, 0, 2.0}, {-2.0, -5, fmi2False, 1, 1, 2.0},
      {-2.0, -5, fmi2True, 1, 1, 7.0}, {-2.0, -5, fmi2True, 0, 0, 7.0},
      {-2.0, 5, fmi2True, 1, 1, -3.0},
  };
  ASSERT_EQ(slave.step_to(1.0), fmi2OK);
  for (const auto& [real, integer, flag, restart, event, rate] : settings) {
    ASSERT_EQ(slave.set(minus_u, real), fmi2OK);
    ASSERT_EQ(fmi2_set_integer(slave.c(), &minus_integer, 1, &integer), fmi2OK);
    ASSERT_EQ(fmi2_set_boolean(slave.c(), &boolean, 1, &flag), fmi2OK);
    // Read between the setters and the step, because the step clears both marks: the fourth row
    // finds 0 where the third found 1.
    const rte_ode_solver_t& solver = *ode_solver_of(*static_cast<fmi2_me_t*>(slave.c()));
    EXPECT_EQ(solver.initialize_solver, restart);
    EXPECT_EQ(solver.need_event_update, event);

    const double before = slave.x();
    ASSERT_EQ(slave.step_to(slave.time() + 1.0), fmi2OK);
    EXPECT_NEAR(slave.x() - before, rate, 1e-9);
  }
}

// The reference names an integer input, but the value is a single rte_boolean. The answer must be
// "no change" without a comparison, since reading an integer at that address could run past the
// object.
TEST(CoSimulation, ComparesADiscreteValueOnlyWithAnInputOfTheSettersType) {
  Slave slave(accumulator());
  const rte_t* rte = slave.rte();
  const fmi2ValueReference integer = rte_get_value_ref_from_index(rte->offs_integer_u, RTE_INTEGER);
  const rte_boolean one_byte = 1;
  EXPECT_EQ(rte_cs_check_discrete_input_change(rte, &integer, 1, &one_byte, RTE_BOOLEAN), 0);
}

// The same change of a real input makes the solver restart in the default mode, as the first row
// of the settings above expects.
TEST(CoSimulation, KeepsItsHistoryAcrossAChangedInputInTheExperimentalMode) {
  TestModel model = accumulator();
  model.options["_cs_experimental_mode"] = rte_cs_experimental_no_reinit_for_input_change;
  Slave slave(model);
  ASSERT_EQ(slave.initialize(), fmi2OK);
  ASSERT_EQ(slave.step_to(1.0), fmi2OK);
  ASSERT_EQ(slave.set(slave.rte()->offs_real_u, 2.0), fmi2OK);
  EXPECT_EQ(ode_solver_of(*static_cast<fmi2_me_t*>(slave.c()))->initialize_solver, 0);
}

TEST(CoSimulation, DiscardsTheRestOfAStepWhenTheModelTerminates) {
  TestModel model = vessel(RTE_ODE_CVODE);
  model.equations = [equations = model.equations](rte_t* rte) {
    // The state event at ln 2, about 0.69, passes this condition by; the first event that meets it
    // is the one at 1, where the step to 2 must stop.
    if (rte->atEvent != RTE_FALSE && model_time(rte) >= 1.0) rte_flag_termination(rte, "Done");
    return equations(rte);
  };
  Slave slave(model);
  ASSERT_EQ(slave.initialize(), fmi2OK);
  EXPECT_EQ(slave.step_to(2.0), fmi2Discard);
  EXPECT_EQ(slave.time(), 1.0);
}

TEST(CoSimulation, ReportsHowFarAFailedStepCame) {
  for (const bool at_event : {false, true}) {
    TestModel model = vessel(RTE_ODE_CVODE);
    model.equations = [at_event, equations = model.equations](rte_t* rte) {
      // Either any evaluation after 0.5 fails, so the integration gets no further than 0.5, or
      // only one at an event does, so the step reaches the state event at ln 2 first.
      const bool fails = model_time(rte) > 0.5 && (!at_event || rte->atEvent != RTE_FALSE);
      return fails ? -1 : equations(rte);
    };
    Slave slave(model);
    ASSERT_EQ(slave.initialize(), fmi2OK);
    EXPECT_EQ(slave.step_to(1.0), fmi2Error);
    EXPECT_NEAR(slave.time(), at_event ? std::log(2.0) : 0.5, 1e-4);
    EXPECT_THAT(slave.log, HasSubstr(at_event ? "Failed to handle the event."
                                              : "Failed to calculate the next step."));
    EXPECT_THAT(slave.log, HasSubstr("Failed to perform a step."));
  }
}

// The methods, each with a model that it can integrate.
std::vector<std::pair<rte_ode_method_t, TestModel>> each_method() {
  std::vector<std::pair<rte_ode_method_t, TestModel>> models;
  for (const rte_ode_method_t method :
       {RTE_ODE_CVODE, RTE_ODE_RADAU5, RTE_ODE_EULER, RTE_ODE_RK2}) {
    models.emplace_back(method, vessel(method));
  }
  // The method only labels this model here and is not written to its options.
  models.emplace_back(RTE_ODE_NO_STATE, TestModel{.n_algebraics = 1});
  return models;
}

TEST(CoSimulation, FailsAStepWhoseEventsLeaveTheNextTimeEventWhereItWas) {
  // Faulty models: after each event the next time event is still 1, or the current time, or it
  // creeps on by less than rounding.
  const struct {
    const char* name;
    // Gives the next time event for the current time t.
    double (*next)(double t);
    double stuck_at;
    double rounding;  // How far the time may creep on from there.
  } cases[] = {
      {"fixed", [](double) { return 1.0; }, 1.0, 0.0},
      {"now", [](double t) { return t; }, 0.0, 0.0},
      {"next", [](double t) { return t < 1.0 ? 1.0 : std::nextafter(t, 2.0); }, 1.0, 1e-13},
      {"a little later", [](double t) { return t < 1.0 ? 1.0 : t + 1e-15; }, 1.0, 1e-13},
      {"a little later from zero", [](double t) { return t + 1e-15; }, 0.0, 1e-13},
  };
  const Watchdog watchdog;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Copies, since the model is changed below.
    for (auto [method, model] : each_method()) {
      SCOPED_TRACE(method);
      model.next_time_event = [next = c.next](rte_t* rte, rte_time_event_t* event) {
        rte_min_time_event(event, 1, 1, next(model_time(rte)));
        return 0;
      };
      // A step that never ended would be broken off by the watchdog, whose expiry is checked after
      // the loop.
      Slave slave(watched(model, watchdog));
      ASSERT_EQ(slave.initialize(), fmi2OK) << slave.log;
      EXPECT_EQ(slave.step_to(2.0), fmi2Error);
      EXPECT_GE(slave.time(), c.stuck_at);
      EXPECT_LE(slave.time(), c.stuck_at + c.rounding);
      EXPECT_THAT(slave.log, HasSubstr("makes no progress"));
      EXPECT_THAT(slave.log, HasSubstr("Failed to perform a step."));
    }
  }
  EXPECT_FALSE(watchdog.expired());
}

TEST(CoSimulation, StepsThroughTimeEventsOfSeveralPhasesAtOneInstant) {
  for (auto [method, model] : each_method()) {
    SCOPED_TRACE(method);
    // Shared by both functions below: one appends the phases handled, the other counts them to
    // choose the next.
    auto phases = std::make_shared<std::vector<int>>();
    model.equations = [phases, equations = model.equations](rte_t* rte) {
      // An event may evaluate the equations several times, so only its first iteration is
      // recorded. Asking for a time event leaves out the vessel's state event.
      const bool first_iteration = rte->atEvent != RTE_FALSE && rte->nbr_event_iter == 1;
      if (first_iteration && rte->atTimeEvent != RTE_FALSE) phases->push_back(rte->eventPhase);
      // The model without states comes without equations, and calling an empty function would
      // throw.
      return equations ? equations(rte) : 0;
    };
    // At 1, phases 1, 2 and 3 in turn.
    model.next_time_event = [phases](rte_t*, rte_time_event_t* event) {
      const int handled = static_cast<int>(phases->size());
      // The time stays at 1, but the phase rises with each event, which counts as progress, unlike
      // the repeated events of the test before.
      if (handled < 3) rte_min_time_event(event, 1, handled + 1, 1.0);
      return 0;
    };
    Slave slave(model);
    ASSERT_EQ(slave.initialize(), fmi2OK) << slave.log;
    EXPECT_EQ(slave.step_to(2.0), fmi2OK) << slave.log;
    EXPECT_EQ(slave.time(), 2.0);
    EXPECT_THAT(*phases, testing::ElementsAre(1, 2, 3));
  }
}

TEST(CoSimulation, LogsTheStepAndItsDuration) {
  TestModel model = accumulator();
  // Replaces the whole set of options rather than adding to it.
  model.options = {{"_log_level", kLogLevelInfo}, {"_cs_profiling", 1}};
  Slave slave(model);
  ASSERT_EQ(slave.initialize(), fmi2OK);
  ASSERT_EQ(slave.step_to(1.0), fmi2OK);
  EXPECT_THAT(slave.log,
              testing::ContainsRegex(
                  "Starting doStep.*CVode completed.*Elapsed time for doStep.*</DoStep>"));
}

}  // namespace
}  // namespace tarnwick::test

// The modes of a component, and the functions that an integrator calls.
#include "fmi2/fmi2_me.h"

#include <cmath>

#include "fmi2/component_call.h"
#include "fmi2/fmi2_cs.h"
#include "rte/instance/continuous_time.h"
#include "rte/instance/driver.h"
#include "rte/instance/events.h"

namespace tarnwick {
namespace {

// Runs `action` if the component is in `mode`; otherwise logs `refusal`.
template <class Action>
fmi2Status in_mode(fmi2Component c, fmi2_mode_t mode, const char* refusal, const Action& action) {
  return with_component(c, [&](fmi2_me_t& component) {
    // `fail` returns a nonzero result, which status_of turns into fmi2Error. The action is not run
    // and the mode stays as it was.
    if (component.fmu_mode != mode) return status_of(fail(&component.rte, "FMIState", refusal));
    return action(component);
  });
}

// Calls a function of the runtime that takes one array of reals.
template <class Real>
fmi2Status with_array(fmi2Component c, int (*function)(rte_t*, Real*, std::size_t), Real* values,
                      std::size_t count) {
  // `Real` is deduced as const for the setters and as plain for the getters, so one template
  // serves both. A null array passes only with a count of 0, and the count itself is left to the
  // runtime function.
  return with_component(c, [&](fmi2_me_t& component) {
    if (is_missing(component, count, values)) return fmi2Error;
    return status_of(function(&component.rte, values, count));
  });
}

// Copies the importer's flags into the runtime's form, with any nonzero value counted as true. The
// first flag changes its sense: new discrete states needed means that the iteration has not
// converged. to_fmi is the way back.
void read_event_info(const fmi2EventInfo& from, rte_event_info_t& to) {
  to.iteration_converged = from.newDiscreteStatesNeeded == fmi2False;
  to.terminate_simulation = from.terminateSimulation != fmi2False;
  to.nominals_of_states_changed = from.nominalsOfContinuousStatesChanged != fmi2False;
  to.state_values_changed = from.valuesOfContinuousStatesChanged != fmi2False;
  to.next_event_time_defined = from.nextEventTimeDefined != fmi2False;
  to.next_event_time = from.nextEventTime;
}

// A little beyond the stop time, whatever its sign, still counts as reaching it.
bool lies_past(fmi2Real time, fmi2Real stop) {
  // The sign of the margin follows the stop time, so the limit always moves up. For a stop of 10
  // it is 10 * (1 + eps), for -10 it is -10 * (1 - eps), and both lie just above the stop. A plain
  // 1 + eps would put the second below -10 and refuse the stop time itself. A time that is not a
  // number compares false and so does not count as past.
  return time > stop * (1 + std::copysign(kAlmostEpsilon, stop));
}

int refuse_time_past_stop(const fmi2_me_t& component, fmi2Real stop, fmi2Real time) {
  return fail(&component.rte, "Error",
              "Cannot set a time past the <stop_time: %g>. Asked <time: %g>", stop, time);
}

// Logs the first argument that no experiment can be run with, and returns -1; else 0.
int check_experiment(const fmi2_me_t& component, bool tolerance_defined, fmi2Real tolerance,
                     fmi2Real start_time, bool stop_time_defined, fmi2Real stop_time) {
  const rte_t* rte = &component.rte;
  // Written as a negated conjunction so that a value that is not a number is refused too. A
  // tolerance of 0 is accepted.
  if (tolerance_defined && !(std::isfinite(tolerance) && tolerance >= 0)) {
    return fail(rte, "Error",
                "Cannot set up an experiment with <tolerance: %g>: a relative tolerance is a "
                "finite number of at least 0.",
                tolerance);
  }
  if (!std::isfinite(start_time)) {
    return fail(rte, "Error",
                "Cannot set up an experiment with <startTime: %g>: a start time is a finite "
                "number.",
                start_time);
  }
  // An infinite stop time is allowed, unlike an infinite start time. Only a value that is not a
  // number is refused here, because the comparison below would let it through.
  if (stop_time_defined && std::isnan(stop_time)) {
    return fail(rte, "Error",
                "Cannot set up an experiment with <stopTime: %g>: a stop time is a number.",
                stop_time);
  }
  // A start time equal to the stop time is accepted.
  if (stop_time_defined && lies_past(start_time, stop_time)) {
    return refuse_time_past_stop(component, stop_time, start_time);
  }
  return 0;
}

fmi2EventInfo to_fmi(const rte_event_info_t& info) {
  return {
      .newDiscreteStatesNeeded = info.iteration_converged == 0,
      .terminateSimulation = info.terminate_simulation != 0,
      .nominalsOfContinuousStatesChanged = info.nominals_of_states_changed != 0,
      .valuesOfContinuousStatesChanged = info.state_values_changed != 0,
      .nextEventTimeDefined = info.next_event_time_defined != 0,
      .nextEventTime = info.next_event_time,
  };
}

}  // namespace

const char* fmi2_get_types_platform() { return "default"; }

const char* fmi2_get_version() { return "2.0"; }

fmi2Status fmi2_setup_experiment(fmi2Component c, fmi2Boolean toleranceDefined, fmi2Real tolerance,
                                 fmi2Real startTime, fmi2Boolean stopTimeDefined,
                                 fmi2Real stopTime) {
  const auto set_up = [&](fmi2_me_t& component) {
    const bool tolerance_defined = toleranceDefined != fmi2False;
    const bool stop_time_defined = stopTimeDefined != fmi2False;
    // All arguments are checked before the runtime sees any of them. The flag stays set after a
    // refusal and blocks fmi2_enter_initialization_mode until a later call succeeds.
    component.needs_experiment = check_experiment(component, tolerance_defined, tolerance,
                                                  startTime, stop_time_defined, stopTime) != 0;
    if (component.needs_experiment) return fmi2Error;
    rte_setup_experiment(&component.rte, tolerance_defined, tolerance, startTime, stop_time_defined,
                         stopTime);
    // Must be set before fmi2_set_time below, which checks the start time against it.
    component.stopTime = stop_time_defined ? stopTime : kUnlimitedStopTime;
    // The slave's problem starts at the same time as the model. Until something moves it, this is
    // also the last successful time that fmi2_get_real_status reports.
    if (fmi2_cs_t* slave = as_slave(component)) slave->ode_problem->time = startTime;
    const fmi2Status status = fmi2_set_time(c, startTime);  // Refused after termination.
    component.needs_experiment = status != fmi2OK;
    return status;
  };
  return in_mode(
      c, instantiatedMode,
      "Can only set up an experiment right after the model is instantiated or has been reset.",
      set_up);
}

fmi2Status fmi2_enter_initialization_mode(fmi2Component c) {
  const auto enter = [](fmi2_me_t& component) {
    if (component.needs_experiment) {
      return status_of(fail(&component.rte, "FMIState",
                            "Can only enter initialization mode once an experiment that was "
                            "refused has been set up anew."));
    }
    // If the runtime fails here, the component stays in instantiated mode.
    if (rte_initialize(&component.rte) != 0) return fmi2Error;
    component.fmu_mode = initializationMode;
    fmi2_cs_t* slave = as_slave(component);
    if (slave == nullptr) return fmi2OK;
    // Runs after rte_initialize because it reads the states and nominals of the initialized model.
    return fmi2_enter_init_mode_cs(slave->ode_problem.get(), slave->cs_data.get(), &slave->rte);
  };
  return in_mode(c, instantiatedMode,
                 "Can only enter initialization mode after instantiating the model.", enter);
}

// A slave handles its first event itself, at the start of its first step.
fmi2Status fmi2_exit_initialization_mode(fmi2Component c) {
  const auto leave = [&](fmi2_me_t& component) {
    // Set before the branch because fmi2_enter_event_mode accepts only continuous time mode. A
    // model-exchange component thus ends in event mode, while a slave stays in continuous time
    // mode, as fmi2_do_step requires.
    component.fmu_mode = continuousTimeMode;
    if (as_slave(component) == nullptr) return fmi2_enter_event_mode(c);
    // Tells the solver of an event from outside. The event update that follows from it also reads
    // the states again, which matters because the solver was given them on entering initialization
    // mode.
    if (rte_ode_solver_t* solver = ode_solver_of(component)) rte_ode_solver_external_event(solver);
    return fmi2OK;
  };
  return in_mode(c, initializationMode,
                 "Can only exit initialization mode when being in initialization mode.", leave);
}

fmi2Status fmi2_enter_event_mode(fmi2Component c) {
  const auto enter = [](fmi2_me_t& component) {
    // The mode changes only after the runtime has agreed, so a failure leaves the component in
    // continuous time mode.
    if (rte_enter_event_mode(&component.rte) != 0) return fmi2Error;
    component.fmu_mode = eventMode;
    return fmi2OK;
  };
  return in_mode(c, continuousTimeMode, "Can only enter event mode from continuous time mode.",
                 enter);
}

fmi2Status fmi2_new_discrete_state(fmi2Component c, fmi2EventInfo* fmiEventInfo) {
  return with_component(c, [&](fmi2_me_t& component) {
    if (is_missing(component, 1, fmiEventInfo)) return fmi2Error;
    // The structure is both input and output: the importer's values go in, one pass of the event
    // iteration updates them, and the result is written back. After a failed pass the importer's
    // structure is unchanged.
    read_event_info(*fmiEventInfo, *component.event_info);
    if (rte_event_iteration(&component.rte, 1, component.event_info.get()) != 0) return fmi2Error;
    *fmiEventInfo = to_fmi(*component.event_info);
    return fmi2OK;
  });
}

fmi2Status fmi2_enter_continuous_time_mode(fmi2Component c) {
  const auto enter = [](fmi2_me_t& component) {
    // Done on the first entry only; the flag keeps the later returns from events from doing it
    // again.
    if (!component.has_entered_continuous_mode) rte_me_reset_warnings(&component.rte);
    component.has_entered_continuous_mode = 1;
    component.fmu_mode = continuousTimeMode;
    return fmi2OK;
  };
  return in_mode(c, eventMode, "Can only enter continuous time mode from event mode.", enter);
}

// Makes no check of the mode and leaves it unchanged.
fmi2Status fmi2_terminate(fmi2Component c) {
  return with_component(
      c, [](fmi2_me_t& component) { return status_of(rte_update_and_terminate(&component.rte)); });
}

fmi2Status fmi2_set_time(fmi2Component c, fmi2Real time) {
  return with_component(c, [&](fmi2_me_t& component) {
    // Catches positive infinity when the stop time is finite. Negative infinity and values that
    // are not numbers pass this test and are refused by the next one, so both are needed.
    if (lies_past(time, component.stopTime)) {
      return status_of(refuse_time_past_stop(component, component.stopTime, time));
    }
    if (!std::isfinite(time)) {
      return status_of(fail(&component.rte, "Error",
                            "Cannot set the <time: %g>: a time is a finite number.", time));
    }
    return status_of(rte_set_time(&component.rte, time));
  });
}

// Also the way in which a slave's solver moves its model, through move_model_to.
fmi2Status fmi2_set_continuous_states(fmi2Component c, const fmi2Real x[], std::size_t nx) {
  return with_array(c, rte_set_continuous_states, x, nx);
}

fmi2Status fmi2_get_continuous_states(fmi2Component c, fmi2Real x[], std::size_t nx) {
  return with_array(c, rte_get_continuous_states, x, nx);
}

fmi2Status fmi2_get_nominals_of_continuous_states(fmi2Component c, fmi2Real x_nominal[],
                                                  std::size_t nx) {
  return with_array(c, rte_get_nominal_continuous_states, x_nominal, nx);
}

fmi2Status fmi2_get_derivatives(fmi2Component c, fmi2Real derivatives[], std::size_t nx) {
  return with_array(c, rte_get_derivatives, derivatives, nx);
}

// For a slave the count is the number of relations, which new_ode_problem passes as the size.
fmi2Status fmi2_get_event_indicators(fmi2Component c, fmi2Real eventIndicators[], std::size_t ni) {
  return with_array(c, rte_get_event_indicators, eventIndicators, ni);
}

fmi2Status fmi2_completed_integrator_step(fmi2Component c,
                                          fmi2Boolean /*noSetFMUStatePriorToCurrentPoint*/,
                                          fmi2Boolean* enterEventMode,
                                          fmi2Boolean* terminateSimulation) {
  return with_component(c, [&](fmi2_me_t& component) {
    if (is_missing(component, 1, enterEventMode, terminateSimulation)) return fmi2Error;
    // The runtime reports the event as a real that stands for a truth value, hence the comparison
    // with RTE_TRUE.
    rte_real_t triggered_event = RTE_FALSE;
    const int result = rte_completed_integrator_step(&component.rte, &triggered_event);
    *enterEventMode = triggered_event == RTE_TRUE;
    *terminateSimulation = fmi2False;
    // Both outputs have been written by now, even when the result is an error. Termination is
    // reported by fmi2_new_discrete_state and not here.
    return status_of(result);
  });
}

}  // namespace tarnwick

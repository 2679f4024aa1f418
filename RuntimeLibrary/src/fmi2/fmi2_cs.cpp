// Life cycle of a slave, its step and its status queries.
#include "fmi2/fmi2_cs.h"

#include <cmath>
#include <ctime>

#include "fmi2/component_call.h"
#include "fmi2/fmi2_cs_callbacks.h"
#include "rte/support/log.h"

namespace tarnwick {
namespace {

// Unchecked, unlike as_slave: the component must be non-null and constructed as a fmi2_cs_t. The
// cast goes through fmi2_me_t because that is the type with_component reads behind the same
// handle.
fmi2_cs_t& slave_at(fmi2Component c) {
  return static_cast<fmi2_cs_t&>(*static_cast<fmi2_me_t*>(c));
}

// Runs `action` on the slave behind a component.
template <class Action>
fmi2Status with_slave(fmi2Component c, const Action& action) {
  // Adds the check of the type to those of with_component. A model-exchange component gets
  // fmi2Error, without a log entry.
  return with_component(c, [&](fmi2_me_t& component) {
    fmi2_cs_t* slave = as_slave(component);
    return slave != nullptr ? action(*slave) : fmi2Error;
  });
}

// The problem borrows the input table as its `problem_data`, and the callbacks and log of the
// instance. The table must therefore exist first, and all three must outlive the problem or be
// replaced in it, as reset_slave does. Each relation of the model counts as one event indicator.
rte_ode_problem_t* new_ode_problem(fmi2_cs_t& slave) {
  rte_t& rte = slave.rte;
  const rte_ode_callbacks_t callbacks = {fmi2_cs_rhs_fcn, fmi2_cs_root_fcn,
                                         fmi2_cs_completed_integrator_step, fmi2_cs_event_update};
  const rte_ode_sizes_t sizes = {static_cast<std::size_t>(rte.n_real_x),
                                 static_cast<std::size_t>(rte.n_relations)};
  return rte_new_ode_problem(&rte.rte_callbacks, slave.cs_data.get(), callbacks, sizes,
                             rte.log.get());
}

// Fills in the settings of each method that has them, so the choice of method does not matter
// here: the step size goes to Euler and RK2, the relative tolerance to CVODE and Radau5. The
// method may still be a number that names no solver, which the caller has to check with is_method.
rte_ode_solver_options_t solver_options(const rte_ode_problem_t& problem,
                                        const rte_options_t& chosen) {
  rte_ode_solver_options_t options = rte_ode_solver_default_options();
  options.method = method_for(problem, chosen.cs_solver);
  options.euler_options.step_size = options.rk2_options.step_size = chosen.cs_step_size;
  options.cvode_options.rel_tol = options.radau5_options.rel_tol = chosen.cs_rel_tol;
  options.experimental_mode = static_cast<rte_cs_experimental_mode_t>(chosen.cs_experimental_mode);
  return options;
}

// The option is an arbitrary integer cast to the enumeration, so both ends are tested: -1 and 5
// are refused, 0 to 4 pass.
bool is_method(rte_ode_method_t method) {
  return RTE_ODE_CVODE <= method && method <= RTE_ODE_NO_STATE;
}

// Asks for the solver as well as the mode, since a model-exchange component also reaches
// continuous time mode but has no solver. After a true result, as_slave cannot be null.
bool may_step_to(fmi2_me_t& component, fmi2Real final_time) {
  rte_log_t* log = component.rte.log.get();
  if (component.fmu_mode != continuousTimeMode || ode_solver_of(component) == nullptr) {
    rte_log_node(log, logError, "FMIState",
                 "Can only do a step if the model is an initialized slave.");
    return false;
  }
  // The test for a finite number also catches a sum of point and step size that overflowed or is
  // not a number.
  if (!std::isfinite(final_time) || falls_short_of(component.stopTime, final_time)) {
    rte_log_node(log, logError, "DoStep",
                 "Cannot take a step past the <stop_time: %g>. Asked <final_time: %g>.",
                 component.stopTime, final_time);
    return false;
  }
  return true;
}

// Starts the polynomial of each input with derivatives at the value that the model holds now.
bool latch_inputs(fmi2_cs_t& slave) {
  for (rte_cs_real_input_t& input : slave.cs_data->real_inputs) {
    if (!input.active) continue;
    // The time is the one that the problem has reached and not the communication point, because
    // the solver resumes from there.
    input.tn = slave.ode_problem->time;
    if (fmi2_get_real(slave.cs_data->fmix_me, &input.vr, 1, &input.value) != fmi2OK) return false;
  }
  return true;
}

// Latches the inputs, lets the solver integrate through the callbacks, and drops the input
// derivatives on success. With a point of 0.5 and a size of 0.25 the solver is asked to reach
// 0.75.
fmi2Status do_step(fmi2_cs_t& slave, fmi2Real point, fmi2Real step_size) {
  rte_log_t* log = slave.rte.log.get();
  const fmi2Real final_time = point + step_size;
  LogScope scope(
      log, rte_log_enter_fmt(log, logInfo, "DoStep",
                             "Starting doStep at <t:%E> with final time <t:%E> (step-size <h:%E>)",
                             point, final_time, step_size));
  // Leaves the scope of the step before it logs the error.
  const auto fail = [&](const char* type, const char* message) {
    scope.leave();
    rte_log_node(log, logError, type, message);
    return fmi2Error;
  };
  const bool profiling = slave.rte.options.cs_profiling != 0;
  // std::clock counts processor time, so the logged figure is not the time that passed on a wall
  // clock.
  const std::clock_t start = profiling ? std::clock() : 0;

  if (!latch_inputs(slave)) {
    return fail("CoSimulationInputs", "Failed to get the current value of real inputs.");
  }
  const rte_ode_status_t status = rte_ode_solver_solve(ode_solver_of(slave), final_time);
  if (status == RTE_ODE_ERROR) return fail("DoStep", "Failed to perform a step.");
  // Returns before the derivatives are cleared, as the errors above do, so they stay active after
  // a step that did not succeed.
  if (status == RTE_ODE_TERMINATE) return fmi2Discard;

  for (rte_cs_real_input_t& input : slave.cs_data->real_inputs) input.active = 0;
  if (profiling) {
    rte_log_node(log, logInfo, "DoStepProfiling", "Elapsed time for doStep <time: %f>",
                 static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
  }
  return fmi2OK;
}

}  // namespace

fmi2Status fmi2_cs_instantiate(fmi2Component c, fmi2String instanceName, fmi2Type fmuType,
                               fmi2String fmuGUID, fmi2String fmuResourceLocation,
                               const fmi2CallbackFunctions* functions, fmi2Boolean visible,
                               fmi2Boolean loggingOn) {
  // Comes first because the lines below read the number of inputs, the sizes, the callbacks and
  // the log from the instance that it fills.
  const fmi2Status status = fmi2_me_instantiate(c, instanceName, fmuType, fmuGUID,
                                                fmuResourceLocation, functions, visible, loggingOn);
  if (status != fmi2OK) return status;

  fmi2_cs_t& slave = slave_at(c);
  // Precedes the problem, which stores the pointer to this table. If the table is null the problem
  // is still made, but the check below then releases both.
  slave.cs_data.reset(rte_new_cs_data(c, slave.rte.n_real_u));
  slave.ode_problem.reset(new_ode_problem(slave));
  if (slave.cs_data && slave.ode_problem) return fmi2OK;
  // Logged before the release, while the instance still has its log.
  log_out_of_memory(&slave.rte);
  fmi2_cs_free_instance(c);
  return fmi2Error;
}

// Releases in reverse order of creation: the problem points to the input table and to the log of
// the instance, so it has to go before both.
void fmi2_cs_free_instance(fmi2Component c) {
  if (c == nullptr) return;
  slave_at(c).ode_problem.reset();
  slave_at(c).cs_data.reset();
  fmi2_me_free_instance(c);
}

void reset_slave(fmi2_cs_t& slave) {
  rte_reset_cs_data(slave.cs_data.get());
  rte_reset_ode_problem(slave.ode_problem.get());
  // The instance has been rebuilt, so the pointers that the problem borrowed from it are taken
  // anew.
  slave.ode_problem->rte_callbacks = &slave.rte.rte_callbacks;
  slave.ode_problem->log = slave.rte.log.get();
}

fmi2Status fmi2_enter_init_mode_cs(rte_ode_problem_t* ode_problem, rte_cs_data_t* cs_data,
                                   rte_t* rte) {
  // Dropped before anything can fail, so that after an error there is no solver and fmi2_do_step
  // refuses to run.
  ode_problem->ode_solver.reset();
  fmi2Component c = cs_data->fmix_me;
  const std::size_t n = ode_problem->sizes.states;
  // The states and nominals must be in the problem before the solver is created from it. For a
  // model without states the count is 0, and the arrays may then be null.
  if (fmi2_get_continuous_states(c, ode_problem->states.data(), n) != fmi2OK ||
      fmi2_get_nominals_of_continuous_states(c, ode_problem->nominals.data(), n) != fmi2OK) {
    return fmi2Error;
  }

  const rte_ode_solver_options_t options = solver_options(*ode_problem, rte->options);
  if (!is_method(options.method)) {
    rte_log_node(rte->log.get(), logError, "FMIState",
                 "The option <_cs_solver: %d> names no solver. The solvers are 0 (CVODE), "
                 "1 (Euler), 2 (RK2), 3 (Radau5) and, for models without states, 4 (no state).",
                 rte->options.cs_solver);
    return fmi2Error;
  }
  // Reached only when the option itself is 4 and the model has states. Without states method_for
  // picks this method whatever the option says, so even an option of 7 is accepted there.
  if (options.method == RTE_ODE_NO_STATE && n > 0) {
    rte_log_node(rte->log.get(), logError, "FMIState",
                 "Can only use the 'no state' solver for models without states, please choose "
                 "another solver.");
    return fmi2Error;
  }
  ode_problem->ode_solver.reset(rte_new_ode_solver(ode_problem, options));
  return ode_problem->ode_solver ? fmi2OK : fmi2Error;
}

fmi2Status fmi2_do_step(fmi2Component c, fmi2Real currentCommunicationPoint,
                        fmi2Real communicationStepSize, fmi2Boolean) {
  return with_component(c, [&](fmi2_me_t& component) {
    if (!may_step_to(component, currentCommunicationPoint + communicationStepSize)) {
      return fmi2Error;
    }
    return do_step(*as_slave(component), currentCommunicationPoint, communicationStepSize);
  });
}

// There is never a step to cancel, since fmi2_do_step runs to its end before it returns.
fmi2Status fmi2_cancel_step(fmi2Component) { return fmi2OK; }

fmi2Status fmi2_set_real_input_derivatives(fmi2Component c, const fmi2ValueReference vr[],
                                           std::size_t nvr, const fmi2Integer order[],
                                           const fmi2Real value[]) {
  return with_slave(c, [&](fmi2_cs_t& slave) {
    if (is_missing(slave, nvr, vr, order, value)) return fmi2Error;
    return status_of(rte_cs_set_real_input_derivatives(slave.cs_data.get(), slave.rte.log.get(), vr,
                                                       nvr, order, value));
  });
}

fmi2Status fmi2_get_real_output_derivatives(fmi2Component, const fmi2ValueReference[], std::size_t,
                                            const fmi2Integer[], fmi2Real[]) {
  return fmi2Error;
}

fmi2Status fmi2_get_real_status(fmi2Component c, fmi2StatusKind s, fmi2Real* value) {
  return with_slave(c, [&](const fmi2_cs_t& slave) {
    // Tested before the pointer, so an unsupported kind gives fmi2Discard even when `value` is
    // null.
    if (s != fmi2LastSuccessfulTime) return fmi2Discard;
    if (is_missing(slave, 1, value)) return fmi2Error;
    *value = slave.ode_problem->time;
    return fmi2OK;
  });
}

// Like the three queries below, answers without looking at the component, so a null handle also
// gives fmi2Discard.
fmi2Status fmi2_get_status(fmi2Component, fmi2StatusKind, fmi2Status*) { return fmi2Discard; }

fmi2Status fmi2_get_integer_status(fmi2Component, fmi2StatusKind, fmi2Integer*) {
  return fmi2Discard;
}

fmi2Status fmi2_get_boolean_status(fmi2Component, fmi2StatusKind, fmi2Boolean*) {
  return fmi2Discard;
}

fmi2Status fmi2_get_string_status(fmi2Component, fmi2StatusKind, fmi2String*) {
  return fmi2Discard;
}

}  // namespace tarnwick

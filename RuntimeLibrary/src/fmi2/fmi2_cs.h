// The co-simulation layer: a model-exchange component that integrates itself from one communication
// point to the next.
//
// A slave is made by fmi2_instantiate with the type fmi2CoSimulation. All the model-exchange
// functions apply to it, and keep its ODE problem in step.
#pragma once

#include <cstddef>

#include "fmi2/fmi2_me.h"
#include "fmi2/fmi2_types.h"
#include "rte/instance/cs_inputs.h"
#include "rte/ode/ode_problem.h"
#include "rte/ode/ode_solver.h"

namespace tarnwick {

struct fmi2_cs_t : fmi2_me_t {
  OdeProblemHandle ode_problem;  // Gets its solver at the end of initialization.
  CsDataHandle cs_data;
};

// Null for a model-exchange component.
inline fmi2_cs_t* as_slave(fmi2_me_t& component) {
  return component.fmu_type == fmi2CoSimulation ? static_cast<fmi2_cs_t*>(&component) : nullptr;
}

// Null unless the component is a slave that has been initialized.
inline rte_ode_solver_t* ode_solver_of(fmi2_me_t& component) {
  const fmi2_cs_t* slave = as_slave(component);
  return slave != nullptr ? slave->ode_problem->ode_solver.get() : nullptr;
}

// The method that a problem gets when the option "_cs_solver" has the value `cs_solver`.
inline rte_ode_method_t method_for(const rte_ode_problem_t& problem, int cs_solver) {
  return problem.sizes.states == 0 ? RTE_ODE_NO_STATE : static_cast<rte_ode_method_t>(cs_solver);
}

// Ends a reset, once the instance has been rebuilt. The solver must have been released before the
// old instance, to whose log it writes.
void reset_slave(fmi2_cs_t& slave);

extern "C" {

// Fill and empty a component that the caller has constructed.
fmi2Status fmi2_cs_instantiate(fmi2Component c, fmi2String instanceName, fmi2Type fmuType,
                               fmi2String fmuGUID, fmi2String fmuResourceLocation,
                               const fmi2CallbackFunctions* functions, fmi2Boolean visible,
                               fmi2Boolean loggingOn);
void fmi2_cs_free_instance(fmi2Component c);

// Gives the problem the states of the initialized model and a solver, in place of any that it had.
fmi2Status fmi2_enter_init_mode_cs(rte_ode_problem_t* ode_problem, rte_cs_data_t* cs_data,
                                   rte_t* rte);

// Integrates from where the last step ended, whatever the communication point says, to the sum of
// point and size. A step that does not lead forward integrates nothing and succeeds. Returns
// fmi2Discard when the model asks to terminate.
fmi2Status fmi2_do_step(fmi2Component c, fmi2Real currentCommunicationPoint,
                        fmi2Real communicationStepSize,
                        fmi2Boolean noSetFMUStatePriorToCurrentPoint);
fmi2Status fmi2_cancel_step(fmi2Component c);

// Input derivatives hold until a step succeeds. Output derivatives are never available.
fmi2Status fmi2_set_real_input_derivatives(fmi2Component c, const fmi2ValueReference vr[],
                                           std::size_t nvr, const fmi2Integer order[],
                                           const fmi2Real value[]);
fmi2Status fmi2_get_real_output_derivatives(fmi2Component c, const fmi2ValueReference vr[],
                                            std::size_t nvr, const fmi2Integer order[],
                                            fmi2Real value[]);

// Only fmi2LastSuccessfulTime is answered; all else gives fmi2Discard.
fmi2Status fmi2_get_status(fmi2Component c, fmi2StatusKind s, fmi2Status* value);
fmi2Status fmi2_get_real_status(fmi2Component c, fmi2StatusKind s, fmi2Real* value);
fmi2Status fmi2_get_integer_status(fmi2Component c, fmi2StatusKind s, fmi2Integer* value);
fmi2Status fmi2_get_boolean_status(fmi2Component c, fmi2StatusKind s, fmi2Boolean* value);
fmi2Status fmi2_get_string_status(fmi2Component c, fmi2StatusKind s, fmi2String* value);

}  // extern "C"

}  // namespace tarnwick

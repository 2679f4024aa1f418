// The four callbacks of a slave's ODE problem.
#include "fmi2/fmi2_cs_callbacks.h"

#include "fmi2/fmi2_me.h"
#include "rte/support/log.h"

namespace tarnwick {
namespace {

// The cast relies on new_ode_problem, which registers the slave's input table as `problem_data`.
fmi2Component component_of(void* problem_data) {
  return static_cast<rte_cs_data_t*>(problem_data)->fmix_me;
}

// A solver evaluates at trial points of its own choosing, so the model is set to the given states
// and time before each evaluation. The inputs follow, extrapolated to the same time. The first
// refusal ends the chain, for example a time past the stop time, and the callback then reports -1.
bool move_model_to(rte_real_t t, const rte_real_t* y, rte_ode_sizes_t sizes, void* problem_data) {
  fmi2Component c = component_of(problem_data);
  return fmi2_set_continuous_states(c, y, sizes.states) == fmi2OK &&
         fmi2_set_time(c, t) == fmi2OK &&
         fmi2_cs_set_real_inputs(static_cast<rte_cs_data_t*>(problem_data), t) == fmi2OK;
}

rte_ode_status_t fail(const rte_ode_problem_t* problem, const char* message) {
  rte_log_node(problem->log, logError, "Error", message);
  return RTE_ODE_ERROR;
}

}  // namespace

int fmi2_cs_rhs_fcn(rte_real_t t, const rte_real_t* y, rte_real_t* rhs, rte_ode_sizes_t sizes,
                    void* problem_data) {
  if (!move_model_to(t, y, sizes, problem_data)) return -1;
  return fmi2_get_derivatives(component_of(problem_data), rhs, sizes.states) == fmi2OK ? 0 : -1;
}

int fmi2_cs_root_fcn(rte_real_t t, const rte_real_t* y, rte_real_t* root, rte_ode_sizes_t sizes,
                     void* problem_data) {
  if (!move_model_to(t, y, sizes, problem_data)) return -1;
  fmi2Component c = component_of(problem_data);
  return fmi2_get_event_indicators(c, root, sizes.event_indicators) == fmi2OK ? 0 : -1;
}

int fmi2_cs_completed_integrator_step(rte_boolean* step_event, rte_boolean* terminate,
                                      void* problem_data) {
  fmi2Boolean enter_event_mode = fmi2False;
  fmi2Boolean terminate_simulation = fmi2False;
  // Goes through locals of the FMI type, which stay false if the call fails early. That function
  // always answers false for termination, so a request to terminate reaches the solver through the
  // event update instead.
  const fmi2Status status = fmi2_completed_integrator_step(
      component_of(problem_data), fmi2False, &enter_event_mode, &terminate_simulation);
  *step_event = enter_event_mode != fmi2False;
  *terminate = terminate_simulation != fmi2False;
  return status == fmi2OK ? 0 : -1;
}

// Takes the model through a whole event: into event mode, through the iteration, and back to
// continuous time mode with the new states and the next time event handed to the problem.
rte_ode_status_t fmi2_cs_event_update(rte_ode_problem_t* problem) {
  fmi2Component c = component_of(problem->problem_data);
  if (fmi2_enter_event_mode(c) != fmi2OK) return fail(problem, "Failed to enter the event mode.");

  // Starts as needed so that the loop runs at least once. It has no limit of its own and ends on
  // convergence, termination or an error.
  fmi2EventInfo info = {.newDiscreteStatesNeeded = fmi2True};
  while (info.newDiscreteStatesNeeded) {
    if (fmi2_new_discrete_state(c, &info) != fmi2OK) {
      return fail(problem, "Failed to handle the event.");
    }
    // Leaves the model in event mode, in which fmi2_do_step refuses any further step.
    if (info.terminateSimulation) return RTE_ODE_TERMINATE;
  }

  // The event may have changed the states, so the problem's copy is refreshed before integration
  // goes on.
  if (fmi2_get_continuous_states(c, problem->states.data(), problem->sizes.states) != fmi2OK) {
    return fail(problem, "Failed to get the continuous states.");
  }
  // Cleared first, so that a time event from before does not survive when the model defines no new
  // one.
  problem->event_info = {};
  if (info.nextEventTimeDefined) {
    problem->event_info = {.exists_time_event = 1, .next_time_event = info.nextEventTime};
  }

  if (fmi2_enter_continuous_time_mode(c) != fmi2OK) {
    return fail(problem, "Failed to enter the continuous time mode after handling an event.");
  }
  return RTE_ODE_OK;
}

// Inputs without active derivatives keep the value that the model already holds. On a refusal the
// inputs before it have already been set.
fmi2Status fmi2_cs_set_real_inputs(const rte_cs_data_t* cs_data, rte_real_t time) {
  for (const rte_cs_real_input_t& input : cs_data->real_inputs) {
    if (!input.active) continue;
    const fmi2Real value = input.value_at(time);
    if (fmi2_set_real(cs_data->fmix_me, &input.vr, 1, &value) != fmi2OK) return fmi2Error;
  }
  return fmi2OK;
}

}  // namespace tarnwick

/*
 * Takes an instance from creation to termination. rte_me_init builds the model and its start
 * values, rte_setup_experiment turns options into tolerances, rte_initialize solves the initial
 * system and prepares delays, chattering and the next time event, and rte_update_and_terminate
 * ends it. These steps are linked by flags on the shared instance: `is_initialized`,
 * `recomputeVariables` and `user_terminate` decide whether initialization is accepted and whether
 * the equations are evaluated.
 */
#include "rte/instance/driver.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "modules/rte_get_set_module/rte_get_set_module.h"
#include "rte/instance/chattering.h"
#include "rte/instance/dynamic_states.h"
#include "rte/instance/events.h"
#include "rte/instance/failure.h"
#include "rte/instance/model_calls.h"
#include "rte/instance/store.h"

namespace tarnwick {
namespace {

// The default step that a model is told divides the experiment into this many intervals.
constexpr double kDefaultIntervals = 500;

// Relations have no hysteresis from here until the first event has ended.
int solve_initialization_system(rte_t* rte) {
  rte_copy_pre_values(rte);
  // With a tolerance of 1e-6, `tmp_events_epsilon` holds 1e-6 and `events_epsilon` is 0 while the
  // system is solved. Success leaves them so.
  rte->tmp_events_epsilon = std::exchange(rte->events_epsilon, 0.0);
  rte->atEvent = rte->atInitial = RTE_TRUE;
  if (rte_ode_initialize(rte) != 0) {
    rte->events_epsilon = rte->tmp_events_epsilon;  // The importer may try again.
    return -1;
  }
  // Every set needs its values copied first, because the update that follows copies them only for
  // sets that change their choice.
  rte_dynamic_state_copy_to_ds_values(rte);
  rte_dynamic_state_update(rte);

  // Repeated so that the pre values hold the solution and the sets' own variables, not the start
  // values.
  rte_copy_pre_values(rte);
  rte->atEvent = rte->atInitial = RTE_FALSE;
  rte_save_last_successful_values(rte);
  rte->save_restore_solver_state_mode = 1;
  rte->is_initialized = 1;
  return 0;
}

}  // namespace

int rte_me_init(rte_callbacks_t* rte_callbacks, rte_t* rte, const char* GUID,
                const char* resource_location) {
  if (const int result = rte_new(&rte, rte_callbacks)) {
    // Creation can fail before there is a log to write to.
    if (rte->log) fail(rte, "StructCreationFailure", "Creating internal struct failed.");
    return result;
  }
  if (rte_me_init_modules(rte) != 0) {
    return fail(rte, "ModuleInitializationFailure", "Failed to initialize modules");
  }
  if (std::strcmp(GUID, rte->guid) != 0) {
    return fail(rte, "ModelDescriptionFileInconsistency",
                "The model and the description file are not consistent to each other.");
  }
  rte->resource_location = resource_location;
  if (rte_init_eval_independent(rte) != 0) return -1;

  rte_update_runtime_options(rte);
  rte_log_options_t& log = *rte->options.log_options;
  log.default_log_level = log.log_level = log.user_log_level;
  return rte_copy_pre_values(rte);
}

int rte_me_init_modules(rte_t* rte) {
  if (rte_get_set_module_init(rte) == 0) return 0;
  return fail_with_comment(rte, "rte_get_set_module_init() failed");
}

void rte_me_delete_modules(rte_t* rte) { rte_get_set_module_destroy(rte); }

void rte_setup_experiment(rte_t* rte, rte_boolean tolerance_defined, rte_real_t relative_tolerance,
                          rte_real_t start_time, rte_boolean /*stop_time_defined*/,
                          rte_real_t stop_time) {
  rte_update_runtime_options(rte);
  rte_set_log_level(rte);

  rte_options_t& options = rte->options;
  // With a relative tolerance of 1e-4 and a factor of 0.01, `events_epsilon` becomes 1e-6.
  if (tolerance_defined) {
    rte->events_epsilon = options.events_tol_factor * relative_tolerance;
    rte->newton_tolerance = options.nle_solver_tol_factor * relative_tolerance;
  } else {
    rte->events_epsilon = options.events_default_tol;
    rte->newton_tolerance = options.nle_solver_default_tol;
  }
  rte->time_events_epsilon = options.time_events_default_tol;
  // The block solver options hold copies, which would otherwise keep their former values.
  options.block_solver_options.res_tol = rte->newton_tolerance;
  options.block_solver_options.events_epsilon = rte->events_epsilon;
  options.block_solver_options.time_events_epsilon = rte->time_events_epsilon;

  // An experiment from 0 to 10 gives a default step of 10 / 500 = 0.02.
  model_propagate_fmi_parameters(rte, relative_tolerance, start_time, stop_time,
                                 (stop_time - start_time) / kDefaultIntervals);
}

int rte_initialize(rte_t* rte) {
  if (rte->is_initialized) {
    return fail_with_comment(rte, "FMU is already initialized: only one initialization is allowed");
  }
  const LogScope scope(rte->log.get(), kLogLevelInfo, "Initialization", "Starting initialization.");
  if (rte_init_eval_dependent(rte) != 0) {
    return fail_with_comment(rte, "Error evaluating dependent parameters. Initialization failed.");
  }
  if (solve_initialization_system(rte) != 0) {
    return fail_with_comment(rte, "Initialization failed.");
  }
  // `is_initialized` is set by now, so after a failure from here on a second call is refused.
  if (rte_init_delay_blocks(rte) != 0) {
    return fail_with_comment(rte, "Failed to initialize delay blocks.");
  }
  rte_chattering_init(rte);
  if (rte_next_time_event(rte) != 0) {
    return fail_with_comment(rte, "Computation of next time event failed after initialization.");
  }
  rte_dynamic_function_resize(rte->dyn_fcn_mem.get());
  return 0;
}

int rte_update_and_terminate(rte_t* rte) {
  // Done before the external objects go, since the equations may call them. A failure returns with
  // the objects still there and `user_terminate` unchanged.
  if (needs_evaluation(rte)) {
    if (rte_ode_derivatives(rte) != 0) {
      return fail(rte, "DerivativeCalculationFailure", "Evaluating the ode derivatives failed.");
    }
    rte->recomputeVariables = 0;
  }
  rte_destruct_external_objects(rte);
  // From now on needs_evaluation is false, so readers get the stored values.
  rte->user_terminate = 1;
  return 0;
}

void rte_me_reset_warnings(rte_t* rte) {
  rte->nbr_math_warnings_logged = 0;
  std::ranges::fill(rte->has_generated_assert_message, 0);
}

}  // namespace tarnwick

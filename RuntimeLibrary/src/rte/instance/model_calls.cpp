/*
 * Passes requests to the callbacks in `rte->model`, to the delay callbacks on the instance and to
 * the linked destructor of external objects. Arguments and results travel through `rte`, mostly
 * its vector `z`, so a caller fills in time, states and inputs before it asks for an evaluation.
 * Start-up evaluation is lazy and staged: stale flags decide what runs, and the independent stage
 * comes before the dependent one.
 */
#include "rte/instance/model_calls.h"

#include "rte/instance/instance.h"
#include "rte/instance/store.h"
#include "rte/instance/try_point.h"

namespace tarnwick {
namespace {

LogScope log_evaluation(rte_t* rte) {
  return {rte->log.get(), kLogLevelVerbose, "EquationSolve",
          "Model equations evaluation invoked at <t:%E>", model_time(rte)};
}

void log_evaluation_finished(rte_t* rte, const LogScope& scope) {
  if (!scope) return;
  rte_log_fmt(rte->log.get(), scope.node(), logInfo, "Model equations evaluation finished");
}

}  // namespace

int rte_generic_func(rte_t* rte, rte_generic_func_t func) {
  return guarded(rte, [&] { return func(rte); });
}

int rte_ode_derivatives(rte_t* rte) {
  const LogScope scope = log_evaluation(rte);
  const auto log_vector = [&](const char* name, int offset, int n) {
    if (scope) rte_log_reals(rte->log.get(), scope.node(), logInfo, name, &rte->z[offset], n);
  };
  log_vector("States", rte->offs_real_x, rte->n_real_x);
  log_vector("Inputs", rte->offs_real_u, rte->n_real_u);

  // No block solve is under way at this entry, so the count starts from zero whatever an earlier
  // evaluation left in it.
  rte->block_level = 0;
  const int result = rte_generic_func(rte, rte->model->ode_derivatives);

  // Runs after a failure too, so with a nonzero result the logged derivatives may be stale or only
  // partly updated.
  log_vector("Derivatives", rte->offs_real_dx, rte->n_real_x);
  log_evaluation_finished(rte, scope);
  return result;
}

int rte_ode_derivatives_dir_der(rte_t* rte) {
  rte->block_level = 0;
  return rte_generic_func(rte, rte->model->ode_derivatives_dir_der);
}

int rte_ode_update_old(rte_t* rte) {
  rte->block_level = 0;
  return rte_generic_func(rte, rte->model->ode_update_old);
}

int rte_ode_initialize(rte_t* rte) {
  const LogScope scope = log_evaluation(rte);
  const int result = rte_generic_func(rte, rte->model->ode_initialize);
  log_evaluation_finished(rte, scope);
  return result;
}

int rte_ode_next_time_event(rte_t* rte, rte_time_event_t* event) {
  return guarded(rte, [&] { return rte->model->ode_next_time_event(rte, event); });
}

int rte_ode_state_nominals(rte_t* rte, rte_real_t* nominals, std::size_t nx) {
  return guarded(rte, [&] { return rte->model->ode_state_nominals(rte, nominals, nx); });
}

// The callback receives the address of the local copy of `res`. It can fill the caller's buffer,
// but redirecting the pointer has no effect on the caller.
int rte_dae_R(rte_t* rte, rte_real_t* res) {
  return guarded(rte, [&] { return rte->model->ode_event_indicators(rte, &res); });
}

int rte_destruct_external_objects(rte_t* rte) {
  // The destructor is a linked function and not a member of `rte->model`, so this call does not
  // read the model record.
  return rte_generic_func(rte, model_destruct_external_objects);
}

int rte_init_delay_blocks(rte_t* rte) { return rte_generic_func(rte, rte->init_delay); }

int rte_sample_delay_blocks(rte_t* rte) { return rte_generic_func(rte, rte->sample_delay); }

// The prerequisite runs even when this stage's own flag is clear, and its failure ends the call
// before this stage is evaluated or logged. With both flags at 1 before initialization, a
// dependent request evaluates the independent stage, clears its flag, then does the same for its
// own. Once the instance is initialized the result is 0 and a raised flag stays raised.
int rte_init_eval_generic(rte_t* rte, rte_generic_func_t prerequisite, rte_int_t* dirty_flag,
                          rte_generic_func_t eval_function, const char* error_log_item,
                          const char* error_log_message) {
  if (prerequisite != nullptr) {
    if (const int result = prerequisite(rte)) return result;
  }
  if (*dirty_flag != 1 || rte->is_initialized) return 0;
  const int result = rte_generic_func(rte, eval_function);
  if (result == 0) {
    *dirty_flag = 0;
  } else {
    rte_log_node(rte->log.get(), logError, error_log_item, error_log_message);
  }
  return result;
}

int rte_init_eval_independent(rte_t* rte) {
  return rte_init_eval_generic(rte, nullptr, &rte->recompute_init_independent,
                               rte->model->init_eval_independent, "SetStartValuesFailed",
                               "Error evaluating independent parameters and start values");
}

int rte_init_eval_dependent(rte_t* rte) {
  return rte_init_eval_generic(rte, rte_init_eval_independent, &rte->recompute_init_dependent,
                               rte->model->init_eval_dependent,
                               "DependentParametersEvaluationFailed",
                               "Error evaluating dependent parameters and start values");
}

// Marks this stage alone. The dependent flag is separate, so a change that affects both stages
// needs both setters.
void rte_init_eval_independent_set_dirty(rte_t* rte) { rte->recompute_init_independent = 1; }

void rte_init_eval_dependent_set_dirty(rte_t* rte) { rte->recompute_init_dependent = 1; }

}  // namespace tarnwick

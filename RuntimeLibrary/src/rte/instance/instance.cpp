/*
 * Builds an instance and takes it apart again. All variables of the model live in one array z, and
 * rte_init assigns each kind a segment of it by computing offsets, then sizes the other arrays and
 * services from the counts. rte_model_init and rte_init_delay_if attach the model's callbacks and
 * its delays. rte_delete runs the model's destructors first and then empties the members group by
 * group. The order of the segments is binding, because other code finds a previous value by adding
 * a fixed distance to an index.
 */
#include "rte/instance/instance.h"

#include <utility>

#include "rte/blocks/bridge/block_residual.h"
#include "rte/instance/chattering.h"
#include "rte/instance/delay.h"
#include "rte/instance/driver.h"
#include "rte/instance/dynamic_states.h"
#include "rte/instance/model_calls.h"
#include "rte/instance/spatial_distribution.h"

namespace tarnwick {
namespace {

// That is 1,048,576, and each of the three pools of an instance is created with it.
constexpr std::size_t kPoolSize = std::size_t{1} << 20;
constexpr std::size_t kInitialRealWork = 15;
constexpr std::size_t kInitialIntWork = 3;

// Lays the segments of the store end to end.
class Layout {
 public:
  // Each returns the first index of the new segment.
  int append(int length) { return std::exchange(end_, end_ + length); }
  // Sets the count and the segment in one step, so that the two cannot disagree. Appending 4 and
  // then 3 to an empty layout returns 0 and then 4, and leaves the end at 7.
  int append(int length, int& count) { return append(count = length); }

  int end() const { return end_; }

 private:
  int end_ = 0;
};

// The previous values mirror the continuous variables, less time and the homotopy parameter, and
// all the discrete ones.
void lay_out_previous_values(rte_t& rte, Layout& layout) {
  // The order must stay that of the segments in rte_init. As time and the homotopy parameter have
  // no copy here, the distance from a discrete variable to its previous value is 2 less than that
  // for a continuous one.
  rte.offs_pre_real_dx = layout.append(rte.n_real_dx);
  rte.offs_pre_real_x = layout.append(rte.n_real_x);
  rte.offs_pre_real_u = layout.append(rte.n_real_u);
  rte.offs_pre_real_w = layout.append(rte.n_real_w);
  rte.offs_pre_real_d = layout.append(rte.n_real_d);
  rte.offs_pre_integer_d = layout.append(rte.n_integer_d);
  rte.offs_pre_integer_u = layout.append(rte.n_integer_u);
  rte.offs_pre_boolean_d = layout.append(rte.n_boolean_d);
  rte.offs_pre_boolean_u = layout.append(rte.n_boolean_u);
  rte.offs_pre_guards = layout.append(rte.n_sw);
  rte.offs_pre_guards_init = layout.append(rte.n_sw_init);
}

void allocate_stores(rte_t& rte) {
  rte_z_init(&rte.z_t);
  rte.z.assign(rte.n_z, 0.0);
  rte.z_last.assign(rte.n_z, 0.0);
  // A factor of one leaves a variable unscaled.
  rte.variable_scaling_factors.assign(rte.n_z, 1.0);

  rte.dz_storage.assign(rte.n_v, 0.0);
  // The current array and the active variables start on their own storage, the latter on buffer 0
  // to agree with dz_active_index.
  rte.dz = rte.dz_storage;
  for (std::vector<rte_real_t>& buffer : rte.dz_active_variables_buf) buffer.assign(rte.n_v, 0.0);
  rte.dz_active_index = 0;
  rte.dz_active_variables = rte.dz_active_variables_buf[0];

  rte.real_x_work.assign(rte.n_real_x, 0.0);
  rte.real_u_work.assign(rte.n_real_u, 0.0);
  rte.real_work.reset(rte_create_real_work_array(kInitialRealWork));
  rte.int_work.reset(rte_create_int_work_array(kInitialIntWork));
}

// Sizes everything from counts that rte_init must have stored in the instance before the call.
void allocate_services(rte_t& rte, rte_callbacks_t* callbacks) {
  rte.ext_objs.assign(rte.n_ext_objs, nullptr);
  rte.dae_block_residuals.resize(rte.n_dae_blocks);
  rte.dae_init_block_residuals.resize(rte.n_dae_init_blocks);
  rte.has_generated_assert_message.assign(rte.n_asserts, 0);
  rte.dynamic_state_sets.resize(rte.n_dynamic_state_sets);
  rte.chattering.reset(rte_chattering_create(rte.n_sw));
  rte.log.reset(rte_log_init(callbacks));
  rte.dyn_fcn_mem_globals.reset(rte_dynamic_function_pool_create(kPoolSize));
  rte.dyn_fcn_mem_return.reset(rte_dynamic_function_pool_create(kPoolSize));
  // Comes last: rte_delete takes it as the sign that model code can run.
  rte.dyn_fcn_mem.reset(rte_dynamic_function_pool_create(kPoolSize));
}

void reset_bookkeeping(rte_t& rte) {
  // Comes first, because the two tolerances below are read from the options it fills in.
  rte_init_runtime_options(&rte, &rte.options);
  rte.events_epsilon = rte.options.events_default_tol;
  rte.time_events_epsilon = rte.options.time_events_default_tol;

  rte.atEvent = rte.atInitial = rte.atTimeEvent = RTE_FALSE;
  // Without a defined event, the first call of rte_enter_event_mode finds none due unless one has
  // been computed in the meantime.
  rte.eventPhase = rte.nextTimeEvent.defined = 0;
  rte.nbr_event_iter = rte.nbr_consec_time_events = 0;
  rte.reinit_triggered = rte.updated_states = 0;
  rte.block_level = rte.save_restore_solver_state_mode = 0;
  rte.is_initialized = rte.model_terminate = rte.user_terminate = 0;
  rte.nbr_math_warnings_logged = rte.resource_location_verified = 0;
  // These begin set, as nothing has been computed yet. take_final_step clears the first of them
  // after a successful evaluation.
  rte.recomputeVariables = rte.recompute_init_independent = rte.recompute_init_dependent = 1;
}

// Empties owners from left to right, giving their memory back.
template <class... Owners>
void release(Owners&... owners) {
  ((owners = Owners()), ...);
}

}  // namespace

rte_t::rte_t() = default;

rte_t::~rte_t() = default;

// Fills an instance that the caller has already constructed; the pointer is read, never assigned.
// The counts ending in pi_s, pi_f and pi_e are parts of the matching pi count and add nothing to
// the size of the store.
int rte_init(rte_t** rte, const char* guid,  //
             int n_real_ci, int n_real_cd, int n_real_pi, int n_real_pi_s, int n_real_pi_f,
             int n_real_pi_e, int n_real_pd,  //
             int n_integer_ci, int n_integer_cd, int n_integer_pi, int n_integer_pi_s,
             int n_integer_pi_f, int n_integer_pi_e, int n_integer_pd,  //
             int n_boolean_ci, int n_boolean_cd, int n_boolean_pi, int n_boolean_pi_s,
             int n_boolean_pi_f, int n_boolean_pi_e, int n_boolean_pd,               //
             int n_real_dx, int n_real_x, int n_real_u, int n_real_w, int n_real_d,  //
             int n_integer_d, int n_integer_u, int n_boolean_d, int n_boolean_u,     //
             int n_sw, int n_sw_init, int n_dae_blocks, int n_dae_init_blocks, int n_asserts,
             int n_initial_relations, const int* initial_relations, int n_relations,
             const int* relations, int n_dynamic_state_sets, int scaling_method, int n_ext_objs,
             int /*homotopy_block*/, rte_callbacks_t* rte_callbacks) {
  rte_t& r = **rte;
  Layout layout;

  r.offs_real_ci = layout.append(n_real_ci, r.n_real_ci);
  r.offs_real_cd = layout.append(n_real_cd, r.n_real_cd);
  r.offs_real_pi = layout.append(n_real_pi, r.n_real_pi);
  r.offs_real_pd = layout.append(n_real_pd, r.n_real_pd);
  // The three special groups take up the end of the pi segment, so their starts are found by
  // counting back from the pd segment. With 10 parameters from index 5, pd starts at 15; for 2 in
  // s, 1 in f and 3 in e, the groups start at 9, 11 and 12, and indices 5 to 8 belong to none of
  // them.
  r.offs_real_pi_e = r.offs_real_pd - n_real_pi_e;
  r.offs_real_pi_f = r.offs_real_pi_e - n_real_pi_f;
  r.offs_real_pi_s = r.offs_real_pi_f - n_real_pi_s;

  r.offs_integer_ci = layout.append(n_integer_ci, r.n_integer_ci);
  r.offs_integer_cd = layout.append(n_integer_cd, r.n_integer_cd);
  r.offs_integer_pi = layout.append(n_integer_pi, r.n_integer_pi);
  r.offs_integer_pd = layout.append(n_integer_pd, r.n_integer_pd);
  // Split in the same way as the reals. An empty group starts where the next one does: without any
  // in f, offs_integer_pi_f equals offs_integer_pi_e.
  r.offs_integer_pi_e = r.offs_integer_pd - n_integer_pi_e;
  r.offs_integer_pi_f = r.offs_integer_pi_e - n_integer_pi_f;
  r.offs_integer_pi_s = r.offs_integer_pi_f - n_integer_pi_s;

  r.offs_boolean_ci = layout.append(n_boolean_ci, r.n_boolean_ci);
  r.offs_boolean_cd = layout.append(n_boolean_cd, r.n_boolean_cd);
  r.offs_boolean_pi = layout.append(n_boolean_pi, r.n_boolean_pi);
  r.offs_boolean_pd = layout.append(n_boolean_pd, r.n_boolean_pd);
  r.offs_boolean_pi_e = r.offs_boolean_pd - n_boolean_pi_e;
  r.offs_boolean_pi_f = r.offs_boolean_pi_e - n_boolean_pi_f;
  r.offs_boolean_pi_s = r.offs_boolean_pi_f - n_boolean_pi_s;

  r.offs_real_dx = layout.append(n_real_dx, r.n_real_dx);
  r.offs_real_x = layout.append(n_real_x, r.n_real_x);
  r.offs_real_u = layout.append(n_real_u, r.n_real_u);
  r.offs_real_w = layout.append(n_real_w, r.n_real_w);
  // One slot each, placed between the continuous and the discrete variables, so that the segments
  // on either side can be mirrored without them.
  r.offs_t = layout.append(1);
  r.offs_homotopy_lambda = layout.append(1);

  // From here up to the previous values, only discrete segments may be added: the event iteration
  // compares this whole range as one.
  r.offs_real_d = layout.append(n_real_d, r.n_real_d);
  r.offs_integer_d = layout.append(n_integer_d, r.n_integer_d);
  r.offs_integer_u = layout.append(n_integer_u, r.n_integer_u);
  r.offs_boolean_d = layout.append(n_boolean_d, r.n_boolean_d);
  r.offs_boolean_u = layout.append(n_boolean_u, r.n_boolean_u);
  r.offs_sw = layout.append(n_sw, r.n_sw);
  r.offs_sw_init = layout.append(n_sw_init, r.n_sw_init);

  // Has to follow the last current segment, since offs_pre_real_dx also marks the end of the
  // discrete variables.
  lay_out_previous_values(r, layout);
  // Both sizes are the end of the layout, so one index serves z as well as the dz arrays.
  r.n_z = r.n_v = layout.end();

  r.guid = guid;
  r.n_dae_blocks = n_dae_blocks;
  r.n_dae_init_blocks = n_dae_init_blocks;
  r.n_asserts = n_asserts;
  r.n_dynamic_state_sets = n_dynamic_state_sets;
  r.n_ext_objs = n_ext_objs;
  r.scaling_method = scaling_method;
  r.n_initial_relations = n_initial_relations;
  // Copies the numbers, so the caller's array is not needed after the call.
  r.initial_relations.assign(initial_relations, initial_relations + n_initial_relations);
  r.n_relations = n_relations;
  r.relations.assign(relations, relations + n_relations);

  // From here on memory is sized by the counts, so all of them have to be stored by now.
  allocate_stores(r);
  reset_bookkeeping(r);
  allocate_services(r, rte_callbacks);
  return 0;
}

// Empties the instance but does not free the object itself, which remains the caller's. Since each
// member is left in its default state, the destructor of rte_t has nothing more to release for
// them.
int rte_delete(rte_t* rte) {
  // The model's destructors run first, while all that they might use still exists.
  if (rte->dyn_fcn_mem) rte_destruct_external_objects(rte);
  rte_me_delete_modules(rte);
  rte_model_delete(rte);
  rte_destroy_delay_if(rte);
  rte_z_delete(&rte->z_t);
  release(rte->dae_init_block_residuals, rte->dae_block_residuals, rte->dynamic_state_sets,
          rte->chattering, rte->ext_objs, rte->globals);
  release(rte->z, rte->z_last, rte->dz, rte->dz_storage, rte->dz_active_variables,
          rte->dz_active_variables_buf, rte->variable_scaling_factors);
  release(rte->real_x_work, rte->real_u_work, rte->real_work, rte->int_work, rte->initial_relations,
          rte->relations, rte->has_generated_assert_message);
  // The log goes last, after the pools, so that it still exists while everything else is being
  // released.
  release(rte->dyn_fcn_mem, rte->dyn_fcn_mem_globals, rte->dyn_fcn_mem_return, rte->log);
  return 0;
}

void rte_model_init(rte_t* rte, rte_generic_func_t ode_derivatives_dir_der,
                    rte_generic_func_t ode_derivatives, rte_residual_func_t ode_event_indicators,
                    rte_state_nominals_func_t ode_state_nominals, rte_generic_func_t ode_initialize,
                    rte_generic_func_t init_eval_independent,
                    rte_generic_func_t init_eval_dependent,
                    rte_next_time_event_func_t ode_next_time_event,
                    rte_generic_func_t ode_update_old) {
  // Naming the members guards against a mix-up the compiler would not notice: the parameters list
  // ode_derivatives_dir_der before ode_derivatives, the record has them the other way round, and
  // both have the same type. A second call replaces the record and frees the former one.
  rte->model = std::make_unique<rte_model_t>(rte_model_t{
      .ode_event_indicators = ode_event_indicators,
      .ode_state_nominals = ode_state_nominals,
      .ode_derivatives = ode_derivatives,
      .ode_derivatives_dir_der = ode_derivatives_dir_der,
      .ode_initialize = ode_initialize,
      .init_eval_independent = init_eval_independent,
      .init_eval_dependent = init_eval_dependent,
      .ode_next_time_event = ode_next_time_event,
      .ode_update_old = ode_update_old,
  });
}

void rte_model_delete(rte_t* rte) { rte->model.reset(); }

int rte_init_delay_if(rte_t* rte, int n_delays, int n_spatialdists, rte_generic_func_t init,
                      rte_generic_func_t sample) {
  rte->init_delay = init;
  rte->sample_delay = sample;
  rte->delay_event_mode = 0;
  rte->n_delays = n_delays;
  // The elements must exist before the loop, which sets them up by index. The spatial
  // distributions below follow the same pattern.
  rte->delays.resize(n_delays);
  for (int i = 0; i < n_delays; ++i) rte_delay_new(rte, i);
  rte->n_spatialdists = n_spatialdists;
  rte->spatialdists.resize(n_spatialdists);
  for (int i = 0; i < n_spatialdists; ++i) rte_spatialdist_new(rte, i);
  return 0;
}

int rte_destroy_delay_if(rte_t* rte) {
  // The counts are reset along with the arrays, as a default int is 0, so no loop over them can
  // run past the emptied arrays.
  release(rte->delays, rte->spatialdists, rte->n_delays, rte->n_spatialdists);
  return 0;
}

}  // namespace tarnwick

// One model instance: its variables, blocks, log and bookkeeping.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "rte/instance/model.h"
#include "rte/instance/options.h"
#include "rte/instance/string_store.h"
#include "rte/support/callbacks.h"
#include "rte/support/handle.h"
#include "rte/support/log.h"
#include "rte/support/memory_pool.h"
#include "rte/support/types.h"
#include "rte/support/work_array.h"

namespace tarnwick {

struct rte_block_residual_t;
struct rte_chattering_t;
struct rte_delay_t;
struct rte_dynamic_state_set_t;
struct rte_module_t;
struct rte_spatialdist_t;

struct rte_modules_t {
  rte_module_t* mod_get_set = nullptr;
};

// How deep directional derivatives may nest.
inline constexpr int kDerivativeLevels = 3;

// Every number of the model lies in the one vector `z`, integers and Booleans as reals. Its
// segments, in order:
//
//   real, integer and Boolean, each:  ci  independent constants
//                                     cd  dependent constants
//                                     pi  independent parameters, ending with the structural,
//                                         final and evaluated ones (pi_s, pi_f, pi_e)
//                                     pd  dependent parameters
//   continuous:  real_dx, real_x, real_u, real_w  derivatives, states, inputs, algebraic variables
//                t, homotopy_lambda
//   discrete:    real_d, integer_d, integer_u, boolean_d, boolean_u, sw, sw_init
//   previous values of real_dx to real_w, then of all the discrete segments
//
// A model addresses `z` by absolute index, so this order is part of its contract.
//
// The record is set up by rte_init and emptied by rte_delete. A reset does both in place, and what
// neither touches keeps its value.
struct rte_t {
  rte_t();
  rte_t(const rte_t&) = delete;
  rte_t& operator=(const rte_t&) = delete;
  ~rte_t();

  rte_callbacks_t rte_callbacks;
  std::unique_ptr<rte_model_t> model;
  rte_generic_func_t init_delay = nullptr;
  rte_generic_func_t sample_delay = nullptr;
  rte_z_t z_t;

  // The length of each segment.
  int n_real_ci = 0, n_real_cd = 0, n_real_pi = 0, n_real_pd = 0;
  int n_integer_ci = 0, n_integer_cd = 0, n_integer_pi = 0, n_integer_pd = 0;
  int n_boolean_ci = 0, n_boolean_cd = 0, n_boolean_pi = 0, n_boolean_pd = 0;
  int n_real_dx = 0, n_real_x = 0, n_real_u = 0, n_real_w = 0;
  int n_real_d = 0, n_integer_d = 0, n_integer_u = 0, n_boolean_d = 0, n_boolean_u = 0;
  int n_sw = 0, n_sw_init = 0;
  int n_v = 0, n_z = 0;  // The lengths of `dz` and `z`, which are equal.
  int n_dae_blocks = 0, n_dae_init_blocks = 0;
  int n_delays = 0, n_spatialdists = 0, n_asserts = 0, n_ext_objs = 0;

  // The first index of each segment.
  int offs_real_ci = 0, offs_real_cd = 0, offs_real_pi = 0;
  int offs_real_pi_s = 0, offs_real_pi_f = 0, offs_real_pi_e = 0, offs_real_pd = 0;
  int offs_integer_ci = 0, offs_integer_cd = 0, offs_integer_pi = 0;
  int offs_integer_pi_s = 0, offs_integer_pi_f = 0, offs_integer_pi_e = 0, offs_integer_pd = 0;
  int offs_boolean_ci = 0, offs_boolean_cd = 0, offs_boolean_pi = 0;
  int offs_boolean_pi_s = 0, offs_boolean_pi_f = 0, offs_boolean_pi_e = 0, offs_boolean_pd = 0;
  int offs_real_dx = 0, offs_real_x = 0, offs_real_u = 0, offs_real_w = 0;
  int offs_t = 0, offs_homotopy_lambda = 0;
  int offs_real_d = 0, offs_integer_d = 0, offs_integer_u = 0;
  int offs_boolean_d = 0, offs_boolean_u = 0, offs_sw = 0, offs_sw_init = 0;
  int offs_pre_real_dx = 0, offs_pre_real_x = 0, offs_pre_real_u = 0, offs_pre_real_w = 0;
  int offs_pre_real_d = 0, offs_pre_integer_d = 0, offs_pre_integer_u = 0;
  int offs_pre_boolean_d = 0, offs_pre_boolean_u = 0;
  int offs_pre_guards = 0, offs_pre_guards_init = 0;

  std::vector<rte_real_t> z;
  std::vector<rte_real_t> z_last;  // The last successful values, from offs_real_dx on.

  // Directional derivatives, indexed like `z`. `dz` shows `dz_storage`, or while a derivative is
  // being evaluated the buffer of its nesting level.
  std::span<rte_real_t> dz;
  std::vector<rte_real_t> dz_storage;
  int dz_active_index = 0;
  std::span<rte_real_t> dz_active_variables;
  std::array<std::vector<rte_real_t>, kDerivativeLevels> dz_active_variables_buf;

  std::vector<void*> ext_objs;  // Created and destroyed by the model.
  std::vector<rte_real_t> variable_scaling_factors;
  int scaling_method = 0;

  std::vector<std::unique_ptr<rte_block_residual_t>> dae_block_residuals;
  std::vector<std::unique_ptr<rte_block_residual_t>> dae_init_block_residuals;
  int block_level = 0;             // How many block solves are under way.
  int cached_block_jacobians = 0;  // 1: directional derivatives reuse each block's factorization.

  std::vector<rte_boolean> has_generated_assert_message;

  std::vector<rte_delay_t> delays;
  std::vector<rte_spatialdist_t> spatialdists;
  int delay_event_mode = 0;
  std::vector<rte_dynamic_state_set_t> dynamic_state_sets;
  int n_dynamic_state_sets = 0;

  // The kind of relation behind each switch.
  int n_initial_relations = 0, n_relations = 0;
  std::vector<rte_int_t> initial_relations, relations;

  rte_real_t atEvent = RTE_FALSE;
  rte_real_t atInitial = RTE_FALSE;
  rte_real_t atTimeEvent = RTE_FALSE;
  int eventPhase = 0;
  int save_restore_solver_state_mode = 0;  // Whether solvers may go back to their saved states.
  rte_time_event_t nextTimeEvent;
  rte_int_t is_initialized = 0;
  int nbr_event_iter = 0;          // Global iterations of the current event.
  int nbr_consec_time_events = 0;  // Time events handled back to back at one instant.

  LogHandle log;
  rte_options_t options;

  rte_real_t events_epsilon = 0.0;  // Width of the hysteresis of a relation.
  rte_real_t time_events_epsilon = 0.0;
  rte_real_t tmp_events_epsilon = 0.0;  // Holds events_epsilon while initialization runs with 0.
  rte_real_t newton_tolerance = 0.0;

  // What is stale and must be evaluated before it is read.
  rte_int_t recomputeVariables = 0;
  rte_int_t recompute_init_independent = 0;
  rte_int_t recompute_init_dependent = 0;
  rte_int_t recompute_init_variables = 0;  // Reserved for models.
  rte_int_t updated_states = 0;            // The choice of states changed at this event.

  std::vector<rte_real_t> real_x_work, real_u_work;
  Handle<rte_real_work_array_t, rte_delete_real_work_array> real_work;
  Handle<rte_int_work_array_t, rte_delete_int_work_array> int_work;

  int current_try_depth = 0;
  rte_t* outer_instance = nullptr;  // Current when the outermost try point opened; not owned.

  rte_int_t model_terminate = 0;  // The model called terminate().
  rte_int_t user_terminate = 0;   // The importer ended the simulation.
  rte_int_t reinit_triggered = 0;
  int nbr_math_warnings_logged = 0;

  const char* resource_location = nullptr;  // Owned by the FMI component.
  int resource_location_verified = 0;

  rte_modules_t modules;
  std::unique_ptr<rte_chattering_t> chattering;

  PoolHandle dyn_fcn_mem;          // Scratch memory of model functions.
  PoolHandle dyn_fcn_mem_globals;  // The model's constant records.
  PoolHandle dyn_fcn_mem_return;

  std::shared_ptr<void> globals;  // The model's own record; the runtime only releases it.
  const char* guid = nullptr;     // Static text of the model.
};

extern "C" {

// Sets up the record that `*rte` points at. Its string partition must be set already.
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
             int homotopy_block, rte_callbacks_t* rte_callbacks);

// Releases all that the instance owns. Harmless on a record that is empty or only half set up.
int rte_delete(rte_t* rte);

void rte_model_init(rte_t* rte, rte_generic_func_t ode_derivatives_dir_der,
                    rte_generic_func_t ode_derivatives, rte_residual_func_t ode_event_indicators,
                    rte_state_nominals_func_t ode_state_nominals, rte_generic_func_t ode_initialize,
                    rte_generic_func_t init_eval_independent,
                    rte_generic_func_t init_eval_dependent,
                    rte_next_time_event_func_t ode_next_time_event,
                    rte_generic_func_t ode_update_old);
void rte_model_delete(rte_t* rte);

// Registers the callbacks that initialize and sample the model's delays, and creates their buffers.
int rte_init_delay_if(rte_t* rte, int n_delays, int n_spatialdists, rte_generic_func_t init,
                      rte_generic_func_t sample);
int rte_destroy_delay_if(rte_t* rte);

}  // extern "C"

}  // namespace tarnwick

#include "rte/instance/snapshot.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "rte/instance/chattering.h"
#include "rte/instance/failure.h"
#include "rte/instance/model_calls.h"

namespace tarnwick {
namespace {

void warn_of_external_objects(const rte_t* rte, const char* type) {
  if (rte->n_ext_objs == 0) return;
  rte_log_node(rte->log.get(), logWarning, type,
               "Using function with external objects may lead to unexpected result.");
}

void announce(const rte_t* rte, const char* type, const char* message) {
  warn_of_external_objects(rte, type);
  if (log_level(rte->log.get()) >= kLogLevelVerbose) {
    rte_log_node(rte->log.get(), logInfo, type, message);
  }
}

// Calls `pair` with each flag and tolerance of a snapshot and its counterpart in the instance, in
// the order of the image.
template <class State, class Instance, class Pair>
void for_each_scalar(State& state, Instance& rte, const Pair& pair) {
  pair(state.event_phase, rte.eventPhase);
  pair(state.save_restore_solver_state_mode, rte.save_restore_solver_state_mode);
  pair(state.is_initialized, rte.is_initialized);
  pair(state.options.res_tol, rte.options.block_solver_options.res_tol);
  pair(state.options.events_epsilon, rte.options.block_solver_options.events_epsilon);
  pair(state.events_epsilon, rte.events_epsilon);
  pair(state.tmp_events_epsilon, rte.tmp_events_epsilon);
  pair(state.newton_tolerance, rte.newton_tolerance);
  pair(state.recomputeVariables, rte.recomputeVariables);
  pair(state.recompute_init_dependent, rte.recompute_init_dependent);
  pair(state.time_event_info.defined, rte.nextTimeEvent.defined);
  pair(state.time_event_info.phase, rte.nextTimeEvent.phase);
  pair(state.time_event_info.time, rte.nextTimeEvent.time);
  pair(state.at_time_event, rte.atTimeEvent);
  pair(state.cs_solver, rte.options.cs_solver);
}

// The offsets, the counts and the total, as the image holds them: all zero without strings.
using Partition = std::array<std::uint64_t, 19>;

Partition partition_of(const rte_z_strings_t& strings) {
  if (strings.n == 0) return {};
  const rte_z_offsets_t& o = strings.offs;
  const rte_z_offsets_t& n = strings.nums;
  return {o.ci, o.cd, o.pi, o.pd, o.ps, o.pf, o.pe, o.w, o.wp,  //
          n.ci, n.cd, n.pi, n.pd, n.ps, n.pf, n.pe, n.w, n.wp, strings.n};
}

bool fits(const rte_t* rte, const rte_save_t& state) {
  return state.z.size() == rte->z.size() &&
         partition_of(state.z_t.strings) == partition_of(rte->z_t.strings) &&
         block_states_fit(rte, state.block_states);
}

void write_image(const rte_t* rte, const rte_save_t& state, ByteWriter& out) {
  out.write(static_cast<std::int32_t>(state.z.size()));
  out.write(static_cast<std::int32_t>(state.dz.size()));
  out.write_all(state.z);
  out.write_all(state.z_last);
  out.write_all(state.dz);
  out.write_all(partition_of(state.z_t.strings));
  for (const rte_string_t& text : state.z_t.strings.values) rte_serialize_string(&out, text);
  for_each_scalar(state, *rte, [&](auto saved, auto /*live*/) { out.write(saved); });
  rte_serialize_block_residuals(rte, &state.block_states, &out);
}

void read_strings(const rte_t* rte, ByteReader& in, rte_z_strings_t& strings) {
  strings = rte->z_t.strings;
  for (const std::uint64_t field : partition_of(strings)) in.expect(field);
  for (rte_string_t& text : strings.values) {
    text = rte_deserialize_string(&in);
    in.require(text.size() <= kMaxStringLength && text.find('\0') == rte_string_t::npos);
  }
}

bool has_valid_flags(const rte_save_t& state) {
  const std::array flags = {state.save_restore_solver_state_mode, state.is_initialized,
                            state.recomputeVariables, state.recompute_init_dependent,
                            state.time_event_info.defined};
  return std::ranges::all_of(flags, [](int flag) { return flag == 0 || flag == 1; });
}

// All but the states of the blocks. The vectors are filled in place, since others keep views.
void load(const rte_save_t& state, rte_t* rte) {
  rte->z_t = state.z_t;
  std::ranges::copy(state.z, rte->z.begin());
  std::ranges::copy(state.z_last, rte->z_last.begin());
  std::ranges::copy(state.dz, rte->dz_storage.begin());
  for_each_scalar(state, *rte, [](auto saved, auto& live) { live = saved; });
  rte->atInitial = RTE_FALSE;  // A failed initialization leaves it set.
  rte_update_runtime_options(rte);
  rte_set_log_level(rte);
}

// Whether an instance, or the one of a snapshot, holds its external objects: it will go on without
// evaluating its dependent parameters, which create them, and termination has not destroyed them.
bool holds_external_objects(const auto& owner) {
  return (owner.is_initialized || !owner.recompute_init_dependent) && !owner.user_terminate;
}

// Makes them from the parameters of the snapshot. On failure the instance is left with the
// snapshot's values, uninitialized, and its dependent parameters stale.
bool create_external_objects(rte_t* rte, const rte_save_t& state) {
  load(state, rte);
  rte->is_initialized = 0;
  rte_init_eval_dependent_set_dirty(rte);
  return rte_init_eval_dependent(rte) == 0;
}

// The snapshot's termination becomes the instance's, and with it the lack of external objects.
void take_over_termination(rte_t* rte, const rte_save_t& state) {
  if (state.user_terminate && !rte->user_terminate) rte_destruct_external_objects(rte);
  rte->user_terminate = state.user_terminate;
}

// What setting up and initializing derive, and a snapshot does not hold.
void make_up_for_initialization(rte_t* rte) {
  rte->time_events_epsilon = rte->options.time_events_default_tol;
  rte->options.block_solver_options.time_events_epsilon = rte->time_events_epsilon;
  rte_chattering_init(rte);
}

}  // namespace

int rte_get_state(rte_t* rte, rte_save_t* state) {
  announce(rte, "GetState", "Retrieving the model state");
  state->z = rte->z;
  state->z_last = rte->z_last;
  state->dz = rte->dz_storage;
  state->z_t = rte->z_t;
  for_each_scalar(*state, *rte, [](auto& saved, auto live) { saved = live; });
  state->user_terminate = rte->user_terminate;
  rte_get_block_residual_states(rte, &state->block_states);
  return 0;
}

int rte_set_state(rte_t* rte, const rte_save_t* state) {
  if (state == nullptr || !fits(rte, *state)) {
    return fail(rte, "SetState", "State is corrupt, cannot be set!");
  }
  announce(rte, "SetState", "Setting the model state");
  const bool skips_initialization = state->is_initialized && !rte->is_initialized;
  if (holds_external_objects(*state) && !holds_external_objects(*rte) &&
      !create_external_objects(rte, *state)) {
    return fail(rte, "SetState", "The external objects of the state could not be made.");
  }
  load(*state, rte);
  if (skips_initialization) make_up_for_initialization(rte);
  take_over_termination(rte, *state);
  rte_set_block_residual_states(rte, &state->block_states);
  return 0;
}

int rte_free_state(rte_t* /*rte*/, rte_save_t* state) {
  delete state;
  return 0;
}

int rte_get_state_size(rte_t* rte, const rte_save_t* state, std::size_t* size) {
  ByteWriter counter;
  write_image(rte, *state, counter);
  *size = counter.size();
  return 0;
}

void rte_serialize_state(rte_t* rte, const rte_save_t* state, ByteWriter* position) {
  warn_of_external_objects(rte, "SerializeState");
  write_image(rte, *state, *position);
}

void rte_deserialize_state(rte_t* rte, ByteReader* position, rte_save_t* state) {
  warn_of_external_objects(rte, "DeserializeState");
  ByteReader& in = *position;
  in.expect<std::int32_t>(rte->n_z);
  in.expect<std::int32_t>(rte->n_v);
  for (std::vector<rte_real_t>* values : {&state->z, &state->z_last, &state->dz}) {
    values->resize(rte->n_z);
    in.read_all(*values);
  }
  read_strings(rte, in, state->z_t.strings);
  for_each_scalar(*state, *rte, [&](auto& saved, auto /*live*/) { in.read(saved); });
  in.require(has_valid_flags(*state));
  rte_deserialize_block_residuals(rte, position, &state->block_states);
}

}  // namespace tarnwick

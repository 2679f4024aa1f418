// Snapshots of an instance, and their serialized form.
//
// The image is packed, in host byte order, without header or version: n_z and n_v; z, z_last and
// dz; the partition of the strings and the strings; 88 bytes of flags and tolerances; the states of
// the simulation blocks.
#pragma once

#include <cstddef>
#include <vector>

#include "rte/blocks/bridge/block_states.h"
#include "rte/instance/instance.h"
#include "rte/support/byte_stream.h"

namespace tarnwick {

// Copies of the instance's members of like names. External objects cannot be copied.
struct rte_save_t {
  rte_z_t z_t;
  std::vector<rte_real_t> z, z_last, dz;
  rte_block_solver_options_t options;  // Only res_tol and events_epsilon.
  int event_phase = 0;
  int save_restore_solver_state_mode = 0;
  rte_int_t is_initialized = 0;
  rte_int_t recomputeVariables = 0;
  rte_int_t recompute_init_dependent = 0;
  rte_real_t events_epsilon = 0.0;
  rte_real_t tmp_events_epsilon = 0.0;
  rte_real_t newton_tolerance = 0.0;
  rte_time_event_t time_event_info;
  rte_real_t at_time_event = RTE_FALSE;
  int cs_solver = 0;
  rte_int_t user_terminate = 0;  // Not in the image, whose mode says it.
  BlockStates block_states;
};

extern "C" {

// Refreshing a snapshot reuses its vectors.
int rte_get_state(rte_t* rte, rte_save_t* state);
// Refuses a snapshot that does not fit, before anything is changed. The instance is terminated
// exactly when the snapshot is. External objects are created if the instance has yet to do so or
// has destroyed them at termination, and otherwise stay as they are; -1 when they cannot be.
int rte_set_state(rte_t* rte, const rte_save_t* state);
int rte_free_state(rte_t* rte, rte_save_t* state);

int rte_get_state_size(rte_t* rte, const rte_save_t* state, std::size_t* size);
void rte_serialize_state(rte_t* rte, const rte_save_t* state, ByteWriter* position);
// Unless the reader fails, the snapshot fits the instance afterwards.
void rte_deserialize_state(rte_t* rte, ByteReader* position, rte_save_t* state);

}  // extern "C"

}  // namespace tarnwick

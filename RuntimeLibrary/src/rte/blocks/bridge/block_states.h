// The solver states of an instance's simulation blocks, as a part of a saved FMU state.
//
// Serialized, they are the number of blocks and then for each block: at_event, init, n_ivs and
// solver_type as 32-bit integers; the arrays in the order of the record below; and for a Newton
// block its two Newton states.
#pragma once

#include <cstddef>
#include <vector>

#include "rte/blocks/block_solver_options.h"
#include "rte/blocks/newton/saved_state.h"
#include "rte/support/byte_stream.h"
#include "rte/support/types.h"

namespace tarnwick {

struct rte_t;

// Copies of the block solver's members of the same names.
struct rte_save_block_state_t {
  int at_event = 0;
  int init = 0;
  int n_ivs = 0;
  rte_block_solver_kind_t solver_type = RTE_KINSOL_SOLVER;
  std::vector<rte_real_t> last_accepted_x, x, nominal, min, max, residual_nominal, initial;
  std::vector<rte_real_t> start_set, unbounded;
  std::vector<int> value_references;
  // Of a Newton block only: its state at the last completed integrator step, and its current one.
  NewtonStateHandle kinsol_state, kinsol_state_current;
};

// One record for each simulation block, in the order of their indices.
using BlockStates = std::vector<rte_save_block_state_t>;

// Whether the number of blocks, their sizes and their kinds are those of the instance.
bool block_states_fit(const rte_t* rte, const BlockStates& states);

extern "C" {

// Refreshes states that fit without allocating. For others it may throw std::bad_alloc, and then
// leaves them as they were.
void rte_get_block_residual_states(const rte_t* rte, BlockStates* states);
// The states must fit. All blocks forget the factorizations that the states do not hold, and those
// of the initialization, of which they hold nothing, start afresh at their next solve.
void rte_set_block_residual_states(rte_t* rte, const BlockStates* states);
void rte_free_block_residual_states(const rte_t* rte, BlockStates* states);

void rte_serialize_block_residuals(const rte_t* rte, const BlockStates* states,
                                   ByteWriter* position);
// Unless the reader fails, the states fit the instance afterwards. May throw std::bad_alloc.
void rte_deserialize_block_residuals(const rte_t* rte, ByteReader* position, BlockStates* states);
// Adds the bytes of the records to *size, without the four of their number. Returns 0.
int rte_get_block_residual_states_size(const rte_t* rte, const BlockStates* states,
                                       std::size_t* size);

}  // extern "C"

}  // namespace tarnwick

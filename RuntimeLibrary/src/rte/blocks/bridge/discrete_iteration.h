// A block's side of the event iteration: it updates the discrete variables, and tells from their
// history whether they have settled or go round in a loop.
#pragma once

#include "rte/blocks/bridge/block_residual.h"

namespace tarnwick {

// Discrete reals alone do not make a block take part in events.
inline bool has_discrete_part(const rte_block_residual_t& block) {
  return block.n_sw > 0 || block.n_nr > 0 || block.n_str > 0;
}

void allocate_discrete_history(rte_block_residual_t& block);

// Callbacks of the block's solver; see block_solver.h.
extern "C" {

rte_block_solver_status_t rte_block_update_discrete_variables(void* problem_data,
                                                              int* non_reals_changed_flag);
int rte_block_check_discrete_variables_change(void* problem_data, rte_real_t* x);
int rte_block_log_discrete_variables(void* problem_data, rte_log_node_t node);

}  // extern "C"

}  // namespace tarnwick

// The block's Jacobian at the iterate, from the best source that the block and the options offer.
#pragma once

#include "rte/blocks/newton/record.h"

namespace tarnwick::newton {

// Groups the columns for compressed differences, if those are asked for and the block tells its
// pattern. Otherwise the columns are differenced one by one.
void set_up_compression(rte_block_solver_t* block);

// Fills the block's J. Returns 0, or the code of the evaluation that failed, with J incomplete.
extern "C" int kin_dF(rte_block_solver_t* block);

// As kin_dF, but a compressed evaluation that fails is repeated column by column.
int evaluate_jacobian(rte_block_solver_t* block);

}  // namespace tarnwick::newton

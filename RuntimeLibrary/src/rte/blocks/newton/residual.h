// The block's residual as the Newton solver evaluates it: counted, timed and checked.
#pragma once

#include "rte/blocks/newton/record.h"
#include "rte/blocks/newton/vector_math.h"

namespace tarnwick::newton {

// ff = F(yy). Returns 0; kRecoverable when the block fails or gives an illegal value, so that a
// shorter step may do; or kUnrecoverable when `yy` itself is illegal.
extern "C" int kin_f(Vector yy, Vector ff, rte_block_solver_t* block);

// Makes KINSOL's residual that of the iterate. Returns as kin_f does.
int refresh_residual(rte_block_solver_t* block);

// The largest entry of D_F times KINSOL's residual.
ScaledEntry worst_residual(const rte_block_solver_t* block);

}  // namespace tarnwick::newton

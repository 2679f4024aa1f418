// The Newton solver's last resort: a nudge away from the point where its iteration is stuck.
#pragma once

#include "rte/blocks/newton/record.h"

namespace tarnwick::newton {

inline constexpr int kResidualReduced = 2;

// Solves the linearization of the worst equation alone for one variable after another, until that
// equation improves. KINSOL's residual must be that of the iterate. Returns kResidualReduced with
// the iterate moved, or -1 with the iterate as it was.
extern "C" int rte_perturb_worst_residual(rte_block_solver_t* block);

}  // namespace tarnwick::newton

// The block's Jacobian from finite differences of its residual.
//
// KINSOL's residual must be that of the iterate. Each function leaves the iterate as it found it,
// and returns 0 or what kin_f returned for the evaluation that ended it.
#pragma once

#include "rte/blocks/newton/record.h"

namespace tarnwick::newton {

// Column by column, one-sided or central as the Jacobian calculation mode says.
int difference_columns(rte_block_solver_t* block);

// With one evaluation for each group of columns that have no row in common: Curtis, Powell and
// Reid, "On the estimation of sparse Jacobian matrices", J. Inst. Maths Applics 13 (1974).
int difference_column_groups(rte_block_solver_t* block);

extern "C" {

// Column j alone, with the relative increment `delta`.
int rte_kinsol_one_sided_differences_for_one_column(rte_block_solver_t* block, double delta, int j,
                                                    Vector column);

// Groups the columns of `J_Dependency`. Returns 0, or -1 when the pattern is not made of numbers.
int rte_kin_setup_column_partition(rte_block_solver_t* block);

}  // extern "C"

}  // namespace tarnwick::newton

// The solver for a block of one equation, f(y) = 0: it searches outward from the start value for a
// sign change and then closes in on the root with Brent's method.
//
// It is no kind of its own. The Newton solver hands it the blocks of one variable, and derives its
// record from this one, so that the block's solver pointer serves both.
#pragma once

#include <optional>

#include "rte/blocks/block_solver.h"

namespace tarnwick {

enum rte_brent_flag_t : int {
  RTE_BRENT_SUCCESS = 0,
  RTE_BRENT_MEM_FAIL = -1,
  RTE_BRENT_ILL_INPUT = -2,
  RTE_BRENT_SYSFUNC_FAIL = -13,       // The residual failed inside the bracket.
  RTE_BRENT_FIRST_SYSFUNC_ERR = -14,  // The residual failed at every start that was tried.
  RTE_BRENT_REPTD_SYSFUNC_ERR = -15,
  RTE_BRENT_ROOT_BRACKETING_FAILED = -16,  // No sign change, and no residual small enough.
  RTE_BRENT_FAILED = -17,
};

struct rte_brent_solver_t : SolverRecord {
  std::optional<rte_real_t> originalStart;  // The start value of the block's first solve.

  // The last bracket found: the end with a positive residual and the end with a negative one.
  rte_real_t y_pos_min = 0.0;
  rte_real_t f_pos_min = 0.0;
  rte_real_t y_neg_max = 0.0;
  rte_real_t f_neg_max = 0.0;
};

extern "C" {

// A record that is not part of a Newton solver's. Creation returns -1 when memory is short.
int rte_brent_solver_new(rte_brent_solver_t** solver_ptr, rte_block_solver_t* block);
void rte_brent_solver_delete(rte_block_solver_t* block);

// Returns 0, a negative rte_brent_flag_t, the code of a request that the block refused, or 100 when
// it answered one with NaN.
int rte_brent_solver_solve(rte_block_solver_t* block);
// Remembers the current value as the start of the solves to come, if the block works that way.
int rte_brent_completed_integrator_step(rte_block_solver_t* block);

const char* rte_brent_flag_to_name(int flag);

}  // extern "C"

}  // namespace tarnwick

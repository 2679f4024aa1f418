// The block's residual as the Newton solver evaluates it.
#include "rte/blocks/newton/residual.h"

#include "rte/blocks/block_diagnostics.h"
#include "rte/blocks/newton/newton_log.h"

namespace tarnwick::newton {

int kin_f(Vector yy, Vector ff, rte_block_solver_t* block) {
  // The timer runs until the function returns, so the checks and their logging count as evaluation
  // time, and a call that fails is still counted.
  const BlockTimer timer(block, block->func_eval_time);
  ++block->nb_fevals;
  if (rte_check_and_log_illegal_iv_input(block, yy.data(), block->n) != 0) return kUnrecoverable;
  if (const int code = block->call_F(yy.data(), ff.data(), RTE_BLOCK_MODE_RESIDUAL); code != 0) {
    log_residual_failure(block, code, yy);
    return kRecoverable;
  }
  const int illegal = rte_check_and_log_illegal_residual_output(
      block, ff.data(), yy.data(), block->residual_heuristic_nominal.data(), block->n);
  return illegal != 0 ? kRecoverable : 0;
}

int refresh_residual(rte_block_solver_t* block) {
  return kin_f(block->x, solver_of(block).kinsol.residual(), block);
}

ScaledEntry worst_residual(const rte_block_solver_t* block) {
  // Evaluates nothing: it reads the residual last stored, which after a failed line search belongs
  // to another point until refresh_residual has run.
  return largest_scaled_entry(solver_of(block).kinsol.residual(), block->f_scale);
}

}  // namespace tarnwick::newton

// One run of KINSOL, and the rules by which its result is accepted.
#include "rte/blocks/newton/run.h"

#include <cmath>

#include "rte/blocks/newton/factorization.h"
#include "rte/blocks/newton/newton_log.h"
#include "rte/blocks/newton/residual.h"

namespace tarnwick::newton {
namespace {

// The tolerance of whichever stopping test is not meant to decide.
constexpr double kin_ftol = 1e-15;

void choose_stopping_test(rte_block_solver_t* block) {
  switch (block->options->solver_exit_criterion_mode) {
    case rte_exit_criterion_step_residual:
    case rte_exit_criterion_step:
      return stop_on_small_step(block);
    case rte_exit_criterion_residual:
      return stop_on_small_residual(block);
    case rte_exit_criterion_hybrid:
      return;  // The solve has chosen: the residual for a rescaled run, and otherwise the step.
  }
}

int iterate(rte_block_solver_t* block) {
  rte_kinsol_solver_t& solver = solver_of(block);
  solver.kinsol.set_print_level(kinsol_print_level(block));
  const int flag = solver.kinsol.solve();
  solver.current_nni = 0;
  // KINSOL's maximum norm skips NaN, so a residual scale that is NaN would pass for convergence.
  const bool converged = flag == KIN_SUCCESS || flag == KIN_INITIAL_GUESS_OK;
  return converged && std::isnan(worst_residual(block).value) ? KIN_ILL_INPUT : flag;
}

// The iteration has come to rest. That happens at a root, to working precision, but also at a local
// minimum of |D_F F| and against a bound.
bool has_stalled(int flag) {
  return flag == KIN_STEP_LT_STPTOL || flag == KIN_LINESEARCH_NONCONV ||
         flag == KIN_LINESEARCH_BCFAIL;
}

bool accepts_stalled_run(rte_block_solver_t* block, int flag) {
  const auto criterion = block->options->solver_exit_criterion_mode;
  if (flag == KIN_STEP_LT_STPTOL) {
    if (criterion == rte_exit_criterion_step) return true;
  } else {
    // The line search has failed, and has left the residual of a point that it did not move to.
    if (refresh_residual(block) != 0 || criterion == rte_exit_criterion_step_residual) return false;
  }
  return worst_residual(block).magnitude() <= solver_of(block).kin_stol;
}

int judge(rte_block_solver_t* block, int flag) {
  if (flag == KIN_INITIAL_GUESS_OK) {
    log_initial_guess_accepted(block);
    return 0;
  }
  log_last_iterate(block, flag);
  if (!has_stalled(flag)) return flag;

  const bool accepted = accepts_stalled_run(block, flag);
  if (!accepted) log_stalled_run(block, flag);
  if (block->options->check_jac_cond_flag) rte_kinsol_log_jacobian_cond_nbr(block);
  return accepted ? 0 : flag;
}

}  // namespace

void stop_on_small_step(rte_block_solver_t* block) {
  rte_kinsol_solver_t& solver = solver_of(block);
  solver.kinsol.set_tolerances(kin_ftol, solver.kin_stol);
}

void stop_on_small_residual(rte_block_solver_t* block) {
  rte_kinsol_solver_t& solver = solver_of(block);
  solver.kinsol.set_tolerances(solver.kin_stol, kin_ftol);
}

int run_kinsol(rte_block_solver_t* block) {
  const int flag = iterate(block);
  return flag == KIN_INITIAL_GUESS_OK ? 0 : flag;
}

int rte_kinsol_invoke_kinsol(rte_block_solver_t* block) {
  choose_stopping_test(block);
  rte_log_node_t node;
  rte_kinsol_solver_print_solve_start(block, &node);
  const int result = judge(block, iterate(block));
  rte_kinsol_solver_print_solve_end(block, &node, result);
  return result;
}

}  // namespace tarnwick::newton

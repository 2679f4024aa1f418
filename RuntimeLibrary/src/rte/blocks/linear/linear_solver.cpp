// The linear solver's outline and its road for a regular matrix.
#include "rte/blocks/linear/linear_solver.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <span>
#include <string>
#include <utility>

#include "rte/blocks/iteration_variables.h"
#include "rte/blocks/linear/minimum_norm_step.h"
#include "rte/support/lapack.h"
#include "rte/support/linear_algebra.h"

namespace tarnwick {
namespace {

using Solver = rte_linear_solver_t;

// The position of the first value that is infinite or not a number, or -1.
int first_non_finite(std::span<const double> values) {
  const auto found = std::ranges::find_if(values, [](double v) { return !std::isfinite(v); });
  return found == values.end() ? -1 : static_cast<int>(found - values.begin());
}

// After its first solve a block may fail at a trial point, from which an integrator recovers.
void log_failure(const rte_block_solver_t& block, const char* error, const char* warning,
                 const char* text) {
  const bool first = block.init != 0;
  rte_log_node(block.log, first ? logError : logWarning, first ? error : warning, text,
               block.label);
}

void log_failed_evaluation(const rte_block_solver_t& block) {
  log_failure(block, "ErrEvalEq", "WarnEvalEq", "Failed to evaluate equations in <block: %s>");
}

void log_vector(const rte_block_solver_t& block, const LogScope& scope, const char* name,
                const std::vector<double>& values) {
  if (scope) rte_log_reals(block.log, scope.node(), logInfo, name, values.data(), block.n);
}

bool fetch_jacobian(rte_block_solver_t& block, const Solver& solver) {
  const bool sparse = block.Jacobian_structure != nullptr;
  if (sparse && !solver.Jsp && rte_linear_solver_sparse_setup(&block) != 0) {
    rte_log_node(block.log, logError, "JacobianSparseSetup",
                 "Failed to setup the sparse Jacobian for <block: %s>", block.label);
    return false;
  }
  const int result = sparse
                         ? rte_linear_solver_sparse_compute_jacobian(&block)
                         : block.call_F(nullptr, block.J.data(), RTE_BLOCK_MODE_EVALUATE_JACOBIAN);
  if (result == 0) return true;
  log_failure(block, "ErrJac", "WarnJac", "Failed in Jacobian calculation for <block: %s>");
  return false;
}

// The unknowns become x / nominal. The block's J stays A: the residuals are judged by A and the
// sizes of the variables, which a scaled J would count twice.
void rte_linear_solver_employ_variable_scaling(const rte_block_solver_t& block, Solver& solver) {
  solver.scaled_by_nominals =
      block.options->iteration_variable_scaling_mode != rte_iter_var_scaling_none;
  solver.system = block.J;
  if (!solver.scaled_by_nominals) return;
  for (int j = 0; j < block.n; ++j) {
    for (double& element : solver.system.column(j)) element *= block.nominal[j];
  }
}

void rte_linear_solver_rescale_variables(const rte_block_solver_t& block, Solver& solver) {
  if (!solver.scaled_by_nominals) return;
  rte_linear_algebra_dxemy(block.nominal.data(), solver.rhs.data(), block.n);
}

bool update_jacobian(rte_block_solver_t& block, Solver& solver) {
  if (!fetch_jacobian(block, solver)) return false;
  rte_linear_solver_employ_variable_scaling(block, solver);
  const int illegal = first_non_finite(solver.system.values());
  if (illegal < 0) return true;
  rte_log_node(block.log, logError, "NaNOutput",
               "Not a number in the Jacobian <row: %I> <col: %I> from <block: %s>",
               illegal % block.n, illegal / block.n, block.label);
  return false;
}

void equilibrate(int n, Solver& solver) {
  double row_ratio = 0.0, column_ratio = 0.0, largest = 0.0;
  int info = 0;
  dgeequ_(&n, &n, solver.factorization.data(), &n, solver.rScale.data(), solver.cScale.data(),
          &row_ratio, &column_ratio, &largest, &info);
  if (info != 0) return;  // A row or a column is zero.
  dlaqge_(&n, &n, solver.factorization.data(), &n, solver.rScale.data(), solver.cScale.data(),
          &row_ratio, &column_ratio, &largest, &solver.equed);
}

void factorize(rte_block_solver_t& block, Solver& solver) {
  solver.factorization = solver.system;
  solver.equed = 'N';
  if (block.n > 1 && block.options->use_jacobian_equilibration_flag != 0) {
    equilibrate(block.n, solver);
  }
  solver.singular_jacobian = rte_linear_algebra_LU_factorize(solver.factorization.data(),
                                                             solver.ipiv.data(), block.n) != 0;
  if (solver.singular_jacobian != 0) {
    rte_log_node(block.log, logWarning, "SingularJacobian",
                 "Singular Jacobian detected for <block: %s> at <t: %f>", block.label,
                 block.cur_time);
    rte_linear_find_dependent_set(block, solver);
    solver.update_active_set = 1;
  }
  solver.cached_jacobian = block.jacobian_variability == RTE_CONSTANT_VARIABILITY ||
                           block.jacobian_variability == RTE_PARAMETER_VARIABILITY;
}

int evaluate_residuals(rte_block_solver_t& block, Solver& solver, std::vector<double>& x) {
  return block.call_F(x.data(), solver.rhs.data(), RTE_BLOCK_MODE_RESIDUAL);
}

// The origin is no candidate for the solution, so the model must not hold it against the bounds.
int evaluate_at_origin(rte_block_solver_t& block, Solver& solver) {
  const int enforce_bounds = std::exchange(block.options->enforce_bounds_flag, 0);
  const int result = evaluate_residuals(block, solver, solver.zero_vector);
  block.options->enforce_bounds_flag = enforce_bounds;
  return result;
}

int evaluate_at_start(rte_block_solver_t& block, Solver& solver) {
  if (rte_block_solver_use_save_restore_state_behaviour(&block) != 0) {
    std::ranges::copy(block.last_accepted_x, block.x.begin());
  }
  return evaluate_residuals(block, solver, block.x);
}

// Here and below, a failure closes the solve's log node before it is reported.
bool evaluate_right_hand_side(rte_block_solver_t& block, Solver& solver, LogScope& scope) {
  const auto evaluate = solver.singular_jacobian != 0 ? evaluate_at_start : evaluate_at_origin;
  if (evaluate(block, solver) != 0) {
    scope.leave();
    log_failed_evaluation(block);
    return false;
  }
  const int illegal = first_non_finite(std::span(solver.rhs).first(block.n));
  if (illegal < 0) return true;
  scope.leave();
  rte_log_node(block.log, logError, "NaNOutput", "Not a number in block <rhs: %I> from <block: %s>",
               illegal, block.label);
  return false;
}

// Solves A x = r(0).
bool solve_regular(rte_block_solver_t& block, Solver& solver, LogScope& scope) {
  const int n = block.n;
  double* b = solver.rhs.data();
  if (solver.equed == 'R' || solver.equed == 'B') {
    rte_linear_algebra_dxemy(solver.rScale.data(), b, n);
  }
  log_vector(block, scope, "b", solver.rhs);

  solver.update_active_set = 1;
  if (const int info =
          rte_linear_algebra_LU_solve(solver.factorization.data(), solver.ipiv.data(), b, n)) {
    scope.leave();
    rte_log_node(block.log, logError, "Error",
                 "Internal error when solving <block: %s> with <error_code: %s>", block.label,
                 std::to_string(info));
    return false;
  }
  rte_linear_solver_rescale_variables(block, solver);
  std::copy_n(b, n, block.x.begin());
  if (solver.equed == 'C' || solver.equed == 'B') {
    rte_linear_algebra_dxemy(solver.cScale.data(), block.x.data(), n);
  }
  return true;
}

// Moves x by the shortest d with A d = r(x). This road works on the unequilibrated matrix, so the
// scales of the equilibration play no part.
bool solve_singular(rte_block_solver_t& block, Solver& solver, LogScope& scope) {
  log_vector(block, scope, "b", solver.rhs);
  if (const int info = compute_minimum_norm_step(block, solver)) {
    scope.leave();
    rte_log_node(block.log, logError, "Error",
                 "DGELSS failed to solve the linear system in <block: %s> with error code "
                 "<error: %s>",
                 block.label, std::to_string(info));
    return false;
  }
  rte_linear_solver_rescale_variables(block, solver);
  rte_linear_algebra_daxpy(1.0, solver.rhs.data(), block.x.data(), block.n);
  return true;
}

// Leaves the result in the block's x.
bool solve_system(rte_block_solver_t& block, Solver& solver) {
  if (solver.cached_jacobian == 0 && !update_jacobian(block, solver)) return false;

  LogScope scope(block.log, kLogLevelVerbose, "LinearSolve", "Linear solver invoked for <block:%s>",
                 block.label);
  log_vector(block, scope, "ivs", block.x);
  if (scope) {
    rte_log_real_matrix(block.log, scope.node(), logInfo, "A", solver.system.data(), block.n,
                        block.n);
  }
  if (solver.cached_jacobian == 0) factorize(block, solver);
  if (!evaluate_right_hand_side(block, solver, scope)) return false;

  const auto solve = solver.singular_jacobian != 0 ? solve_singular : solve_regular;
  if (!solve(block, solver, scope)) return false;
  log_vector(block, scope, "x", solver.rhs);
  log_vector(block, scope, "ivs", block.x);
  return true;
}

// Opens the error node of a point that does not solve the block, and logs its residuals there.
LogScope report_unsolvable(const rte_block_solver_t& block, const Solver& solver,
                           const char* text) {
  LogScope scope(block.log, rte_log_enter_fmt(block.log, logError, "UnsolvableLinearSystem", text,
                                              block.label, block.cur_time));
  rte_log_reals(block.log, scope.node(), logError, "residuals", solver.rhs.data(), block.n);
  return scope;
}

// A singular system may have no solution, and then its least-squares point leaves residuals.
bool accept_minimum_norm_solution(rte_block_solver_t& block, const Solver& solver) {
  rte_update_f_scale(&block);
  double norm = 0.0;
  rte_scaled_vector_norm(solver.rhs.data(), block.f_scale.data(), block.n, kMaxNorm, &norm);
  if (norm <= block.options->res_tol) {
    if (log_level(block.log) >= kLogLevelVerbose) {
      rte_log_node(block.log, logInfo, "Info",
                   "Successfully calculated the minimum norm solution to the linear system in "
                   "<block: %s>",
                   block.label);
    }
    return true;
  }
  const LogScope scope = report_unsolvable(block, solver,
                                           "Failed to calculate a valid minimum norm solution to "
                                           "the linear system in <block: %s> at <t: %f>");
  rte_log_reals(block.log, scope.node(), logError, "scaled_max_norm", &norm, 1);
  rte_log_reals(block.log, scope.node(), logError, "tolerance", &block.options->res_tol, 1);
  return false;
}

// A pivot that is tiny but not zero can carry the solution beyond the largest double, and the
// residuals with it.
bool accept_solution(rte_block_solver_t& block, const Solver& solver) {
  if (first_non_finite(block.x) >= 0 ||
      first_non_finite(std::span(solver.rhs).first(block.n)) >= 0) {
    const LogScope scope = report_unsolvable(
        block, solver,
        "Failed to calculate a finite solution to the linear system in <block: %s> at <t: %f>");
    rte_log_reals(block.log, scope.node(), logError, "ivs", block.x.data(), block.n);
    return false;
  }
  return solver.singular_jacobian == 0 || accept_minimum_norm_solution(block, solver);
}

}  // namespace

// For n rows and columns, dgesdd asks for at least 5 n^2 + 7 n reals and 8 n integers.
rte_linear_solver_t::rte_linear_solver_t(int n)
    : system(n, n),
      factorization(n, n),
      ipiv(n),
      rScale(n),
      cScale(n),
      rhs(2 * ipiv.size()),
      zero_vector(n),
      dependent_set(n, n),
      jacobian_extension(n, n),
      jacobian_temp(2 * factorization.values().size()),
      singular_values(n),
      singular_vectors(n, n),
      rwork(kLeastSquaresWorkPerVariable * ipiv.size()),
      dgesdd_work(10 * factorization.values().size() + 4 * ipiv.size()),
      dgesdd_iwork(8 * ipiv.size()) {}

int rte_linear_solver_new(rte_linear_solver_t** solver_ptr, rte_block_solver_t* block) try {
  *solver_ptr = new rte_linear_solver_t(block->n);
  return 0;
} catch (const std::bad_alloc&) {
  return -1;
}

void rte_linear_solver_delete(rte_block_solver_t* block) { block->solver.reset(); }

int rte_linear_solver_solve(rte_block_solver_t* block) {
  Solver& solver = block->record<Solver>();
  if (block->n > 0 && !solve_system(*block, solver)) return -1;
  // This evaluation is what brings the solution and the torn variables into the model.
  if (evaluate_residuals(*block, solver, block->x) != 0) {
    log_failed_evaluation(*block);
    return -1;
  }
  return accept_solution(*block, solver) ? 0 : -1;
}

int rte_linear_completed_integrator_step(rte_block_solver_t* block) {
  if (rte_block_solver_use_save_restore_state_behaviour(block) == 0) return 0;
  if (const int code = read_last_accepted_x(*block)) return code;
  const LogScope scope(block->log, kLogLevelDebug, "LinearSaveState",
                       "Saving the Linear state in <block:%s>", block->label);
  log_vector(*block, scope, "ivs", block->last_accepted_x);
  return 0;
}

}  // namespace tarnwick

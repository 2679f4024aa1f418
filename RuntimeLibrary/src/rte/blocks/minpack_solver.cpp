// Powell's hybrid method: the callbacks of hybrj, and the meaning of its exit codes.
#include "rte/blocks/minpack_solver.h"

#include <cminpack.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <span>

#include "rte/blocks/root_check.h"
#include "rte/support/linear_algebra.h"

namespace tarnwick {
namespace {

// What hybrj asks of its callback.
enum Request : int { kReportIteration, kResidual, kJacobian };

// Who fills `yscale`: hybrj, from the column norms of the Jacobian, or we.
enum Scaling : int { kScaleByJacobian = 1, kScaleByNominals = 2 };

// Negative codes are the callback's.
enum ExitCode : int {
  kImproperInput,
  kConverged,
  kTooManyEvaluations,
  kToleranceTooSmall,
  kJacobiansDoNotHelp,
  kIterationsDoNotHelp,
};

constexpr int kMaxEvaluations = 200;
constexpr int kReportEveryIteration = 1;
// The first trust region has this many times the step limit factor times the scaled length of x.
constexpr double kTrustRegionFactor = 10;
// The relative error assumed in a residual by hybrj's differences. Its square root is the
// relative increment.
constexpr double kResidualPrecision = 1e-8;

void log_failure(const rte_block_solver_t* block, int code) {
  rte_log_node(block->log, logWarning, "ErrOutput",
               "<errorCode: %d> returned from function evaluation in <block: %s>", code,
               block->label);
}

void log_iteration(const rte_block_solver_t* block, const double* y, const double* f) {
  const LogScope scope(block->log, kLogLevelInfo, "MinpackInfo", "<iteration_index:%I>",
                       block->nb_iters);
  if (!scope) return;
  const int n = block->n;
  rte_log_reals(block->log, scope.node(), logInfo, "ivs", y, n);
  rte_log_reals(block->log, scope.node(), logInfo, "residual", f, n);
  rte_log_fmt(block->log, scope.node(), logInfo, "<residual_norm:%E>",
              n > 0 ? std::abs(f[rte_linear_algebra_idamax(f, n)]) : 0.0);
}

void log_jacobian(const rte_block_solver_t* block, const double* jacobian) {
  const LogScope scope(block->log, kLogLevelInfo, "JacobianUpdated", "<block:%s>", block->label);
  if (log_level(block->log) < kLogLevelDebug) return;
  rte_log_real_matrix(block->log, scope.node(), logInfo, "jacobian", jacobian, block->n, block->n);
}

void log_variables(const rte_block_solver_t* block, rte_log_node_t node) {
  rte_log_t* log = block->log;
  const int n = block->n;
  rte_log_vrefs(log, node, logInfo, "variables", 'r', block->value_references.data(), n);
  rte_log_reals(log, node, logInfo, "max", block->max.data(), n);
  rte_log_reals(log, node, logInfo, "min", block->min.data(), n);
  rte_log_reals(log, node, logInfo, "nominal", block->nominal.data(), n);
  rte_log_reals(log, node, logInfo, "initial_guess", block->initial.data(), n);
}

void log_exit(const rte_block_solver_t* block, int code, double xtol) {
  const auto error = [&](const char* format, const auto&... more) {
    rte_log_node(block->log, logError, "Error", format, code, block->label, more...);
  };
  switch (code) {
    case kImproperInput:
      return error("<returnCode: %d> returned from <block: %s> improper input parameters.");
    case kConverged:
      return rte_log_node(block->log, logInfo, "Info",
                          "<returnCode: %d> returned from <block: %s> relative error between two "
                          "consecutive iterates is at most <xtol: %f>.",
                          code, block->label, xtol);
    case kTooManyEvaluations:
      return error(
          "<returnCode: %d> returned from <block: %s> reached the maximum number of function calls "
          "allowed.");
    case kToleranceTooSmall:
      return error(
          "<returnCode: %d> returned from <block: %s> <xtol: %f> is too small. no further "
          "improvement in the approximate solution x is possible.",
          xtol);
    case kJacobiansDoNotHelp:
      return error(
          "<returnCode: %d> returned from <block: %s> iteration is not making good progress, as "
          "measured by the improvement from the last five jacobian evaluations.");
    case kIterationsDoNotHelp:
      return error(
          "<returnCode: %d> returned from <block: %s> iteration is not making good progress, as "
          "measured by the improvement from the last ten iterations.");
    default:
      return;
  }
}

bool check_input(const rte_block_solver_t* block, const double* y) {
  for (int i = 0; i < block->n; ++i) {
    if (std::isfinite(y[i])) continue;
    rte_log_node(block->log, logWarning, "NaNInput",
                 "Not a number in <input: #r%d#> to <block: %s>", block->value_references[i],
                 block->label);
    return false;
  }
  return true;
}

// The callback of fdjac1. The block's function only reads y in this mode.
int fcn(void* problem_data, int /*n*/, const double* y, double* fvec, int /*iflag*/) {
  const auto* block = static_cast<const rte_block_solver_t*>(problem_data);
  return block->call_F(const_cast<double*>(y), fvec, RTE_BLOCK_MODE_RESIDUAL);
}

// Returns the block's code, or 1 when a residual is not finite.
int evaluate_residual(rte_block_solver_t* block, const double* y, double* f) {
  int code = fcn(block, block->n, y, f, kResidual);
  if (code != 0) {
    log_failure(block, code);
    return code;
  }
  for (int i = 0; i < block->n; ++i) {
    if (std::isfinite(f[i])) continue;
    rte_log_node(block->log, logWarning, "NANOutput",
                 "Not a number in <output: %I> from <block: %s>", i, block->label);
    code = 1;
  }
  return code;
}

int jacobian_by_derivatives(rte_block_solver_t* block, double* y, double* jacobian, int rows) {
  int code = 0;
  for (int j = 0; j < block->n; ++j, jacobian += rows) {
    block->dx[j] = 1.0;
    code |= block->dF(block->problem_data, y, block->dx.data(), block->res.data(),
                      block->dres.data(), RTE_BLOCK_MODE_RESIDUAL);
    block->dx[j] = 0.0;
    std::ranges::copy(block->dres, jacobian);
  }
  return code;
}

int jacobian_by_differences(rte_block_solver_t* block, double* y, double* f, double* jacobian,
                            int rows, double precision) {
  auto& solver = block->record<rte_minpack_solver_t>();
  const int n = block->n;
  const int full_band = n - 1;
  if (fcn(block, n, y, f, kResidual) < 0) return -1;
  const int code = fdjac1(fcn, block, n, y, f, jacobian, rows, full_band, full_band, precision,
                          solver.rworkj1.data(), solver.rworkj2.data());
  return code < 0 ? -1 : 0;
}

// Works on a copy of y, which the finite differences perturb.
int evaluate_jacobian(rte_block_solver_t* block, const double* y, double* f, double* jacobian,
                      int rows, double precision = kResidualPrecision) {
  double* point = block->record<rte_minpack_solver_t>().ytemp.data();
  std::copy_n(y, block->n, point);
  const int code = block->dF != nullptr
                       ? jacobian_by_derivatives(block, point, jacobian, rows)
                       : jacobian_by_differences(block, point, f, jacobian, rows, precision);
  log_jacobian(block, jacobian);
  if (code != 0) log_failure(block, code);
  return code;
}

// The callback of hybrj, which stops at a negative result and overlooks a positive one.
int minpack_f(void* problem_data, int /*n*/, const double* y, double* fvec, double* fjac,
              int ldfjac, int iflag) {
  auto* block = static_cast<rte_block_solver_t*>(problem_data);
  ++block->nb_fevals;
  if (!check_input(block, y)) return -1;
  if (iflag == kResidual) return evaluate_residual(block, y, fvec);
  if (iflag == kJacobian) return evaluate_jacobian(block, y, fvec, fjac, ldfjac);
  ++block->nb_iters;
  log_iteration(block, y, fvec);
  return 0;
}

Scaling choose_scaling(const rte_block_solver_t* block, std::span<double> yscale) {
  if (block->options->iteration_variable_scaling_mode == rte_iter_var_scaling_heuristics) {
    return kScaleByJacobian;
  }
  for (int i = 0; i < block->n; ++i) yscale[i] = 1 / block->nominal[i];
  return kScaleByNominals;
}

double step_tolerance(const rte_block_solver_t* block) {
  const rte_block_solver_options_t& options = *block->options;
  if (block->n == 1 && options.use_Brent_in_1d_flag != 0) return options.min_tol;
  return std::max(options.res_tol, options.min_tol);
}

// Residual i is then judged as f_scale_i f_i, as the Newton-type kinds judge theirs. The factors
// come from a Jacobian at x, since hybrj's own is a secant approximation, and from differences with
// the Newton-type kinds' increment: hybrj's coarser one overstates a derivative that varies fast.
int jacobian_at_solution(rte_block_solver_t* block) {
  const double increment = block->options->jacobian_finite_difference_delta;
  return evaluate_jacobian(block, block->x.data(), block->dres.data(), block->J.data(), block->n,
                           increment * increment);
}

// Where the Jacobian cannot be evaluated, the last factors stand.
void scale_residuals(rte_block_solver_t* block) {
  if (block->options->residual_equation_scaling_mode == rte_residual_scaling_none) return;
  if (jacobian_at_solution(block) == 0) rte_update_f_scale(block);
}

double scaled_residual_norm(const rte_block_solver_t* block) {
  double norm = 0.0;
  rte_scaled_vector_norm(block->res.data(), block->f_scale.data(), block->n, kMaxNorm, &norm);
  return norm;
}

void log_residual_above_tolerance(const rte_block_solver_t* block, double norm) {
  rte_log_node(block->log, logError, "ResidualAboveTolerance",
               "<returnCode: %d> returned from <block: %s> but the scaled residual "
               "<residual_norm: %E> is above <tolerance: %g>, so the iteration has stalled short "
               "of a root.",
               kConverged, block->label, norm, block->options->residual_tolerance());
}

// A step below the tolerance ends the iteration at a root, but also where f is flat and far from
// zero, as at a minimum of |f| that is no root.
bool has_small_residual(const rte_block_solver_t* block) {
  const double norm = scaled_residual_norm(block);
  if (norm <= block->options->residual_tolerance()) return true;
  log_residual_above_tolerance(block, norm);
  return false;
}

// The check brings the model back to x only after evaluations that it counts, which the
// differences are not.
int jacobian_for_root_check(rte_block_solver_t* block) {
  const int code = jacobian_at_solution(block);
  if (code != 0) return code;
  return evaluate_residual(block, block->x.data(), block->dres.data());
}

// The scales come from the slope, which a difference across a step or a kink makes huge.
bool is_root(rte_block_solver_t* block) {
  return has_small_residual(block) &&
         rte_confirm_root(block, block->res, block->options->residual_tolerance(),
                          jacobian_for_root_check) == 0;
}

int run_hybrj(rte_block_solver_t* block, rte_minpack_solver_t& solver) {
  const Scaling scaling = choose_scaling(block, solver.yscale);
  int residual_count = 0;
  int jacobian_count = 0;
  return hybrj(minpack_f, block, block->n, block->x.data(), block->res.data(), block->jac.data(),
               block->n, solver.ytol, kMaxEvaluations, solver.yscale.data(), scaling,
               kTrustRegionFactor * block->options->step_limit_factor, kReportEveryIteration,
               &residual_count, &jacobian_count, solver.qr.data(), solver.lr, solver.qTf.data(),
               solver.rwork1.data(), solver.rwork2.data(), solver.rwork3.data(),
               solver.rwork4.data());
}

}  // namespace

rte_minpack_solver_t::rte_minpack_solver_t(int n) : lr(n * (n + 1) / 2 + 1), qr(lr) {
  for (auto* vector :
       {&yscale, &qTf, &rwork1, &rwork2, &rwork3, &rwork4, &ytemp, &rworkj1, &rworkj2}) {
    vector->resize(n);
  }
}

int rte_minpack_solver_new(rte_minpack_solver_t** solver_ptr, rte_block_solver_t* block) try {
  *solver_ptr = new rte_minpack_solver_t(block->n);
  return 0;
} catch (const std::bad_alloc&) {
  return -1;
}

void rte_minpack_solver_delete(rte_block_solver_t* block) { block->solver.reset(); }

int rte_minpack_solver_solve(rte_block_solver_t* block) {
  auto& solver = block->record<rte_minpack_solver_t>();
  // A restored state can make a block skip its first solve.
  if (block->init != 0 || solver.ytol == 0) solver.ytol = step_tolerance(block);
  block->nb_iters = 0;

  const LogScope scope(block->log, kLogLevelVerbose, "PowellHybridMethod",
                       "MINPACK invoked for <block:%s>", block->label);
  if (scope) log_variables(block, scope.node());

  const int code = run_hybrj(block, solver);
  log_exit(block, code, solver.ytol);
  if (code == kConverged) scale_residuals(block);
  // The model stands at the last trial point, which hybrj may have rejected, or at a point of the
  // differences. Nor does hybrj know whether the residual that it takes for converged was ever
  // computed.
  const bool evaluated =
      code >= kConverged && evaluate_residual(block, block->x.data(), block->res.data()) == 0;
  const bool solved = code == kConverged && evaluated && is_root(block);

  if (scope) {
    rte_log_fmt(block->log, scope.node(), logInfo,
                "Minpack solver finished with <minpack_exit_flag: %d>", code);
  }
  return solved ? 0 : -1;
}

}  // namespace tarnwick

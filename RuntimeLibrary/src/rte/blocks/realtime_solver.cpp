// The real-time solver: a chord or Broyden iteration of at most ten steps.
#include "rte/blocks/realtime_solver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <new>
#include <span>

#include "rte/support/c_locale.h"
#include "rte/support/linear_algebra.h"

namespace tarnwick {
namespace {

// Reaching this number is not an error: the solve then returns 0 with the last iterate and counts
// a non-convergence.
constexpr int kMaxIterations = 10;
// Over a step whose square is smaller, the change of the residual is mostly rounding.
constexpr double kSmallestBroydenStepSquared = 1e-14;

// LAPACK's letter for the largest row sum of magnitudes. The norm and the condition estimate must
// use the same letter, since the estimate is computed from that norm.
constexpr char kInfinityNorm = 'I';
constexpr char kSource[] = "rte_realtime_solver";

// Processor time in seconds.
struct SolveTimes {
  std::clock_t start = 0;
  double jacobian = 0.0;
  double factorization = 0.0;
};

rte_realtime_solver_t& solver_of(const rte_block_solver_t* block) {
  return block->record<rte_realtime_solver_t>();
}

// Without Broyden updates the iteration is a chord iteration: one Jacobian is computed at the
// start of each solve and its factors serve all steps.
bool uses_broyden(const rte_block_solver_t* block) {
  return block->options->jacobian_update_mode == rte_broyden_jacobian_update_mode;
}

// Decides about work as well as output. The norm and condition of the Jacobian and the index of
// the largest weighted step are computed only when this holds.
bool logs_progress(const rte_block_solver_t* block) {
  return log_level(block->log) >= kLogLevelInfo;
}

bool all_finite(std::span<const double> values) {
  return std::ranges::all_of(values, [](double value) { return std::isfinite(value); });
}

void note_progress(const rte_block_solver_t* block, char letter) {
  // Letters gather here until `log_progress_row` prints and clears them. With Broyden updates and
  // a new Jacobian the first row shows "JB" and later ones "B"; in a chord iteration the first
  // shows "J" and the rest nothing.
  if (logs_progress(block)) solver_of(block).char_log += letter;
}

void log_progress_row(const rte_block_solver_t* block) {
  rte_realtime_solver_t& solver = solver_of(block);
  // `iterate` has already counted the step, so the first row has number 1 and brings the heading
  // with it.
  if (solver.nbr_iterations == 1) {
    rte_log_node(block->log, logInfo, "Progress", "<source:%s><message:%s><isheader:%d>", kSource,
                 "iter       res_norm      max_res: ind   wrms: ind      rcond ", 1);
  }
  // The residual is the one at the new x, while the weighted norm further along the row measures
  // the step that led there. An empty block has no largest entry, hence the test of `n` before `f`
  // is read.
  const double* f = block->res.data();
  const int largest = rte_linear_algebra_idamax(f, block->n);
  std::array<char, 128> row{};
  print_to(row, "%4d%-4s%11.4e % 11.4e:%4d %11.4e:%4d %11.4e", solver.nbr_iterations,
           solver.char_log.c_str(), rte_linear_algebra_norm(f, block->n),
           block->n > 0 ? f[largest] : 0.0, largest, solver.last_wrms, solver.last_wrms_id,
           solver.last_jacobian_rcond);
  rte_log_node(block->log, logInfo, "Progress", "<source:%s><block:%s><message:%s>", kSource,
               block->label, row.data());
  solver.char_log.clear();
}

void log_start(const rte_block_solver_t* block, rte_log_node_t node) {
  rte_log_reals(block->log, node, logInfo, "ivs", block->x.data(), block->n);
  if (log_level(block->log) < kLogLevelDebug) return;
  // The matrix holds the factors and not the Jacobian, because the factorization overwrites it.
  rte_log_real_matrix(block->log, node, logInfo, "LU", solver_of(block).factorization.data(),
                      block->n, block->n);
}

void log_end(const rte_block_solver_t* block, rte_log_node_t node) {
  rte_log_reals(block->log, node, logInfo, "ivs", block->x.data(), block->n);
  rte_log_reals(block->log, node, logInfo, "residual", block->res.data(), block->n);
}

// The iterations reported are those that did not converge.
void log_outcome(const rte_block_solver_t* block, bool converged, const SolveTimes& times) {
  const rte_realtime_solver_t& solver = solver_of(block);
  // Both formats below receive the same arguments, so they must name the same values in the same
  // order. Convergence at the third step is reported as 2 iterations, and ten steps without
  // convergence as 10.
  const auto report = [&](rte_log_category_t category, const char* type, const char* format) {
    rte_log_node(block->log, category, type, format, block->label, block->cur_time,
                 solver.last_wrms, solver.nbr_iterations - (converged ? 1 : 0),
                 rte_block_solver_elapsed_time(block, times.start), times.jacobian,
                 times.factorization);
  };
  if (converged) {
    report(logInfo, "RealtimeConvergence",
           "Succeeded to converge <block: %s> at <t: %f> with <WRMS: %f> after <iteration: %d> and "
           "after elapsed <time: %f> whereof <Jac: %f> and <LU: %f>.");
  } else {
    report(logWarning, "RealtimeNonConvergence",
           "Failed to converge <block: %s> at <t: %f> due to <WRMS: %f> after <iteration: %d> and "
           "after elapsed <time: %f> whereof <Jac: %f> and <LU: %f>. Continuing...");
  }
}

struct Message {
  const char* type;
  const char* format;
};

// Each format takes the error code, the label and the time, in this order, because
// `rte_realtime_solver_error_handling` passes them to whichever is chosen. A new case must keep to
// that.
Message failure_message(int error_code) {
  switch (error_code) {
    case RTE_REALTIME_SOLVER_BLOCK_EVALUATION_FAIL:
      return {"BlockEvaluationFailed",
              "Failed to evaulation block function, <errorCode: %d> returned in <block: %s> at "
              "<t: %f>."};
    case RTE_REALTIME_SOLVER_JACOBIAN_APPROXIMATION_FAIL:
      return {"BlockJacobianFailed",
              "Failed to approximate the block Jacobian, <errorCode: %d> returned in <block: %s> "
              "at <t: %f>."};
    case RTE_REALTIME_SOLVER_LU_FACTORIZATION_FAIL:
      return {"BlockJacobianFactorizationFailed",
              "Failed to perform the LU factorization of the block Jacobian, <errorCode: %d> "
              "returned in <block: %s> at <t: %f>."};
    case RTE_REALTIME_SOLVER_LU_SOLVE_FAIL:
      return {"BlockJacobianSolveFailed",
              "Failed to solve the linear system using the LU factorization of the block Jacobian, "
              "<errorCode: %d> returned in <block: %s> at <t: %f>."};
    default:
      return {"UnknownFailure",
              "Unknown <errorCode: %d> returned from the realtime solver in <block: %s> at "
              "<t: %f>."};
  }
}

// Reports the failure and returns false. Factors that led to it are not worth keeping.
bool fail(const rte_block_solver_t* block, rte_realtime_solver_error_codes_t error_code) {
  rte_realtime_solver_error_handling(block, block->x.data(), error_code);
  // Makes `needs_jacobian` ask for a new Jacobian in the next solve, even between events with
  // Broyden updates.
  solver_of(block).has_factors = false;
  return false;
}

// A residual that is not finite is a failure too: it must never be accepted as merely inaccurate.
bool evaluate(rte_block_solver_t* block, std::span<double> f) {
  // The values are examined only if the call succeeded, so `f` is not read after a failed
  // evaluation.
  return block->call_F(block->x.data(), f.data(), RTE_BLOCK_MODE_RESIDUAL) == 0 && all_finite(f);
}

bool read_start(rte_block_solver_t* block) {
  // The initializing call has to come first, and if it fails no residual is evaluated. On success
  // `res` holds the residual at x, which the Jacobian's differences and the first step both start
  // from.
  if (block->call_F(block->x.data(), block->res.data(), RTE_BLOCK_MODE_INITIALIZE) == 0 &&
      evaluate(block, block->res)) {
    return true;
  }
  return fail(block, RTE_REALTIME_SOLVER_BLOCK_EVALUATION_FAIL);
}

bool factorize(const rte_block_solver_t* block) {
  rte_realtime_solver_t& solver = solver_of(block);
  // Factorizes in place, so the Jacobian is gone from `factorization` afterwards. Whoever needs it
  // again must copy it first.
  solver.has_factors = rte_linear_algebra_LU_factorize(solver.factorization.data(),
                                                       solver.pivots.data(), block->n) == 0;
  return solver.has_factors || fail(block, RTE_REALTIME_SOLVER_LU_FACTORIZATION_FAIL);
}

// Between events, Broyden updates carry the Jacobian from one solve to the next.
bool needs_jacobian(const rte_block_solver_t* block) {
  return !uses_broyden(block) || block->init != 0 || block->at_event != 0 ||
         !solver_of(block).has_factors;
}

bool renew_jacobian(rte_block_solver_t* block, SolveTimes& times) {
  rte_realtime_solver_t& solver = solver_of(block);
  double* matrix = solver.factorization.data();
  {
    const BlockTimer timer(block, times.jacobian);
    if (rte_realtime_solver_jacobian(block, block->res.data(), matrix) != 0) {
      return fail(block, RTE_REALTIME_SOLVER_JACOBIAN_APPROXIMATION_FAIL);
    }
  }
  if (logs_progress(block)) {
    // Must precede the factorization, since the condition estimate needs the norm of the matrix
    // itself and `matrix` is about to hold its factors.
    solver.last_jacobian_norm = rte_linear_algebra_dlange(matrix, block->n, kInfinityNorm);
  }
  // Broyden updates act on the plain Jacobian, so a copy is kept before the factors replace it.
  if (uses_broyden(block)) solver.jacobian = solver.factorization;
  {
    const BlockTimer timer(block, times.factorization);
    if (!factorize(block)) return false;
  }
  if (logs_progress(block)) {
    solver.last_jacobian_rcond =
        rte_linear_algebra_dgecon(matrix, solver.last_jacobian_norm, block->n, kInfinityNorm);
  }
  return true;
}

// Turns the residual in `res` into the step, moves x and measures the move.
bool take_step(rte_block_solver_t* block) {
  rte_realtime_solver_t& solver = solver_of(block);
  const int n = block->n;
  // The step takes the place of the residual in `res`. That is why `iterate` saves the old
  // residual before this call and evaluates a new one after it.
  double* step = block->res.data();
  const int info =
      rte_linear_algebra_LU_solve(solver.factorization.data(), solver.pivots.data(), step, n);
  // Checked before x moves, so a step that is not finite never reaches the iterate, and the
  // failure is logged with the last usable point.
  if (info != 0 || !all_finite(block->res)) return fail(block, RTE_REALTIME_SOLVER_LU_SOLVE_FAIL);
  rte_linear_algebra_daxpy(-1.0, step, block->x.data(), n);

  // The weights belong to the new x. The weighted root mean square of the step is below 1 when the
  // step is small against the tolerance times the size of the variables.
  rte_realtime_compute_weights(block->x.data(), block->nominal.data(), solver.weights.data(),
                               block->options->res_tol, n);
  solver.last_wrms = rte_linear_algebra_wrms(solver.weights.data(), step, n);
  // Keeps the step as solved for, which is the opposite of the move of x. The sign in the Broyden
  // formula counts on this. The copy must be made before the logging below multiplies `step` by
  // the weights.
  if (uses_broyden(block)) solver.dx = block->res;
  if (logs_progress(block)) {
    rte_linear_algebra_dxemy(solver.weights.data(), step, n);
    solver.last_wrms_id = rte_linear_algebra_idamax(step, n);
  }
  return true;
}

// `res` holds the residual at x before and after.
bool iterate(rte_block_solver_t* block) {
  rte_realtime_solver_t& solver = solver_of(block);
  ++solver.nbr_iterations;
  // Only the old residual so far; it becomes the difference once the new residual is known.
  if (uses_broyden(block)) solver.df = block->res;
  if (!take_step(block)) return false;
  if (!evaluate(block, block->res)) return fail(block, RTE_REALTIME_SOLVER_BLOCK_EVALUATION_FAIL);
  if (!uses_broyden(block)) return true;

  double* df = solver.df.data();
  // df = new residual - old residual.
  rte_linear_algebra_daxpby(1.0, block->res.data(), -1.0, df, df, block->n);
  return rte_realtime_solver_perform_broyden_update(block, df, solver.dx.data()) == 0;
}

}  // namespace

// Running out of memory becomes the return value -1 instead of an exception, and `*solver_ptr` is
// then left as it was.
int rte_realtime_solver_new(rte_realtime_solver_t** solver_ptr, rte_block_solver_t* block) try {
  *solver_ptr = new rte_realtime_solver_t(block->n);
  return 0;
} catch (const std::bad_alloc&) {
  return -1;
}

void rte_realtime_solver_delete(rte_block_solver_t* block) { block->solver.reset(); }

// Returns -1 only when an evaluation, the Jacobian, a factorization or a linear solve fails. A
// solve that merely does not converge returns 0, so a caller learns of it from
// `nbr_non_convergence` or the log.
int rte_realtime_solver_solve(rte_block_solver_t* block) {
  rte_realtime_solver_t& solver = solver_of(block);
  SolveTimes times{.start = rte_block_solver_start_clock(block)};
  solver.nbr_iterations = 0;
  // A solve that failed may have left letters behind that were never printed.
  solver.char_log.clear();
  if (!read_start(block)) return -1;
  // The order of the two calls matters: the Jacobian is formed from differences to the residual
  // that `read_start` leaves in `res`.
  if (needs_jacobian(block) && !renew_jacobian(block, times)) return -1;

  LogScope scope(block->log, kLogLevelVerbose, "RealtimeSolver",
                 "Realtime solver invoked for <block:%s>", block->label);
  if (scope) log_start(block, scope.node());
  bool converged = false;
  while (!converged && solver.nbr_iterations < kMaxIterations) {
    if (!iterate(block)) return -1;
    if (logs_progress(block)) log_progress_row(block);
    // Convergence is judged by the length of the last step, not by the residual, so at least one
    // step is always taken.
    converged = solver.last_wrms < 1;
  }
  if (scope) log_end(block, scope.node());
  // Closes the node of the solve, so that the outcome is logged beside it and not inside it.
  scope.leave();

  if (!converged) ++solver.nbr_non_convergence;
  log_outcome(block, converged, times);
  return 0;
}

void rte_realtime_compute_weights(const rte_real_t* x, const rte_real_t* nominals,
                                  rte_real_t* weights, rte_real_t tolerance, rte_int_t n) {
  for (int i = 0; i < n; ++i) {
    // For a tolerance of 1e-4, x = 3 and a nominal value of 1, the weight is 1 / 4e-4 = 2500, and
    // a step of 1e-4 counts as 0.25. The nominal value keeps the weight finite at x = 0.
    weights[i] = 1 / (tolerance * std::abs(x[i]) + tolerance * std::abs(nominals[i]));
  }
}

int rte_realtime_solver_jacobian(rte_block_solver_t* block, const rte_real_t* f,
                                 rte_real_t* jacobian) {
  note_progress(block, 'J');
  const int n = block->n;
  // Each variable gives one column, and columns lie one after another, so the pointer advances by
  // n.
  for (int j = 0; j < n; ++j, jacobian += n) {
    const double x = block->x[j];
    const auto evaluate_with = [&](double increment) {
      block->x[j] = x + increment;
      const bool evaluated = evaluate(block, block->dres);
      // x is put back whether or not the evaluation succeeded, so a failure is logged with the
      // true point and the next column starts from it.
      block->x[j] = x;
      return evaluated;
    };

    // The increment follows the size of the variable, and the nominal value keeps it from
    // vanishing at x = 0. For a delta of 1e-6, x = -2 and a nominal value of 1, h is 2e-6 and the
    // next line makes it -2e-6, away from zero.
    double h = block->options->jacobian_finite_difference_delta *
               std::max(std::abs(x), std::abs(block->nominal[j]));
    if (x < 0) h = -h;
    // If the residual cannot be evaluated on one side, the other side is tried before giving up.
    if (!evaluate_with(h)) {
      h = -h;
      if (!evaluate_with(h)) return -1;
    }
    // The column is (dres - f) / h. As h carries its sign, this holds for both directions,
    // provided `f` is the residual at the unchanged x.
    rte_linear_algebra_daxpby(1 / h, block->dres.data(), -1 / h, f, jacobian, n);
  }
  return 0;
}

// J = J - (df + J dx) dx^T / (dx^T dx)
int rte_realtime_solver_broyden_update(rte_real_t* jacobian, rte_real_t* df, const rte_real_t* dx,
                                       rte_int_t n) {
  constexpr int kNotTransposed = 0;
  // Turns `df` into df + J dx, the error of the old Jacobian over the step, so the caller loses
  // the difference. For f = x^2 at x = 3 with J = 6, dx is 1.5, the new residual 2.25 and df
  // -6.75. The sum is 2.25, and J becomes 6 - 2.25 * 1.5 / 2.25 = 4.5, the slope between the two
  // points.
  rte_linear_algebra_dgemv(1.0, jacobian, dx, 1.0, df, n, kNotTransposed);
  const double step_squared = rte_linear_algebra_ddot(dx, dx, n);
  // For a shorter step J stays as it is, which also avoids dividing by almost zero. A step of
  // length 1e-8 has the square 1e-16 and is skipped.
  if (step_squared >= kSmallestBroydenStepSquared) {
    rte_linear_algebra_dger(-1 / step_squared, df, dx, jacobian, n);
  }
  return 0;
}

int rte_realtime_solver_perform_broyden_update(rte_block_solver_t* block, rte_real_t* df,
                                               const rte_real_t* dx) {
  rte_realtime_solver_t& solver = solver_of(block);
  rte_realtime_solver_broyden_update(solver.jacobian.data(), df, dx, block->n);
  // The updated Jacobian stays in `jacobian` for the next update, and a copy of it is factorized
  // anew.
  solver.factorization = solver.jacobian;
  note_progress(block, 'B');
  return factorize(block) ? 0 : -1;
}

void rte_realtime_solver_error_handling(const rte_block_solver_t* block, const rte_real_t* x,
                                        int error_code) {
  const auto [type, format] = failure_message(error_code);
  // The scope is closed on return, so the values of the variables stand inside the node of the
  // failure.
  const LogScope scope(block->log, rte_log_enter_fmt(block->log, logWarning, type, format,
                                                     error_code, block->label, block->cur_time));
  rte_log_reals(block->log, scope.node(), logWarning, "ivs", x, block->n);
}

}  // namespace tarnwick

// The reports of why a run of KINSOL has failed.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

#include "rte/blocks/newton/factorization.h"
#include "rte/blocks/newton/newton_log.h"
#include "rte/support/c_locale.h"

namespace tarnwick::newton {
namespace {

// Turns a failed KINSOL run into nodes in the block's log. The error callback writes a short node
// at once, but leaves the two line search failures to a fuller report that is written once the run
// counts as stalled. That report opens one node and passes it through helpers that add the norms,
// the Jacobian's condition, the bounds that held the step back and the largest residuals. The
// helpers read the state KINSOL and the solver still hold from the run, so they must run before
// another solve. Some of them also borrow the solver's scratch arrays.
constexpr int kMaxListed = 10;  // Of the residuals, and of the variables.

using Line = std::array<char, 160>;

// A node whose lines are all of one category.
class Report {
 public:
  template <class... Values>
  Report(const rte_block_solver_t* block, rte_log_category_t category, const char* type,
         const char* format, const Values&... values)
      : log_(block->log),
        category_(category),
        scope_(log_, rte_log_enter_fmt(log_, category, type, format, values...)) {}

  // Adds a line inside this report's node, in the category the node was opened with.
  template <class... Values>
  void line(const char* format, const Values&... values) const {
    rte_log_fmt(log_, scope_.node(), category_, format, values...);
  }

  void variable(const char* name, int value_reference) const {
    rte_log_vrefs(log_, scope_.node(), category_, name, 'r', &value_reference, 1);
  }

  const LogScope& scope() const { return scope_; }

 private:
  // Members are initialized in the order of declaration, and the initializer of scope_ reads log_,
  // so log_ has to stay ahead of it.
  rte_log_t* log_;
  rte_log_category_t category_;
  LogScope scope_;
};

Report convergence_report(const rte_block_solver_t* block, rte_log_category_t category) {
  return {block,
          category,
          "NonlinearBlockConvergenceError",
          "Failed to find a solution for nonlinear <block: %s> at <time: %f>.",
          block->label,
          block->cur_time};
}

void report_norms(const rte_block_solver_t* block, const Report& report) {
  // The norm and step length are KINSOL's own last values, not computed anew, so they describe the
  // iterate at which the run stopped.
  const rte_kinsol_solver_t& solver = solver_of(block);
  report.line("<functionL2Norm: %g, scaledStepLength: %g, tolerance: %g>",
              solver.kinsol.residual_norm(), solver.kinsol.step_length(), solver.kin_stol);
}

void rte_kinsol_zero_column_jacobian_logging(const rte_block_solver_t* block) {
  for (int j = 0; j < block->n; ++j) {
    // A column lies contiguously in J and can be tested in place, unlike a row.
    if (!rte_kinsol_is_zero_column(block->J.column(j).data(), block->n)) continue;
    const Report report(block, logError, "ZeroColumnJacobian",
                        "<column: %d> is zero, meaning the partial derivative of all residuals is "
                        "zero with respect to",
                        j + 1);
    report.variable("iv:", block->value_references[j]);
  }
}

void rte_kinsol_zero_row_jacobian_logging(const rte_block_solver_t* block) {
  // Scratch space of the solver; whatever it held before the call is lost.
  const Vector row = solver_of(block).work_vector;
  for (int i = 0; i < block->n; ++i) {
    // The zero test wants consecutive numbers, so the row is gathered from across the columns
    // first.
    for (int j = 0; j < block->n; ++j) row[j] = block->J(i, j);
    if (!rte_kinsol_is_zero_column(row.data(), block->n)) continue;
    // The row is counted from 1 and the residual from 0, so i = 2 is logged as row 3 and residual
    // 2.
    rte_log_node(block->log, logError, "ZeroRowJacobian",
                 "<row: %d> is zero, meaning the partial derivative of <residual: %d> with respect "
                 "to all iteration variables is zero",
                 i + 1, i);
  }
}

// Estimating the condition overwrites the block's J_scale, which is why the block is not const
// here. The searches for zero columns and rows read every entry of J and run only if the solver
// has marked J as singular.
void report_jacobian(rte_block_solver_t* block, const Report& report) {
  rte_log_fmt(block->log, report.scope().node(), logError, "<conditionNumber: %g>",
              rte_calculate_jacobian_condition_number(block));
  if (!solver_of(block).J_is_singular_flag) return;
  rte_kinsol_zero_column_jacobian_logging(block);
  rte_kinsol_zero_row_jacobian_logging(block);
}

void report_active_bounds(const rte_block_solver_t* block, const Report& report, BoundKind kind,
                          const char* variables_name, const char* limits_name) {
  const std::vector<Bound>& bounds = solver_of(block).bounds;
  const auto is_listed = [&](const Bound& bound) {
    return bound.bound_kind == kind && bound.bound_limiting == BoundEffect::kActive;
  };
  // Without this test a report with no bound of this kind would still get two empty lists.
  if (std::ranges::none_of(bounds, is_listed)) return;
  log_entries(block, report.scope(), variables_name, logError, bounds.size(), [&](std::size_t k) {
    if (!is_listed(bounds[k])) return;
    rte_log_vref_(block->log, 'r', block->value_references[bounds[k].bound_vindex]);
  });
  // Walks the same bounds with the same filter as the list before, so the k-th limit belongs to
  // the k-th variable.
  log_entries(block, report.scope(), limits_name, logError, bounds.size(), [&](std::size_t k) {
    if (is_listed(bounds[k])) rte_log_real_(block->log, bounds[k].value);
  });
}

// The residual as the solver weighs it: a raw residual of 0.02 with an f_scale of 100 counts as 2.
double scaled_residual(const rte_block_solver_t* block, int i) {
  return solver_of(block).kinsol.residual()[i] * block->f_scale[i];
}

// All equations in their order or, of many, those with the largest residuals, NaN counting as
// large.
std::span<const int> equations_to_list(const rte_block_solver_t* block) {
  // The result is a view of this scratch array, not a copy, and holds only until something else
  // writes to lapack_iwork.
  const std::span<int> order = solver_of(block).lapack_iwork;
  std::iota(order.begin(), order.end(), 0);
  if (block->n <= kMaxListed) return order;
  const auto size = [&](int i) {
    const double residual = scaled_residual(block, i);
    // NaN compares false with everything, which would break the ordering the sort relies on. As
    // infinity it sorts to the front, where a reader looks first.
    return std::isnan(residual) ? std::numeric_limits<double>::infinity() : std::abs(residual);
  };
  // Only the first ten places get sorted, in descending order; the rest stay in no particular
  // order. It needs more than ten entries, which the return above ensures.
  std::ranges::partial_sort(order, order.begin() + kMaxListed, std::greater(), size);
  return order.first(kMaxListed);
}

void report_residuals(const rte_block_solver_t* block, const Report& report) {
  // The longest text is the notice below: at most 137 characters with a ten-digit count, within
  // the 160 of Line.
  Line line = {};
  if (block->n > kMaxListed) {
    print_to(line,
             "Suppressing output due to large amount of residual equations, displaying %d out of "
             "%d (residuals with the largest absolute value)",
             kMaxListed, block->n);
    // The finished text is passed as a format here, so it must never contain a percent sign.
    report.line(line.data());
  }
  const std::span<const int> listed = equations_to_list(block);
  report.line("Residuals:");
  for (const int i : listed) {
    print_to(line, "%d: %e", i, scaled_residual(block, i));
    report.line(line.data());
  }
  report.line("Iteration variables:");
  // Uses the selection made for the residuals, so with more than ten equations these are the
  // variables with the same indices, not those with the largest values.
  for (const int i : listed) {
    print_to(line, "%d: value=%e", i, block->x[i]);
    report.line(line.data());
    report.variable("name", block->value_references[i]);
  }
}

void rte_kinsol_linesearch_error_message(rte_block_solver_t* block, const char* msg) {
  const rte_kinsol_solver_t& solver = solver_of(block);
  const Report report = convergence_report(block, logError);
  report.line(
      "Could not compute next set of values for the iteration variables that would get us closer "
      "to a solution.");
  // Bounds are named as a possible reason only if some were active, the maxima before the minima.
  if (solver.limits.has_active_bounds()) {
    report.line(
        "Possible reason: Boundary conditions (max or min values) for the following variables "
        "limited the Newton step:");
    report_active_bounds(block, report, kMaximum, "variables_at_max", "variables_max_limits");
    report_active_bounds(block, report, kMinimum, "variables_at_min", "variables_min_limits");
  }
  report.line("The <function: %s> outputs:", "KINSol");
  report.line("<msg: %s>", msg);
  report_norms(block, report);
  report_jacobian(block, report);
  report_residuals(block, report);
  report.line("Number of iterations in nonlinear <solver: %d>", solver.kinsol.iterations());
}

void rte_kinsol_small_step_nonconv_info_message(rte_block_solver_t* block) {
  // Under the step_residual criterion a short step with a large residual ends the matter, so it is
  // logged as an error. Under the other criteria it is only information.
  const bool is_final =
      block->options->solver_exit_criterion_mode == rte_exit_criterion_step_residual;
  const Report report = convergence_report(block, is_final ? logError : logInfo);
  report.line(
      "The convergence criterion for step length (norm) is satisfied, but the residual norm is "
      "still above the tolerance limit.");
  report.line("Error occurred in <function: %s> with", "KINSol");
  report_norms(block, report);
  report_jacobian(block, report);
  report_residuals(block, report);
  report.line(block->n <= kMaxListed
                  ? "Number of iterations in nonlinear solver <nniters: %d> in <block: %s>"
                  : "Number of iterations in nonlinear solver is <nniters: %d> in <block: %s>",
              solver_of(block).kinsol.iterations(), block->label);
}

}  // namespace

// KINSOL's messages arrive here while it is still running. A negative code is an error only if
// block->init is set, and otherwise a warning.
void kin_err(int err_code, const char* /*module*/, const char* function, const char* msg,
             rte_block_solver_t* block) {
  const BlockTimer timer(block, block->logging_time);
  // These two may yet be accepted, and get a fuller report if they are not.
  if (err_code == KIN_LINESEARCH_NONCONV || err_code == KIN_LINESEARCH_BCFAIL) return;
  {
    const Report report(block, err_code < 0 && block->init ? logError : logWarning, "KinsolError",
                        "Error occured in <function: %s> at <t: %f> when solving <block: %s>",
                        function, block->cur_time, block->label);
    report.line("<msg: %s>", msg);
    report_norms(block, report);
  }
  if (block->options->check_jac_cond_flag) rte_kinsol_log_jacobian_cond_nbr(block);
}

// Only KIN_SUCCESS stays silent; positive flags such as KIN_STEP_LT_STPTOL are logged as well as
// the negative ones.
void rte_kinsol_error_handling(const rte_block_solver_t* block, int flag) {
  if (flag == KIN_SUCCESS) return;
  rte_log_node(block->log, logError, "KinsolError", "KINSOL returned with <kinsol_flag: %s>",
               rte_kinsol_flag_to_name(flag));
}

// Expects one of three flags: the short step, the line search without a new iterate, or the
// beta-condition. The last is not tested for, so any other flag would get its message too.
void log_stalled_run(rte_block_solver_t* block, int flag) {
  if (flag == KIN_STEP_LT_STPTOL) return rte_kinsol_small_step_nonconv_info_message(block);
  if (flag == KIN_LINESEARCH_NONCONV) {
    return rte_kinsol_linesearch_error_message(
        block,
        "The line search algorithm was unable to find an iterate sufficiently distinct from the "
        "current iterate.");
  }
  Line message = {};
  print_to(message,
           "The line search algorithm was unable to to satisfy the beta-condition for %ld "
           "iterations.",
           long{solver_of(block).kinsol.beta_condition_failures()});
  rte_kinsol_linesearch_error_message(block, message.data());
}

}  // namespace tarnwick::newton

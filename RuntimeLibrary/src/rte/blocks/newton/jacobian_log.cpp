// The log of the Jacobian, of its factors and of the scales taken from it.
#include <array>

#include "rte/blocks/newton/newton_log.h"
#include "rte/support/c_locale.h"

namespace tarnwick::newton {
namespace {

// Writes what the log tells about the Jacobian: its updates and checks, the column partition,
// singularity and conditioning, regularization and the residual scales. The functions change none
// of the solver's numbers; they read the state as it stands, so each has to be called while the
// matrix or scale it reports is still in place. Many open a node at one log level and add the
// bulky matrices or vectors only at a higher one. Some also put a letter in the compact progress
// log.
void log_matrix(const rte_block_solver_t* block, const LogScope& scope, const char* name,
                const DenseMatrix& matrix) {
  if (!logs_at(block, kLogLevelDebug)) return;
  rte_log_real_matrix(block->log, scope.node(), logInfo, name, matrix.data(), block->n, block->n);
}

void log_scales(const rte_block_solver_t* block, const LogScope& scope) {
  if (!logs_at(block, kLogLevelVerbose)) return;
  // The log shows the reciprocals, in the residuals' own units: an f_scale of 0.01 appears as 100.
  log_computed(block, scope, "scaling", [&](std::size_t i) { return 1.0 / block->f_scale[i]; });
}

}  // namespace

void log_jacobian_start(const rte_block_solver_t* block) {
  // Comes before the test of the level, so that the letter does not depend on debug logging.
  kin_char_log(block, kLetterJacobian);
  if (!logs_at(block, kLogLevelDebug)) return;
  std::array<char, 64> message = {};
  print_to(message, "Updating Jacobian (evaluations: %d)", static_cast<int>(block->nb_jevals));
  log_progress(block, message.data());
}

void log_jacobian(const rte_block_solver_t* block, const char* type) {
  // The scope is a temporary that lives to the end of the whole statement, so the matrix still
  // falls inside its node. Below debug level only the bare node is asked for.
  log_matrix(block, block_scope(block, kLogLevelInfo, type), "jacobian", block->J);
}

// In this message j is the row and i the column.
void log_jacobian_mismatch(const rte_block_solver_t* block, int row, int column, double expected,
                           double error) {
  // Only the label depends on this. Everything not supplied externally is called analytic,
  // compressed differences included.
  const bool external = block->options->jacobian_calculation_mode ==
                        rte_calculate_externally_jacobian_calculation_mode;
  rte_log_node(block->log, logError, "JacobianCheck",
               external ? "<j: %d, i: %d, external: %e, finiteDifference: %e, relativeError: %e>"
                        : "<j: %d, i: %d, analytic: %e, finiteDifference: %e, relativeError: %e>",
               row, column, block->J(row, column), expected, error);
}

void log_nothing_to_check(const rte_block_solver_t* block) {
  rte_log_node(block->log, logError, "JacobianCheck",
               "No block jacobian specified, unable to do jacobian check");
}

// Needs a finished partition. The node is opened at info level, while the pattern and the two
// arrays of n integers follow only at debug level.
void log_column_partition(const rte_block_solver_t* block) {
  const LogScope scope = block_scope(block, kLogLevelInfo, "DependencyMatrix");
  if (!logs_at(block, kLogLevelDebug)) return;
  const rte_kinsol_solver_t& solver = solver_of(block);
  log_matrix(block, scope, "dependency_matrix", solver.J_Dependency);
  rte_log_ints(block->log, scope.node(), logInfo, "column_partitioning_groups",
               solver.jac_compression_groups.data(), block->n);
  rte_log_ints(block->log, scope.node(), logInfo, "column_partitioning_group_index",
               solver.jac_compression_group_index.data(), block->n);
}

void log_partition_failure(const rte_block_solver_t* block) {
  rte_log_node(block->log, logWarning, "ColumnPartitioning",
               "Column partitioning error, dependency data may be corrupt.");
}

void log_compression_failure(const rte_block_solver_t* block) {
  rte_log_node(block->log, logWarning, "CompressedJacobianEvaluation",
               "Failed to evaluate Jacobian using compression. Will try full finite differences.");
}

// dgeequ numbers the rows from 1 and the columns after them.
void log_equilibration_failure(const rte_block_solver_t* block, int info) {
  // For n = 3, an info of 5 means column 2 and an info of 2 means row 2. Zero, for success, logs
  // nothing. The column case must be tested first, as its numbers are positive as well.
  if (info > block->n) {
    rte_log_node(block->log, logWarning, "ZeroColumn",
                 "<Column: %d> of the Jacobian is exactly zero in <block: %s>.", info - block->n,
                 block->label);
  } else if (info > 0) {
    rte_log_node(block->log, logWarning, "ZeroRow",
                 "<Row: %d> of the Jacobian is exactly zero in <block: %s>.", info, block->label);
  }
}

void log_recovered_column(const rte_block_solver_t* block, int column, double delta) {
  const LogScope scope(block->log, kLogLevelInfo, "ZeroColumnJacobianUpdate",
                       "The column for <iter: #r%d#> was zero but is now recalculated with "
                       "one-sided differences with <delta: %E>",
                       block->value_references[column], delta);
  // Reads the column from J, so the recalculated values must have been stored there before the
  // call.
  log_vector(block, scope, "column", block->J.column(column));
}

void log_singular_jacobian(const rte_block_solver_t* block) {
  if (logs_at(block, kLogLevelVerbose)) {
    rte_log_node(block->log, logInfo, "SingularJacobian",
                 "Singular Jacobian detected when factorizing in linear solver in <block: %s>",
                 block->label);
  }
  // The solver's setting decides which remedy is announced; nothing is chosen or changed here.
  if (solver_of(block).handling_of_singular_jacobian_flag == kRegularization) {
    const LogScope scope =
        warning_scope(block, "Regularization",
                      "Singular Jacobian detected when factorizing in linear solver. Will try to "
                      "regularize the equations in <block: %s>",
                      block->label);
    // Logged as a warning like its node, so that the iterate at which J was singular is kept with
    // the message.
    log_vector(block, scope, "ivs", block->x, logWarning);
  } else {
    rte_log_node(block->log, logWarning, "MinimumNorm",
                 "Singular Jacobian detected when factorizing in linear solver. Will try to find "
                 "the minimum norm solution in <block: %s>",
                 block->label);
  }
}

// Has to be called before JTJ is factorized, since the factorization works in place and would
// leave the factors here instead.
void log_regularized_matrix(const rte_block_solver_t* block) {
  log_matrix(block, block_scope(block, kLogLevelInfo, "RegularizedJacobian"),
             "regularized_jacobian", solver_of(block).JTJ);
}

// Reports the two numbers of the comparison without making it; the caller acts on the result.
void log_regularization_test(const rte_block_solver_t* block, double condition) {
  rte_log_node(block->log, logInfo, "Regularization",
               "Calculated condition number in <block: %s>. Regularizing if <cond: %E> is greater "
               "than <regtol: %E>",
               block->label, condition, solver_of(block).kin_reg_tol);
}

// An empty `reciprocal` stands for a singular matrix, for which there is no estimate. Otherwise a
// smaller value means a worse condition.
void log_scaled_condition(const rte_block_solver_t* block, std::optional<double> reciprocal) {
  if (!reciprocal) {
    rte_log_node(block->log, logWarning, "SingularJacobian",
                 "Singular Jacobian detected when checking condition number in <block:%s>. Solver "
                 "may fail to converge.",
                 block->label);
  } else if (solver_of(block).kin_stol * *reciprocal < kEpsilon) {
    // Rounding alone then moves a step by more than the tolerance.
    const LogScope scope = warning_scope(
        block, "IllConditionedJacobian",
        "<JacobianInverseConditionEstimate:%E> Solver may fail to converge in <block: %s>.",
        *reciprocal, block->label);
    // The warning itself does not depend on this level; only the vector of iterates, which can be
    // long, does.
    if (logs_at(block, kLogLevelInfo)) log_vector(block, scope, "ivs", block->x, logWarning);
  } else {
    rte_log_node(block->log, logInfo, "JacobianCondition", "<JacobianInverseConditionEstimate:%E>",
                 *reciprocal);
  }
}

void log_aggressive_rescaling(const rte_block_solver_t* block) {
  rte_log_node(block->log, logInfo, "AggressiveResidualScalingUpdate",
               "Updating f_scale aggressively");
  kin_char_log(block, kLetterRescaled);
}

void log_lowered_scales(const rte_block_solver_t* block) {
  // The scales are read now, so the update must be complete. Unlike the other two reports of
  // rescaling, this one puts no letter in the progress log.
  log_scales(block, block_scope(block, kLogLevelInfo, "ResidualScalingUpdated"));
}

void log_relieved_residual(const rte_block_solver_t* block, int residual) {
  const LogScope scope(block->log, kLogLevelInfo, "ResidualScalingUpdated",
                       "Updated <residual: %d> in <block:%s>", residual, block->label);
  kin_char_log(block, kLetterRescaled);
  // Although one residual is named, the scales of all of them are logged, at verbose level.
  log_scales(block, scope);
}

}  // namespace tarnwick::newton

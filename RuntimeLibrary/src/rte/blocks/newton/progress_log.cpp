// The log of a run of KINSOL: its node, KINSOL's own messages, and a table with a row per
// iteration.
#include <array>
#include <cmath>
#include <string_view>

#include "rte/blocks/newton/newton_log.h"
#include "rte/blocks/newton/rescaling.h"
#include "rte/blocks/newton/residual.h"
#include "rte/support/c_locale.h"

namespace tarnwick::newton {
namespace {

// Turns KINSOL's messages into log nodes and rows of the progress table. kin_info receives them:
// one from KINStop marks the iterate as moved, and a report that begins with "nni" then logs the
// step and after it the residual. That order matters, since a row pairs the residual stored by the
// previous report with the step that followed it. What passes between reports is kept in the
// solver's Progress record.
constexpr char kSource[] = "rte_kinsol_solver";
constexpr char kHeader[] =
    "iter       res_norm      max_res: ind   nlb  nab   lambda_max: ind      lambda";

using Line = std::array<char, 160>;

// A row shows the residual at the start of its iteration and, unless the run ended there, the step.
enum class Row { kIteration, kLastIterate, kAcceptedGuess };

void print_step_columns(std::span<char> text, const rte_kinsol_solver_t& solver) {
  const int limiting = solver.limits.last_num_limiting_bounds;
  const int active = solver.limits.last_num_active_bounds;
  // Variables are counted from 1 in the table, so the index -1, for a step that no variable
  // decided, becomes 0 and selects the row without one. An "r" after the number says that the
  // variable's range was the limit.
  const int variable = solver.limits.last_bounding_index + 1;
  const double lambda_max = solver.progress.lambda_max;
  const double lambda = solver.progress.lambda;
  if (variable == 0) {
    print_to(text, "  %4d %4d  %11.4e       %11.4e", limiting, active, lambda_max, lambda);
  } else if (solver.limits.range_most_limiting) {
    print_to(text, "  %4d %4d  %11.4e:%4dr %11.4e", limiting, active, lambda_max, variable, lambda);
  } else {
    print_to(text, "  %4d %4d  %11.4e:%4d  %11.4e", limiting, active, lambda_max, variable, lambda);
  }
}

void rte_kinsol_print_progress(const rte_block_solver_t* block, Row row, int convergence_flag) {
  if (!logs_at(block, kLogLevelInfo)) return;
  rte_kinsol_solver_t& solver = solver_of(block);
  Progress& progress = solver.progress;
  // With a count of 3, a usual report prints row 3. The last iterate gets row 4, because its
  // residual would have begun the next iteration, but row 3 after KIN_LINESEARCH_BCFAIL.
  int number = solver.kinsol.iterations();
  // An accepted guess has its header already, from the made-up report that
  // log_initial_guess_accepted sends through kin_info first.
  if (number == 0 && row != Row::kAcceptedGuess) {
    rte_log_node(block->log, logInfo, "Progress", "<source:%s><message:%s><isheader:%d>", kSource,
                 kHeader, 1);
  }
  // With this flag KINSOL leaves without reporting its last iteration, whose number is still free.
  if (row != Row::kIteration && convergence_flag != KIN_LINESEARCH_BCFAIL) ++number;
  // The report at iteration 0 writes the header alone, as no step has been taken yet. Its letters
  // are kept and appear in row 1.
  if (number < 1) return;

  Line line = {};
  print_to(line, "%4d%-4s%11.4e % 11.4e:%4d", number, progress.char_log.data(), progress.last_fnorm,
           progress.last_max_residual, progress.last_max_residual_index + 1);
  // The letters gathered since the last row belong to this one, so the next starts empty.
  progress.char_log = {};
  progress.char_log_length = 0;
  if (row == Row::kIteration) {
    // The step columns are written from the terminating zero on, so they continue the text already
    // in the line.
    print_step_columns(std::span(line).subspan(std::string_view(line.data()).size()), solver);
  }
  log_progress(block, line.data());
}

void report_step(const rte_block_solver_t* block, const LogScope& scope) {
  rte_kinsol_solver_t& solver = solver_of(block);
  Progress& progress = solver.progress;
  const int iteration = solver.kinsol.iterations();
  // Set by KINStop's message. Without it the iterate has stayed where it was, and the step, its
  // norm and lambda are all reported as zero.
  const bool moved = progress.iterationProgressFlag;
  const ConstVector p = solver.kinsol.step();
  if (iteration > 0 && logs_at(block, kLogLevelVerbose)) {
    log_computed(block, scope, "actual_step", [&](std::size_t j) { return moved ? p[j] : 0.0; });
  }
  rte_log_fmt(block->log, scope.node(), logInfo, "<iteration_index:%I>", iteration);
  rte_log_fmt(block->log, scope.node(), logInfo, "<scaled_step_norm:%E>",
              moved ? weighted_norm(p, solver.kin_y_scale) : 0.0);

  // Before the first iteration, or after a step of zero length, the limits describe no step, so
  // both lambdas are shown as 0.
  const bool had_step = iteration > 0 && solver.limits.last_xnorm > 0.0;
  progress.lambda_max = had_step ? solver.limits.max_step_ratio : 0.0;
  // If KINSOL holds 0.5 for |D_F J p| and the solver recorded 2.0 before the line search, the
  // fraction is 0.25. With an active bound and a step ratio of 0.5 it becomes 0.125.
  progress.lambda = had_step && moved ? fraction_of_step_taken(solver) : 0.0;
  // Must run before report_residual, which overwrites the residual that this row shows.
  rte_kinsol_print_progress(block, Row::kIteration, 0);
  if (iteration > 0) {
    rte_log_fmt(block->log, scope.node(), logInfo, "<lambda_max:%E>", progress.lambda_max);
    rte_log_fmt(block->log, scope.node(), logInfo, "<lambda:%E>", progress.lambda);
  }
}

void warn_of_increase(const rte_block_solver_t* block, double norm) {
  const rte_kinsol_solver_t& solver = solver_of(block);
  const LogScope scope =
      warning_scope(block, "ResidualIncreaseAfterLineSearch",
                    "The residual L2 norm has increased, from <norm_old: %E> to <norm_new: %E>",
                    solver.progress.last_fnorm, norm);
  if (!scope) return;
  const rte_log_node_t vector =
      rte_log_enter_index_vector_(block->log, scope.node(), logWarning, "increased_residuals", 'R');
  for (int i = 0; i < block->n; ++i) {
    // last_residual holds -F, so only the magnitudes can be compared.
    if (std::abs(solver.kinsol.residual()[i]) > std::abs(solver.last_residual[i])) {
      rte_log_int_(block->log, i);
    }
  }
  rte_log_leave(block->log, vector);
}

void report_residual(const rte_block_solver_t* block, const LogScope& scope) {
  rte_kinsol_solver_t& solver = solver_of(block);
  const double norm = solver.kinsol.residual_norm();
  const ScaledEntry worst = worst_residual(block);
  rte_log_fmt(block->log, scope.node(), logInfo, "<scaled_residual_norm:%E>", norm);
  if (logs_at(block, kLogLevelVerbose)) {
    log_computed(block, scope, "scaled_residuals",
                 [&](std::size_t i) { return solver.kinsol.residual()[i] * block->f_scale[i]; });
  }
  rte_log_fmt(block->log, scope.node(), logInfo, "<max_scaled_residual_value:%E>", worst.value);
  rte_log_fmt(block->log, scope.node(), logInfo, "<max_scaled_residual_index:%I>", worst.index);
  // At iteration 0 last_fnorm is not from this run, or is still its initial 0, against which any
  // positive norm would look like an increase. The test has to precede the update below.
  if (solver.kinsol.iterations() > 0 && norm > solver.progress.last_fnorm) {
    warn_of_increase(block, norm);
  }
  solver.progress.last_fnorm = norm;
  solver.progress.last_max_residual = worst.value;
  solver.progress.last_max_residual_index = worst.index;
}

void report_iteration(const rte_block_solver_t* block, const LogScope& scope) {
  rte_kinsol_solver_t& solver = solver_of(block);
  report_step(block, scope);
  log_vector(block, scope, "ivs", block->x);
  // If the iterate has not moved, the stored residual still describes it and is left for the next
  // row.
  if (solver.progress.iterationProgressFlag || solver.kinsol.iterations() == 0) {
    report_residual(block, scope);
  }
  // Each report needs a new message from KINStop before it counts as a move.
  solver.progress.iterationProgressFlag = false;
}

}  // namespace

void kin_char_log(const rte_block_solver_t* block, ProgressLetter letter) {
  Progress& progress = solver_of(block).progress;
  // The array has one element more than kMaxLetters, which stays zero and ends the string. A ninth
  // letter is dropped and turns the eighth into '?'.
  if (progress.char_log_length < Progress::kMaxLetters) {
    progress.char_log[progress.char_log_length++] = letter;
  } else {
    progress.char_log[Progress::kMaxLetters - 1] = '?';
  }
}

// KINSOL formats its messages in the host's locale. They are passed on as text, and the numbers of
// a report are read from KINSOL itself.
void kin_info(const char* /*module*/, const char* function, const char* msg,
              rte_block_solver_t* block) {
  const BlockTimer timer(block, block->logging_time);
  const LogScope scope = bare_scope(block, kLogLevelInfo, "KinsolInfo");
  if (!scope) return;
  rte_log_fmt(block->log, scope.node(), logInfo, "<calling_function:%s>", function);
  rte_log_fmt(block->log, scope.node(), logInfo, "<message:%s>", msg);

  const std::string_view caller = function;
  // KINSOL sends this message ahead of the same iteration's "nni" report. The prefix is tested
  // below because KINSolInit and KINSol send other messages too.
  if (caller == "KINStop") {
    solver_of(block).progress.iterationProgressFlag = true;
  } else if ((caller == "KINSolInit" || caller == "KINSol") &&
             std::string_view(msg).starts_with("nni")) {
    report_iteration(block, scope);
  }
}

void rte_kinsol_solver_print_solve_start(const rte_block_solver_t* block,
                                         rte_log_node_t* destnode) {
  // The node is set only at this level. rte_kinsol_solver_print_solve_end tests the same level
  // before it reads the node.
  if (!logs_at(block, kLogLevelInfo)) return;
  *destnode = rte_log_enter_fmt(block->log, logInfo, "NewtonSolve",
                                "Newton solver invoked for <block:%s>", block->label);
  if (!logs_at(block, kLogLevelVerbose)) return;
  const auto write = [&](const char* name, ConstVector values) {
    rte_log_reals(block->log, *destnode, logInfo, name, values.data(), block->n);
  };
  rte_log_vrefs(block->log, *destnode, logInfo, "variables", 'r', block->value_references.data(),
                block->n);
  write("max", block->max);
  write("min", block->min);
  write("nominal", block->nominal);
  write("initial_guess", block->x);
  write("ranges", solver_of(block).range_limits);
  write("unbounded", block->unbounded);
}

void rte_kinsol_solver_print_solve_end(const rte_block_solver_t* block, const rte_log_node_t* node,
                                       int flag) {
  if (!logs_at(block, kLogLevelInfo)) return;
  rte_log_fmt(block->log, *node, logInfo, "Newton solver finished with <kinsol_exit_flag:%s>",
              rte_kinsol_flag_to_name(flag));
  rte_log_leave(block->log, *node);
}

int kinsol_print_level(const rte_block_solver_t* block) {
  constexpr int kSilent = 0, kIterations = 2, kLineSearch = 3;
  if (logs_at(block, kLogLevelVerbose)) return kLineSearch;
  // KINStop's messages come only from level 2 on. At level 1 the progress flag would never be set,
  // and every step would be logged as zero.
  return logs_at(block, kLogLevelInfo) ? kIterations : kSilent;
}

void log_progress(const rte_block_solver_t* block, const char* message) {
  rte_log_node(block->log, logInfo, "Progress", "<source:%s><block:%s><message:%s>", kSource,
               block->label, message);
}

// KINSOL reports nothing of a start that it accepts, so its usual report is made up here.
void log_initial_guess_accepted(rte_block_solver_t* block) {
  if (!logs_at(block, kLogLevelInfo)) return;
  const Kinsol& kinsol = solver_of(block).kinsol;
  Line message = {};
  // The text must begin with "nni", and the function name below must be one that kin_info knows,
  // or no residual would be reported.
  print_to(message, "nni = %4ld   nfe = %6ld   fnorm = %26.16g", long{kinsol.iterations()},
           long{kinsol.residual_evaluations()}, kinsol.residual_norm());
  // This call writes the header and stores the residual, which the next line prints as row 1. The
  // two cannot be swapped.
  kin_info("", "KINSolInit", message.data(), block);
  rte_kinsol_print_progress(block, Row::kAcceptedGuess, KIN_INITIAL_GUESS_OK);
}

void log_last_iterate(const rte_block_solver_t* block, int flag) {
  rte_kinsol_print_progress(block, Row::kLastIterate, flag);
}

}  // namespace tarnwick::newton

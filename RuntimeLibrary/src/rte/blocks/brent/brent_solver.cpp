// One solve of the Brent solver: the start, the search for a bracket, and the root within it.
#include "rte/blocks/brent/brent_solver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "rte/blocks/brent/steps.h"
#include "rte/blocks/iteration_variables.h"
#include "rte/blocks/root_check.h"

namespace tarnwick {
namespace {

using brent::Point;

// The result of a solve when the block answers a request with NaN.
constexpr int kAnswerIsNaN = 100;

template <class... Values>
void log_step(const rte_block_solver_t* block, const char* format, const Values&... values) {
  rte_log_fmt(block->log, rte_log_get_current_node(block->log), brent::kLogLevelSteps, format,
              values...);
}

// Makes y the value of the variable, in the solver and in the model.
void write_back(rte_block_solver_t* block, double y) {
  block->x[0] = y;
  block->call_F(block->x.data(), nullptr, RTE_BLOCK_MODE_WRITE_SOLUTION);
}

int request(rte_block_solver_t* block, int mode, std::vector<double>& answer, const char* type,
            const char* format) {
  int code = block->call_F(answer.data(), block->res.data(), mode);
  if (code == 0 && std::isnan(answer[0])) code = kAnswerIsNaN;
  if (code != 0) rte_log_node(block->log, logWarning, type, format, code, block->label);
  return code;
}

int read_value(rte_block_solver_t* block) {
  return request(block, RTE_BLOCK_MODE_INITIALIZE, block->x, "ErrorReadingInitialGuess",
                 "<errorCode: %d> returned from <block: %s> when reading initial guess.");
}

int read_nominal(rte_block_solver_t* block) {
  if (block->options->iteration_variable_scaling_mode == rte_iter_var_scaling_none) return 0;
  const int code = request(block, RTE_BLOCK_MODE_NOMINAL, block->nominal, "ErrorReadingNominal",
                           "<errorCode: %d> returned to <block: %s> when reading nominal value.");
  block->nominal[0] = std::abs(block->nominal[0]);
  return code;
}

// Nothing is preset, so a bound that the block does not give stays as an earlier search left it.
int read_bounds(rte_block_solver_t* block) {
  const int code =
      request(block, RTE_BLOCK_MODE_MIN, block->min, "ErrorReadingMin",
              "<errorCode: %d> returned to <block: %s> when reading  min bound value.");
  if (code != 0) return code;
  return request(block, RTE_BLOCK_MODE_MAX, block->max, "ErrorReadingMax",
                 "<errorCode: %d> returned to <block: %s> when reading max bound value.");
}

// The frame has done this for the first solve.
int read_start(rte_block_solver_t* block) {
  if (rte_block_solver_use_save_restore_state_behaviour(block) != 0) {
    if (const int code = write_last_accepted_x(*block); code != 0) return code;
  }
  if (const int code = read_value(block); code != 0) return code;
  if (const int code = read_nominal(block); code != 0) return code;
  if (const int code = read_bounds(block); code != 0) return code;

  if (clamp_start_value(*block, 0, block->x[0])) block->x[0] = block->initial[0];
  return 0;
}

int prepare(rte_block_solver_t* block) {
  std::optional<double>& original = block->record<rte_brent_solver_t>().originalStart;
  if (block->init != 0) {
    original = block->x[0];
    rte_setup_f_residual_scaling(block);
    return 0;
  }
  // A restored state can make a block skip its first solve. It brings that solve's start along.
  if (!original) original = block->initial[0];
  return read_start(block);
}

void log_start(const rte_block_solver_t* block) {
  log_step(block, "<max: %g>", block->max[0]);
  log_step(block, "<min: %g>", block->min[0]);
  log_step(block, "<nominal: %g>", block->nominal[0]);
  log_step(block, "<initial_guess: %g>", block->x[0]);
}

// Moves `point` from the block's x to the first of the other plausible starts that has a residual.
bool evaluate_fallback(rte_block_solver_t* block, Point& point) {
  const double failed = block->x[0];
  const double original = *block->record<rte_brent_solver_t>().originalStart;
  const double min = block->min[0];
  const double max = block->max[0];
  const double nominal = block->nominal[0];
  const double signed_nominal = nominal > max ? -nominal : nominal;

  const auto is_new = [&](double y) { return y != failed && y != original; };
  const auto evaluates = [&](double y) {
    rte_log_node(block->log, logWarning, "Warning",
                 "Residual function evaluation failed at initial point for <block: %s>, will try "
                 "<initial_guess: %g>",
                 block->label, y);
    point.y = y;
    return brentf(y, &point.f, block) == 0;
  };
  return (original != failed && evaluates(original)) || (is_new(min) && evaluates(min)) ||
         (is_new(max) && evaluates(max)) ||
         (is_new(nominal) && min < signed_nominal && signed_nominal < max &&
          evaluates(signed_nominal));
}

std::optional<Point> evaluate_start(rte_block_solver_t* block) {
  Point point{block->x[0]};
  const bool found = brentf(point.y, &point.f, block) == 0 || evaluate_fallback(block, point);
  log_step(block, "<initial_f:%g>", point.f);
  if (found) return point;
  rte_log_node(block->log, logError, "Error",
               "Residual function evaluation failed at initial point for <block: %s> <Iter: #r%d#>",
               block->label, block->value_references[0]);
  return std::nullopt;
}

// Returns the length of the last Newton step, a measure of the distance that is left.
double improve_by_newton(rte_block_solver_t* block, Point& point) {
  if (block->options->use_newton_for_brent == 0 || brent::is_zero(point.f)) return brent::kNoStep;
  double step = 0.0;
  const int flag = rte_brent_newton(block, &point.y, &point.f, &step);
  log_step(block, "<flag:%d>, <newton_x:%g>, <newton_f:%g>, <newton_step:%g>", flag, point.y,
           point.f, step);
  return flag == 0 ? step : brent::kNoStep;
}

// Its slope scales the residual into the tolerance, and not just a slope that a difference across a
// step or a kink makes huge.
bool is_root(rte_block_solver_t* block, Point best) {
  if (rte_brent_test_best_guess(block, best.y, best.f) != RTE_BRENT_SUCCESS) return false;
  block->x[0] = best.y;
  return rte_confirm_root(block, std::span(&best.f, 1), block->options->residual_tolerance(),
                          nullptr) == 0;
}

// A residual may touch zero without changing sign, or have its root at the edge of its domain.
int settle_for_best(rte_block_solver_t* block, Point best) {
  if (!is_root(block, best)) {
    rte_log_node(block->log, logError, "BrentBracketFailed",
                 "Could not bracket the root in <block: %s>. Iteration variable <variable:#r%d#>, "
                 "search interval bounds: <min: %g>, <max: %g>.",
                 block->label, block->value_references[0], block->min[0], block->max[0]);
    return RTE_BRENT_ROOT_BRACKETING_FAILED;
  }
  rte_log_node(block->log, logInfo, "BrentBracketingResidualAccepted",
               "Could not bracket the root but accepting the smallest residual computed during "
               "bracketing in <block: %s>.",
               block->label);
  write_back(block, best.y);
  return RTE_BRENT_SUCCESS;
}

// Toward a pole the residual grows without bound; beside a jump it stays near the jump's side. So
// a pole shows where the residual falls off this many widths of the final enclosure further out:
// one of order p to a fraction below kPoleProbeReach^-p.
constexpr double kPoleProbeReach = 1e6;
constexpr double kPoleDecay = 0.5;

// The residual at `root` exceeds that at both ends of the bracket, so the sign changes at a
// discontinuity next to it. `outer` is the end on the same side, with a residual of the same sign.
bool is_pole(rte_block_solver_t* block, Point root, Point outer) {
  // The zero finder stops once its enclosure is at most 4 eps |y| wide.
  const double enclosure =
      std::max(4 * kEpsilon * std::abs(root.y), std::numeric_limits<double>::min());
  const double reach = std::min(kPoleProbeReach * enclosure, std::abs(outer.y - root.y));
  Point probe{root.y + std::copysign(reach, outer.y - root.y)};
  if (brentf(probe.y, &probe.f, block) != 0) return true;  // Nothing suggests a jump.
  return std::abs(probe.f) < kPoleDecay * std::abs(root.f);
}

// A sign change is a root, or a jump across zero, or a pole.
bool is_singular(rte_block_solver_t* block, Point root) {
  const auto& solver = block->record<rte_brent_solver_t>();
  const Point negative{solver.y_neg_max, solver.f_neg_max};
  const Point positive{solver.y_pos_min, solver.f_pos_min};
  const bool exceeds_both = std::abs(root.f) > std::max(std::abs(negative.f), std::abs(positive.f));
  return exceeds_both && is_pole(block, root, root.f > 0 ? positive : negative);
}

void log_singular_point(const rte_block_solver_t* block, Point root) {
  const auto& solver = block->record<rte_brent_solver_t>();
  rte_log_node(block->log, logError, "BrentSingularPoint",
               "The residual changes sign at a singular point, not at a root, in <block: %s>: "
               "<residual: %g> at <iv: %g>, where the bracket had <res_neg: %g> and <res_pos: %g>.",
               block->label, root.f, root.y, solver.f_neg_max, solver.f_pos_min);
}

int solve_within_bracket(rte_block_solver_t* block) {
  const auto& solver = block->record<rte_brent_solver_t>();
  rte_log_node(block->log, brent::kLogLevelSteps, "BrentBracket",
               "Bracketed the root between <iv_neg: %g> and <iv_pos: %g>, residuals <res_neg: %g> "
               "and <res_pos: %g>",
               solver.y_neg_max, solver.y_pos_min, solver.f_neg_max, solver.f_pos_min);
  Point root;
  if (rte_brent_search(brentf, solver.y_neg_max, solver.y_pos_min, solver.f_neg_max,
                       solver.f_pos_min, 0.0, &root.y, &root.f, block) != 0) {
    rte_log_node(block->log, logError, "Error",
                 "Function evaluation failed while iterating in <block: %s>", block->label);
    return RTE_BRENT_SYSFUNC_FAIL;
  }
  if (is_singular(block, root)) {
    log_singular_point(block, root);
    return RTE_BRENT_FAILED;
  }
  write_back(block, root.y);
  return RTE_BRENT_SUCCESS;
}

// An exact root needs no writing back: it was the last point evaluated, so the model holds it.
int find_root(rte_block_solver_t* block, Point start) {
  Point best = start;
  const double newton_step = improve_by_newton(block, start);
  brent::keep_if_better(best, start);
  block->x[0] = start.y;
  if (brent::is_zero(start.f)) {
    rte_log_node(block->log, brent::kLogLevelSteps, "BrentBracketExact",
                 "Initial guess has zero residual");
    return RTE_BRENT_SUCCESS;
  }

  const brent::Trial outcome = brent::find_bracket(block, start, newton_step, best);
  if (outcome == brent::kExactRoot) return RTE_BRENT_SUCCESS;
  return outcome == brent::kBracketFound ? solve_within_bracket(block)
                                         : settle_for_best(block, best);
}

int solve_from_start(rte_block_solver_t* block) {
  const double given_start = block->x[0];
  log_start(block);
  const std::optional<Point> start = evaluate_start(block);
  if (!start) return RTE_BRENT_FIRST_SYSFUNC_ERR;

  const int flag = find_root(block, *start);
  if (flag != RTE_BRENT_SUCCESS) write_back(block, given_start);
  return flag;
}

bool is_ignored(const rte_block_solver_t* block, int flag) {
  return block->options->brent_ignore_error_flag != 0 &&
         (flag == RTE_BRENT_FIRST_SYSFUNC_ERR || flag == RTE_BRENT_ROOT_BRACKETING_FAILED);
}

}  // namespace

int rte_brent_solver_new(rte_brent_solver_t** solver_ptr, rte_block_solver_t* /*block*/) try {
  *solver_ptr = new rte_brent_solver_t();
  return 0;
} catch (const std::bad_alloc&) {
  return -1;
}

void rte_brent_solver_delete(rte_block_solver_t* block) { block->solver.reset(); }

int rte_brent_solver_solve(rte_block_solver_t* block) {
  rte_log_node_t node;
  rte_brent_solver_print_solve_start(block, &node);
  const int code = prepare(block);
  const int flag = code != 0 ? code : solve_from_start(block);
  rte_brent_solver_print_solve_end(block, &node, flag);
  // Until a step is completed, this is the point to go back to. 0 might lead to another root.
  if (block->init != 0) block->last_accepted_x[0] = block->x[0];
  return code == 0 && is_ignored(block, flag) ? RTE_BRENT_SUCCESS : flag;
}

int rte_brent_completed_integrator_step(rte_block_solver_t* block) {
  if (rte_block_solver_use_save_restore_state_behaviour(block) == 0) return 0;
  return read_last_accepted_x(*block);
}

void rte_brent_solver_print_solve_start(rte_block_solver_t* block, rte_log_node_t* destnode) {
  if (log_level(block->log) < brent::kLogLevelSolve) return;
  *destnode = rte_log_enter_fmt(block->log, logInfo, "BrentSolve",
                                "Brent solver invoked for <block:%s> with <variable:#r%d#>",
                                block->label, block->value_references[0]);
}

void rte_brent_solver_print_solve_end(rte_block_solver_t* block, const rte_log_node_t* node,
                                      int flag) {
  if (log_level(block->log) < brent::kLogLevelSolve) return;
  rte_log_fmt(block->log, *node, logInfo, "Brent solver finished with <brent_exit_flag:%s>. ",
              rte_brent_flag_to_name(flag));
  rte_log_fmt(block->log, *node, logInfo, "<solution:%g>", block->x[0]);
  rte_log_leave(block->log, *node);
}

const char* rte_brent_flag_to_name(int flag) {
  switch (flag) {
    case RTE_BRENT_SUCCESS:
      return "BRENT_SUCCESS";
    case RTE_BRENT_MEM_FAIL:
      return "BRENT_MEM_FAIL";
    case RTE_BRENT_ILL_INPUT:
      return "BRENT_ILL_INPUT";
    case RTE_BRENT_SYSFUNC_FAIL:
      return "BRENT_SYSFUNC_FAIL";
    case RTE_BRENT_FIRST_SYSFUNC_ERR:
      return "RTE_BRENT_FIRST_SYSFUNC_ERR";
    case RTE_BRENT_REPTD_SYSFUNC_ERR:
      return "RTE_BRENT_REPTD_SYSFUNC_ERR";
    case RTE_BRENT_ROOT_BRACKETING_FAILED:
      return "BRENT_ROOT_BRACKETING_FAILED";
    case RTE_BRENT_FAILED:
      return "BRENT_FAILED";
    default:
      return "BRENT_ERROR";
  }
}

}  // namespace tarnwick

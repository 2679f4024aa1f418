// The steps of the Brent solver. Throughout, y is the block's one variable and f its residual.
#pragma once

#include <cmath>
#include <limits>

#include "rte/blocks/brent/brent_solver.h"

namespace tarnwick {

// Returns 0 on success.
using rte_brent_func_t = int (*)(rte_real_t y, rte_real_t* f, void* problem_data);

extern "C" {

// The residual, and its derivative at a point whose residual is known. `problem_data` is the block
// solver. Both return 0, or warn and return something else.
int brentf(rte_real_t y, rte_real_t* f, void* problem_data);
int brentdf(rte_real_t y, rte_real_t f, rte_real_t* df, void* problem_data);

// Tries a few Newton steps from x0, whose residual is f0. If they pay, it updates both, sets d to
// the length of the last step and returns 0. Otherwise it changes nothing and returns -1.
int rte_brent_newton(rte_block_solver_t* block, double* x0, double* f0, double* d);

// Evaluates the residual at x_bracket and returns a brent::Trial. A bracket goes into the solver's
// record, and an exact root into the block's x.
int rte_brent_try_bracket(rte_block_solver_t* block, double x_cur, double f_cur, double x_bracket,
                          double* f_bracket);

// Returns 0 if fBest, scaled by the slope at xBest, is within the tolerance, else RTE_BRENT_FAILED.
int rte_brent_test_best_guess(rte_block_solver_t* block, double xBest, double fBest);

// Finds the sign change of f between u_min and u_max to within tolerance + 2 eps |u|. `data` is the
// block solver, and is passed on to f. Returns 0, or the code with which f failed; the outputs are
// the best point reached in either case.
int rte_brent_search(rte_brent_func_t f, rte_real_t u_min, rte_real_t u_max, rte_real_t f_min,
                     rte_real_t f_max, rte_real_t tolerance, rte_real_t* u_out, rte_real_t* f_out,
                     void* data);

// Open and close the log node of a solve.
void rte_brent_solver_print_solve_start(rte_block_solver_t* block, rte_log_node_t* destnode);
void rte_brent_solver_print_solve_end(rte_block_solver_t* block, const rte_log_node_t* node,
                                      int flag);

}  // extern "C"

namespace brent {

// The log levels from which each solve appears, and each evaluation within it.
inline constexpr int kLogLevelSolve = 7;
inline constexpr int kLogLevelSteps = 8;

// Stands for the length of a Newton step that was not taken.
inline constexpr double kNoStep = 1e20;

struct Point {
  double y = 0.0;
  double f = 0.0;
};

inline bool is_zero(double f) { return std::abs(f) <= std::numeric_limits<double>::min(); }

// The product of two tiny residuals underflows, so it cannot tell.
inline bool have_same_sign(double f, double g) { return (f > 0 && g > 0) || (f < 0 && g < 0); }

inline void keep_if_better(Point& best, const Point& point) {
  if (std::abs(point.f) < std::abs(best.f)) best = point;
}

enum Trial : int { kEvaluationFailed = -1, kNoSignChange = 0, kBracketFound = 1, kExactRoot = 2 };

// Widens an interval around `start` until it holds a sign change or can grow no more, which gives
// kNoSignChange. On the way, `best` takes every point with a smaller residual.
Trial find_bracket(rte_block_solver_t* block, Point start, double newton_step, Point& best);

}  // namespace brent
}  // namespace tarnwick

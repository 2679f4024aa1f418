/*
 * Hands a dense system with one right-hand side to LAPACK's dgesv and turns a failure code into an
 * assertion.
 */
#include "model/functions/linear_solve.h"

#include <algorithm>

#include "model/functions/checks.h"
#include "rte/support/lapack.h"

namespace tarnwick {

int solve_in_place(std::span<double> A, std::span<double> b, std::span<int> pivots) {
  const int n = static_cast<int>(pivots.size());
  const int right_hand_sides = 1;
  // LAPACK rejects a leading dimension of 0, so an empty system passes 1 and comes back with INFO
  // 0.
  const int lda = std::max(1, n);
  const int ldb = std::max(1, static_cast<int>(b.size()));
  int info = 0;
  dgesv_(&n, &right_hand_sides, A.data(), &lda, pivots.data(), b.data(), &ldb, &info);
  return info;
}

bool assert_solved(int info) {
  // Negative codes fail as well.
  if (info == 0) return true;
  fail_assertion(RTE_ASSERT_ERROR,
                 "Solving a linear system of equations with function\n"
                 "\"Matrices.solve\" is not possible, because the system has either\n"
                 "no or infinitely many solutions (A is singular).");
  return false;
}

}  // namespace tarnwick

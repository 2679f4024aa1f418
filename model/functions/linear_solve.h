// Dense linear systems, solved by LU factorization with partial pivoting.
#pragma once

#include <span>

namespace tarnwick {

// Overwrites b with the solution of A x = b, and the column-major A with its factors. There are as
// many equations as `pivots`. Returns LAPACK's INFO, which is positive when A is singular.
int solve_in_place(std::span<double> A, std::span<double> b, std::span<int> pivots);

// Whether `info` says that the system was solved. Fails an assertion when it does not.
bool assert_solved(int info);

}  // namespace tarnwick

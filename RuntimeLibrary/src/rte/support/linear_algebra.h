// Dense routines on vectors of n reals and on column-major matrices of n by n, most of them thin
// wrappers of BLAS and LAPACK. Any of them accepts n = 0.
#pragma once

#include <cstddef>
#include <span>

#include "rte/support/types.h"

namespace tarnwick {

extern "C" {

// y_i = x_i y_i
void rte_linear_algebra_dxemy(const rte_real_t* x, rte_real_t* y, rte_int_t n);
// y = a x + y
void rte_linear_algebra_daxpy(rte_real_t a, const rte_real_t* x, rte_real_t* y, rte_int_t n);
// z = a x + b y. With a = -b the difference is taken first, so that a difference quotient keeps its
// digits; a = b is factored likewise. z may be x or y.
void rte_linear_algebra_daxpby(rte_real_t a, const rte_real_t* x, rte_real_t b, const rte_real_t* y,
                               rte_real_t* z, rte_int_t n);

rte_real_t rte_linear_algebra_ddot(const rte_real_t* x, const rte_real_t* y, rte_int_t n);
// The Euclidean norm.
rte_real_t rte_linear_algebra_norm(const rte_real_t* x, rte_int_t n);
// The weighted root mean square, sqrt(sum (x_i w_i)^2 / n); 0 for an empty vector.
rte_real_t rte_linear_algebra_wrms(const rte_real_t* weights, const rte_real_t* x, rte_int_t n);
// The index, from 0, of the first entry of largest magnitude. NaN never displaces an earlier entry.
rte_int_t rte_linear_algebra_idamax(const rte_real_t* x, rte_int_t n);

// y = a A x + b y, with the transpose of A if `trans` is not 0.
void rte_linear_algebra_dgemv(rte_real_t a, const rte_real_t* A, const rte_real_t* x, rte_real_t b,
                              rte_real_t* y, rte_int_t n, rte_int_t trans);
// A = a x y^T + A
void rte_linear_algebra_dger(rte_real_t a, const rte_real_t* x, const rte_real_t* y, rte_real_t* A,
                             rte_int_t n);

// Overwrites A by its LU factors. Returns 0, or k when the k-th pivot, from 1, is exactly zero.
rte_int_t rte_linear_algebra_LU_factorize(rte_real_t* A, rte_int_t* pivots, rte_int_t n);
// Overwrites the right-hand side x by the solution. Returns LAPACK's info.
rte_int_t rte_linear_algebra_LU_solve(const rte_real_t* LU, const rte_int_t* pivots, rte_real_t* x,
                                      rte_int_t n);

// The last two serve diagnostics and allocate their work space. `norm_type` is LAPACK's letter: 'I'
// for the infinity norm, '1' or 'O' for the one norm and, for dlange only, 'M' for the largest
// magnitude and 'F' for the Frobenius norm.
rte_real_t rte_linear_algebra_dlange(const rte_real_t* A, rte_int_t n, char norm_type);
// Estimates the reciprocal condition number from the factors and the norm of the original matrix.
rte_real_t rte_linear_algebra_dgecon(const rte_real_t* LU, rte_real_t norm, rte_int_t n,
                                     char norm_type);

}  // extern "C"

// Ample work space for the function below.
inline constexpr std::size_t kLeastSquaresWorkPerVariable = 10;

// Overwrites the first n entries of b by the shortest x that minimizes |A x - b|, for A of m rows
// and n columns with 0 < n <= m <= 2n. Machine precision decides the rank. A is destroyed, and
// `work` needs 5n entries. Returns LAPACK's info, which is negative for a matrix that is not
// finite.
int solve_least_squares(int m, int n, double* A, double* b, double* singular_values,
                        std::span<double> work, int* rank = nullptr);

}  // namespace tarnwick

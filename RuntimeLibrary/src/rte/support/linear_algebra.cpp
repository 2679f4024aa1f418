// Dense vector and matrix routines over BLAS and LAPACK.
#include "rte/support/linear_algebra.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "rte/support/c_locale.h"
#include "rte/support/lapack.h"

namespace tarnwick {
namespace {

// These are named objects because the Fortran interface needs an address for each argument.
constexpr int kUnitStride = 1;
constexpr int kOneColumn = 1;

// LAPACK refuses a leading dimension of 0 even for an empty matrix.
int leading_dimension(int n) { return std::max(n, 1); }

}  // namespace

void rte_linear_algebra_dxemy(const rte_real_t* x, rte_real_t* y, rte_int_t n) {
  for (int i = 0; i < n; ++i) y[i] *= x[i];
}

void rte_linear_algebra_daxpy(rte_real_t a, const rte_real_t* x, rte_real_t* y, rte_int_t n) {
  daxpy_(&n, &a, x, &kUnitStride, y, &kUnitStride);
}

void rte_linear_algebra_daxpby(rte_real_t a, const rte_real_t* x, rte_real_t b, const rte_real_t* y,
                               rte_real_t* z, rte_int_t n) {
  // For a = 10, b = -10, x = 1.5 and y = 1.25 the second branch yields 10 * 0.25 = 2.5, with no
  // rounded products to cancel. Each z[i] is written after x[i] and y[i] are read, which is what
  // lets z share their storage.
  if (a == b) {
    for (int i = 0; i < n; ++i) z[i] = a * (x[i] + y[i]);
  } else if (a == -b) {
    for (int i = 0; i < n; ++i) z[i] = a * (x[i] - y[i]);
  } else {
    for (int i = 0; i < n; ++i) z[i] = a * x[i] + b * y[i];
  }
}

rte_real_t rte_linear_algebra_ddot(const rte_real_t* x, const rte_real_t* y, rte_int_t n) {
  return ddot_(&n, x, &kUnitStride, y, &kUnitStride);
}

rte_real_t rte_linear_algebra_norm(const rte_real_t* x, rte_int_t n) {
  return dnrm2_(&n, x, &kUnitStride);
}

rte_real_t rte_linear_algebra_wrms(const rte_real_t* weights, const rte_real_t* x, rte_int_t n) {
  // Without this an empty vector would give 0 / 0, which is NaN.
  if (n == 0) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    const double weighted = x[i] * weights[i];
    sum += weighted * weighted;
  }
  // Weights {10, 10} and x = {0.3, 0.4} give a sum of 9 + 16 = 25 and a result of sqrt(12.5),
  // about 3.54.
  return std::sqrt(sum / n);
}

rte_int_t rte_linear_algebra_idamax(const rte_real_t* x, rte_int_t n) {
  int largest = 0;
  for (int i = 1; i < n; ++i) {
    // The strict comparison keeps the first of equal magnitudes, so {-3, 3} yields 0. A NaN in
    // entry 0 is kept as well, because no comparison with it holds. An empty vector also yields 0.
    if (std::abs(x[i]) > std::abs(x[largest])) largest = i;
  }
  return largest;
}

void rte_linear_algebra_dgemv(rte_real_t a, const rte_real_t* A, const rte_real_t* x, rte_real_t b,
                              rte_real_t* y, rte_int_t n, rte_int_t trans) {
  const int lda = leading_dimension(n);
  dgemv_(trans != 0 ? "T" : "N", &n, &n, &a, A, &lda, x, &kUnitStride, &b, y, &kUnitStride);
}

void rte_linear_algebra_dger(rte_real_t a, const rte_real_t* x, const rte_real_t* y, rte_real_t* A,
                             rte_int_t n) {
  const int lda = leading_dimension(n);
  dger_(&n, &n, &a, x, &kUnitStride, y, &kUnitStride, A, &lda);
}

rte_int_t rte_linear_algebra_LU_factorize(rte_real_t* A, rte_int_t* pivots, rte_int_t n) {
  const int lda = leading_dimension(n);
  int info = 0;
  dgetrf_(&n, &n, A, &lda, pivots, &info);
  return info;
}

// A zero pivot is not detected here, so the result of rte_linear_algebra_LU_factorize has to be
// checked before its factors are used.
rte_int_t rte_linear_algebra_LU_solve(const rte_real_t* LU, const rte_int_t* pivots, rte_real_t* x,
                                      rte_int_t n) {
  const int lda = leading_dimension(n);
  int info = 0;
  dgetrs_("N", &n, &kOneColumn, LU, &lda, pivots, x, &lda, &info);
  return info;
}

rte_real_t rte_linear_algebra_dlange(const rte_real_t* A, rte_int_t n, char norm_type) {
  const int lda = leading_dimension(n);
  // Only the infinity norm needs work space, one sum per row; LAPACK does not touch the array for
  // the other norms.
  std::vector<double> row_sums(to_lower(norm_type) == 'i' ? n : 0);
  return dlange_(&norm_type, &n, &n, A, &lda, row_sums.data());
}

rte_real_t rte_linear_algebra_dgecon(const rte_real_t* LU, rte_real_t norm, rte_int_t n,
                                     char norm_type) {
  const int lda = leading_dimension(n);
  // LAPACK prescribes these sizes: 4n reals and n integers.
  std::vector<double> work(4 * n);
  std::vector<int> integer_work(n);
  double rcond = 0.0;
  int info = 0;
  dgecon_(&norm_type, &n, LU, &lda, &norm, &rcond, work.data(), integer_work.data(), &info);
  // info is not passed on. If LAPACK rejects an argument, rcond keeps its initial 0, which reads
  // as a singular matrix.
  return rcond;
}

int solve_least_squares(int m, int n, double* A, double* b, double* singular_values,
                        std::span<double> work, int* rank) {
  // LAPACK's iteration for the singular values may never end on such a matrix.
  constexpr int kIllegalMatrix = -4;
  // The code follows LAPACK's convention that -k rejects the k-th argument; A is the fourth of
  // dgelss_. Only A is examined, not b.
  if (!std::all_of(A, A + m * n, [](double a) { return std::isfinite(a); })) return kIllegalMatrix;

  const int right_hand_sides = 1;
  // A negative rcond makes LAPACK use machine precision as the threshold for the rank.
  const double machine_precision = -1.0;
  const int work_size = static_cast<int>(work.size());
  int unwanted_rank = 0;
  int info = 0;
  // The leading dimension is m for both A and b, so A must be stored without gaps. LAPACK's
  // minimum work size is 3n + max(2n, m), which m <= 2n limits to 5n: for n = 3 and m = 6 it is 9
  // + 6 = 15.
  dgelss_(&m, &n, &right_hand_sides, A, &m, b, &m, singular_values, &machine_precision,
          rank != nullptr ? rank : &unwanted_rank, work.data(), &work_size, &info);
  return info;
}

}  // namespace tarnwick

// Weighted norms and products of the Newton solver. NaN propagates through all of them.
#pragma once

#include <cmath>
#include <cstddef>

#include "rte/blocks/newton/kinsol_adapter.h"
#include "rte/support/dense_matrix.h"
#include "rte/support/linear_algebra.h"

namespace tarnwick::newton {

// (W a) . (W c) with W = diag(w), or a . c without weights.
inline double rte_kinsol_calc_v1twwv2(ConstVector a, ConstVector c, ConstVector w = {}) {
  double sum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sum += w.empty() ? a[i] * c[i] : (a[i] * w[i]) * (c[i] * w[i]);
  }
  return sum;
}

// |W v|, rounded as KINSOL's own norm is, so that a limit equal to it leaves a step untouched.
inline double weighted_norm(ConstVector v, ConstVector w) {
  return std::sqrt(rte_kinsol_calc_v1twwv2(v, v, w));
}

struct ScaledEntry {
  int index = 0;
  double value = 0.0;

  double magnitude() const { return std::abs(value); }
};

// The first entry of W v that has the largest magnitude or is NaN.
inline ScaledEntry largest_scaled_entry(ConstVector v, ConstVector w) {
  ScaledEntry largest;
  for (int i = 0; i < std::ssize(v); ++i) {
    const ScaledEntry entry = {i, v[i] * w[i]};
    if (std::isnan(entry.value)) return entry;
    if (entry.magnitude() > largest.magnitude()) largest = entry;
  }
  return largest;
}

// result = W^2 v
inline void weight_twice(ConstVector v, ConstVector w, Vector result) {
  for (std::size_t i = 0; i < v.size(); ++i) result[i] = v[i] * w[i] * w[i];
}

// v = W v
inline void weight(Vector v, ConstVector w) {
  rte_linear_algebra_dxemy(w.data(), v.data(), static_cast<int>(v.size()));
}

// result = A v
inline void multiply(const DenseMatrix& A, ConstVector v, Vector result) {
  rte_linear_algebra_dgemv(1.0, A.data(), v.data(), 0.0, result.data(), A.rows(), 0);
}

// result = A^T v
inline void multiply_transposed(const DenseMatrix& A, ConstVector v, Vector result) {
  rte_linear_algebra_dgemv(1.0, A.data(), v.data(), 0.0, result.data(), A.rows(), 1);
}

}  // namespace tarnwick::newton

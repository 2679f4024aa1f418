// Storage for the array arguments of model functions.
#pragma once

#include <array>

#include "rte/instance/function_memory.h"
#include "rte/support/array.h"

namespace tarnwick {

// A vector of fixed length in the caller's frame: `FixedVector<2> shape; f(rte, shape.get());`.
template <int N>
class FixedVector {
 public:
  explicit FixedVector(const std::array<double, N>& values = {}) : values_(values) {}
  FixedVector(const FixedVector&) = delete;
  FixedVector& operator=(const FixedVector&) = delete;

  rte_array_t* get() { return &descriptor_; }
  double operator[](int i) const { return values_[i]; }

 private:
  std::array<double, N> values_;
  int extent_ = N;
  rte_array_t descriptor_{.size = &extent_, .num_dims = 1, .num_elems = N, .var = values_.data()};
};

// Whether a matrix can have these extents. Raises ModelicaError when one is negative or their
// product does not fit an int.
bool check_extents(double rows, double columns);

// A zeroed matrix that lives as long as `memory`, or null when check_extents refuses it.
rte_array_t* scratch_matrix(ScratchMemory& memory, double rows, double columns);

}  // namespace tarnwick

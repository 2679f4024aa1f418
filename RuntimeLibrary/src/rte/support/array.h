// The array descriptor of model functions, and copies between it and plain buffers.
#pragma once

#include <cstddef>
#include <span>

#include "rte/support/types.h"

namespace tarnwick {

// A view: it owns neither its extents nor its elements. Integers and Booleans are stored as reals.
struct rte_array_t {
  int* size = nullptr;  // The extent of each dimension.
  int num_dims = 0;
  int num_elems = 0;
  int num_elems_alloced = 0;  // 0 when `var` was not allocated together with the descriptor.
  rte_real_t* var = nullptr;  // Row-major.

  std::span<rte_real_t> elements() const { return {var, static_cast<std::size_t>(num_elems)}; }
};

extern "C" {

void rte_swap_real(rte_real_t* first, rte_real_t* second);

// Each of these handles array->num_elems values, at `offset` in the plain buffer.
void rte_set(rte_real_t* destination, rte_real_t value, const rte_array_t* array, int offset);
void rte_copy_to_arr(rte_array_t* array, const rte_real_t* source, int offset);
void rte_copy_to_ptr(rte_real_t* destination, const rte_array_t* array, int offset);

// Between row-major and column-major order. `shape` gives only the extents; reals become integers
// by truncation.
void rte_matrix_to_fortran_real(const rte_array_t* shape, const rte_real_t* source,
                                rte_real_t* destination);
void rte_matrix_from_fortran_real(const rte_array_t* shape, const rte_real_t* source,
                                  rte_real_t* destination);
void rte_matrix_to_fortran_int(const rte_array_t* shape, const rte_real_t* source,
                               int* destination);
void rte_matrix_from_fortran_int(const rte_array_t* shape, const int* source,
                                 rte_real_t* destination);

// The same conversions of type without a change of order.
void rte_copy_matrix_to_int(const rte_array_t* shape, const rte_real_t* source, int* destination);
void rte_copy_matrix_from_int(const rte_array_t* shape, const int* source, rte_real_t* destination);

}  // extern "C"

}  // namespace tarnwick

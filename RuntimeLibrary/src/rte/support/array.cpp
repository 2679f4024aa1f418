/*
 * Fills and copies arrays, and converts them between row-major and column-major order and between
 * reals and integers. The four reordering functions walk the column-major buffer in sequence and
 * ask row_major_offset for the matching place in the other one. They do not work in place, so
 * source and destination must be separate buffers. No size is checked here: each buffer must hold
 * the descriptor's num_elems values.
 */
#include "rte/support/array.h"

#include <algorithm>
#include <utility>

namespace tarnwick {
namespace {

// The row-major offset of the element whose column-major offset is given.
int row_major_offset(const rte_array_t& shape, int column_major_offset) {
  int offset = 0;
  for (int dimension = 0; dimension < shape.num_dims; ++dimension) {
    const int extent = shape.size[dimension];
    // The first index varies fastest in column-major order, so the remainder yields the indices
    // from first to last. For extents 2 and 3, offset 3 gives index 1 and then index 1, and the
    // result is 1 * 3 + 1 = 4.
    offset = offset * extent + column_major_offset % extent;
    column_major_offset /= extent;
  }
  return offset;
}

}  // namespace

void rte_swap_real(rte_real_t* first, rte_real_t* second) { std::swap(*first, *second); }

// The descriptor supplies only the count; its own elements are not touched.
void rte_set(rte_real_t* destination, rte_real_t value, const rte_array_t* array, int offset) {
  std::fill_n(destination + offset, array->num_elems, value);
}

void rte_copy_to_arr(rte_array_t* array, const rte_real_t* source, int offset) {
  std::copy_n(source + offset, array->num_elems, array->var);
}

void rte_copy_to_ptr(rte_real_t* destination, const rte_array_t* array, int offset) {
  std::copy_n(array->var, array->num_elems, destination + offset);
}

void rte_matrix_to_fortran_real(const rte_array_t* shape, const rte_real_t* source,
                                rte_real_t* destination) {
  for (int i = 0; i < shape->num_elems; ++i) destination[i] = source[row_major_offset(*shape, i)];
}

void rte_matrix_from_fortran_real(const rte_array_t* shape, const rte_real_t* source,
                                  rte_real_t* destination) {
  for (int i = 0; i < shape->num_elems; ++i) destination[row_major_offset(*shape, i)] = source[i];
}

void rte_matrix_to_fortran_int(const rte_array_t* shape, const rte_real_t* source,
                               int* destination) {
  for (int i = 0; i < shape->num_elems; ++i) {
    destination[i] = to_int(source[row_major_offset(*shape, i)]);
  }
}

void rte_matrix_from_fortran_int(const rte_array_t* shape, const int* source,
                                 rte_real_t* destination) {
  for (int i = 0; i < shape->num_elems; ++i) destination[row_major_offset(*shape, i)] = source[i];
}

void rte_copy_matrix_to_int(const rte_array_t* shape, const rte_real_t* source, int* destination) {
  std::transform(source, source + shape->num_elems, destination, to_int);
}

void rte_copy_matrix_from_int(const rte_array_t* shape, const int* source,
                              rte_real_t* destination) {
  std::copy_n(source, shape->num_elems, destination);
}

}  // namespace tarnwick

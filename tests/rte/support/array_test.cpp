// Array copies and changes of order, work arrays, and the creation of sparse matrices.
#include "rte/support/array.h"

#include <gmock/gmock.h>

#include <array>
#include <climits>
#include <cmath>
#include <numeric>

#include "rte/support/handle.h"
#include "rte/support/sparse_matrix.h"
#include "rte/support/work_array.h"
#include "tests/harness/allocation_counter.h"

namespace tarnwick::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(Array, ConvertsBetweenRowMajorAndColumnMajorOrder) {
  // Index 1 of the column-major list is element (1, 0, 0), hence 6. Three unequal steps between
  // neighbours would expose two swapped dimensions.
  std::array extents{2, 3, 2};
  const rte_array_t shape{.size = extents.data(), .num_dims = 3, .num_elems = 12};
  std::array<double, 12> row_major{};
  std::iota(row_major.begin(), row_major.end(), 0);
  // Element (i, j, k) is 6 i + 2 j + k, and here i varies fastest.
  const std::array column_major{0, 6, 2, 8, 4, 10, 1, 7, 3, 9, 5, 11};

  std::array<double, 12> reals{};
  std::array<double, 12> restored{};
  rte_matrix_to_fortran_real(&shape, row_major.data(), reals.data());
  // The expected list holds ints, so the doubles are compared element by element; the int array
  // further down has the same type and can be compared directly.
  EXPECT_THAT(reals, ElementsAreArray(column_major));
  rte_matrix_from_fortran_real(&shape, reals.data(), restored.data());
  EXPECT_EQ(restored, row_major);

  std::array<int, 12> ints{};
  // The integer variants convert and reorder in one call, from doubles to ints and back. The
  // figures are whole numbers, so nothing is lost.
  rte_matrix_to_fortran_int(&shape, row_major.data(), ints.data());
  EXPECT_EQ(ints, column_major);
  rte_matrix_from_fortran_int(&shape, ints.data(), reals.data());
  EXPECT_EQ(reals, row_major);
}

TEST(Array, RealsBecomeIntegersByTruncationAndSaturate) {
  // Converting a double outside the range of int is undefined in C++, so the copy has to treat
  // such values before the cast. NaN has no nearest integer and becomes 0.
  const std::array<double, 5> reals{1.9, -1.9, 1e30, -1e30, NAN};
  const rte_array_t shape{.num_elems = reals.size()};
  std::array<int, 5> ints{};
  rte_copy_matrix_to_int(&shape, reals.data(), ints.data());
  EXPECT_THAT(ints, ElementsAre(1, -1, INT_MAX, INT_MIN, 0));
}

TEST(Array, TheOffsetOfACopyAppliesToThePlainBuffer) {
  std::array<double, 5> buffer{1, 2, 3, 4, 5};
  std::array<double, 2> elements{};
  rte_array_t array{.num_elems = elements.size(), .var = elements.data()};
  // From offset 1 the elements become 2, 3. Copied back at offset 3, they turn the buffer into 1,
  // 2, 3, 2, 3. Setting two elements to 9 from offset 1 then gives 1, 9, 9, 2, 3.
  rte_copy_to_arr(&array, buffer.data(), 1);
  rte_copy_to_ptr(buffer.data(), &array, 3);
  rte_set(buffer.data(), 9, &array, 1);
  EXPECT_THAT(buffer, ElementsAre(1, 9, 9, 2, 3));
}

TEST(WorkArray, KeepsItsContentsUntilItMustGrow) {
  const Handle<rte_real_work_array_t, rte_delete_real_work_array> work(
      rte_create_real_work_array(3));
  rte_get_real_work_array(work.get(), 3)[2] = 7;
  // A smaller request leaves the size at 3 and the 7 in place. Growing to 4 zeroes everything, so
  // a caller can't carry values across a larger request.
  rte_get_real_work_array(work.get(), 1);
  EXPECT_THAT(work->rwork, ElementsAre(0, 0, 7));
  rte_get_real_work_array(work.get(), 4);
  EXPECT_THAT(work->rwork, ElementsAre(0, 0, 0, 0));
}

TEST(SparseMatrix, IsCreatedZeroedOrNotAtAll) {
  const SparseMatrixHandle matrix(rte_linear_solver_create_sparse_matrix(5, 3, 2));
  EXPECT_EQ(matrix->nbr_rows, 5);
  // Column pointers number one more than the columns, here 3 + 1, so that the last one can mark
  // the end of the last column.
  EXPECT_THAT(matrix->col_ptrs, ElementsAre(0, 0, 0, 0));
  EXPECT_THAT(matrix->row_ind, ElementsAre(0, 0));
  EXPECT_THAT(matrix->x, ElementsAre(0, 0));

  EXPECT_EQ(rte_linear_solver_create_sparse_matrix(5, 3, -1), nullptr);
  // The arguments are those that succeeded above, so the null result comes from the shortage,
  // which lasts until the test ends.
  const MemoryShortage shortage(2);
  EXPECT_EQ(rte_linear_solver_create_sparse_matrix(5, 3, 2), nullptr);
}

}  // namespace
}  // namespace tarnwick::test

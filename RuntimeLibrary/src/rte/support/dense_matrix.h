// A dense matrix, stored column by column as LAPACK expects it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace tarnwick {

// Assigning one matrix to another of the same size allocates nothing.
class DenseMatrix {
 public:
  DenseMatrix() = default;
  // The vector value-initializes its entries, so a new matrix is all zeros.
  DenseMatrix(int rows, int columns)
      : rows_(rows), columns_(columns), values_(static_cast<std::size_t>(rows) * columns) {}

  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // In a matrix of 3 rows, element (1, 2) is at 2 * 3 + 1 = 7. Indices are not checked.
  double& operator()(int row, int column) { return values_[start_of(column) + row]; }
  double operator()(int row, int column) const { return values_[start_of(column) + row]; }

  // The view borrows the storage, so it must not be used after an assignment that changes the
  // matrix's size.
  std::span<double> column(int j) { return values().subspan(start_of(j), rows_); }
  std::span<const double> column(int j) const { return values().subspan(start_of(j), rows_); }

  std::span<double> values() { return values_; }
  std::span<const double> values() const { return values_; }
  double* data() { return values_.data(); }
  const double* data() const { return values_.data(); }

  void set_to_zero() { std::ranges::fill(values_, 0.0); }

  // Compares the dimensions too, so a 2 by 3 matrix never equals a 3 by 2 one. A NaN entry makes a
  // matrix unequal even to itself.
  bool operator==(const DenseMatrix&) const = default;

 private:
  // The cast comes first so that the product is formed in std::size_t and not in int.
  std::size_t start_of(int column) const { return static_cast<std::size_t>(column) * rows_; }

  int rows_ = 0;
  int columns_ = 0;
  std::vector<double> values_;
};

}  // namespace tarnwick

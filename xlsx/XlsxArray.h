// The arrays that ranges are read into, and their layout as interpolation tables.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace tarnwick::xlsx {

struct XlsxShape {
  int rows = 1;
  int cols = 1;

  // A negative extent counts as none.
  std::size_t size() const;
};

// Equally shaped slices, one after another.
struct XlsxShape3 {
  int slices = 1;
  XlsxShape slice;
};

// A view of a caller's row-major array. Making one clears the array, so that whatever a workbook
// cannot supply reads as zero.
struct XlsxArray {
  XlsxArray(XlsxShape array_shape, double* out);

  XlsxShape shape;
  std::span<double> values;
};

// The same for an array of slices.
struct XlsxArray3 {
  XlsxArray3(XlsxShape3 shape, double* out);

  std::vector<XlsxArray> slices;
};

// The factors by which the four regions of a table are scaled.
class XlsxScaling {
 public:
  // The first column is the grid (times s1), the other columns are data (times s2).
  static XlsxScaling table_1d(double s1, double s2) { return {1, s1, s2, s1, s2}; }
  // The first row (times s1) and the first column (times s2) are the grids, and the rest is data
  // (times s3). The corner has no meaning.
  static XlsxScaling table_2d(double s1, double s2, double s3) { return {2, 1, s1, s2, s3}; }

  bool is_two_dimensional() const { return dimensions_ == 2; }
  void apply_to(const XlsxArray& table) const;

 private:
  XlsxScaling(int dimensions, double corner, double first_row, double first_column, double data)
      : dimensions_(dimensions),
        corner_(corner),
        first_row_(first_row),
        first_column_(first_column),
        data_(data) {}

  int dimensions_;
  double corner_, first_row_, first_column_, data_;
};

// A text table file in the "#1" format, collected in memory until it is saved.
class XlsxTableText {
 public:
  void append(const std::string& name, const XlsxArray& table, const XlsxScaling& scaling);
  // Whether all of it reached the file.
  bool save(const char* file_name) const;

 private:
  std::string text_ = "#1\n";
};

}  // namespace tarnwick::xlsx

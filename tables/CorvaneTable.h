// The base of all table kinds: it owns the matrix, loads and checks it, and gives access to its
// elements. Rows and columns count from 1.
#pragma once

#include <array>
#include <cstddef>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "tables/extrapolation.h"
#include "tables/grid.h"

namespace tarnwick::corvane {

class TableFile;

// Methods and table types come from callers and may hold any other number.
enum class Interpolation {
  Linear,
  Akima,
  ConstantSegments,
  MonotoneContinuousDerivative1,  // Fritsch-Butland
  MonotoneContinuousDerivative2,  // Steffen
  ModifiedContinuousDerivative,   // Modified Akima
};
enum class InterpolationClass { kLinear, kCubic, kConstant };
enum class TableType { FromArray = 1, FromFile, AccessArray, AccessFile };

struct Shape {
  int rows = 0;
  int cols = 0;
  int slices = 1;
};

// Where a table's data come from. Everything is copied, and every pointer may be null.
struct TableSource {
  TableType tableType = TableType::FromArray;
  const char* descriptor = nullptr;
  const char* tableName = nullptr;
  const char* fileName = nullptr;
  const double* data = nullptr;  // Row-major, slice after slice.
  Shape shape;
};

class CorvaneTable {
 public:
  CorvaneTable(const CorvaneTable&) = delete;
  CorvaneTable& operator=(const CorvaneTable&) = delete;
  virtual ~CorvaneTable() = default;

  // Each load answers whether the table is loaded afterwards, and leaves a loaded table's data
  // alone. A failure is reported as a message, and the load may be tried again.
  virtual bool delayLoad();
  bool loadArray(const double* values, Shape shape);
  bool loadFile();
  bool loadFile(const char* table_name, const char* file_name);
  bool load_from(TableFile& file);
  // Overwrites the values of a loaded table without any check.
  void loadArray(std::span<const double> values);

  bool isLoaded() const { return loaded; }
  const char* getDescriptor() const { return descriptor.c_str(); }
  int inputs() const { return nipo; }
  Shape shape() const { return {nRows, nCols, nSlices}; }
  const std::vector<double>& matrix() const { return data; }

  // Whether the coefficients of all intervals are computed at the first evaluation.
  void setPrecalculate(bool wish) { precalculate = wish; }
  void forceRecalc(int axis) { caches[axis].changed = true; }

  // The rest needs a loaded table. These clamp their indices, which count grid points, except that
  // get_value's and `icol` count matrix rows and columns, as the results of the searches do.
  double get_u1(int i) const { return getU1(row_of(i)); }
  double get_u2(int j) const { return getU2(clamp_index(j, 1, nCols - 1) + 1); }
  double get_y(int i, int j) const { return data[get_index(i, j)]; }
  double get_value(int i, int j) const;
  std::size_t get_index(int i, int j) const { return getIndex(row_of(i), column_of(j)); }
  double find_u1(int icol, double y) const;
  int maxRowY(int i) const;
  int maxColumnY(int j) const;

  int sizeU1() const { return nRows - offset(); }
  int sizeU2() const { return isDataTable ? nCols : nCols - 1; }
  int sizeU3() const { return nSlices; }
  int sizeY() const { return nCols - 1; }

  int checkScopeU1(double u) const { return checkScope(u, u1_grid()); }
  int checkScopeU2(double u) const { return checkScope(u, u2_grid()); }

 protected:
  // Loads array data at once. A kind's constructor must then run its own set_up.
  CorvaneTable(int inputs, Interpolation method, AxisExtrapolation u1, const TableSource& source);

  // Reads the matrix from the file.
  virtual bool importFile();
  // Adapts the kind to data that have passed the checks; the last step of every load.
  virtual bool set_up() { return true; }

  bool has_file_type() const;
  static void report_no_memory_for_array();
  // Makes all checks of a new matrix.
  bool check_matrix();
  // The fatal error for a method that the named kind does not know.
  void report_unknown_method(const char* kind) const;

  // Unchecked access by matrix position, in the first slice.
  std::size_t getIndex(int i, int j) const {
    return (i - 1) * row_stride() + (j - 1) * column_stride();
  }
  double getY(int i, int j) const { return data[getIndex(i, j)]; }
  double getU1(int i) const { return getY(i, 1); }
  double getU2(int j) const { return getY(1, j); }
  std::ptrdiff_t row_stride() const { return columnMajor ? 1 : nCols; }
  std::ptrdiff_t column_stride() const { return columnMajor ? nRows : 1; }
  Line<double> row(int i) const { return {&data[getIndex(i, 1)], column_stride()}; }
  Line<double> column(int j) const { return {&data[getIndex(1, j)], row_stride()}; }
  Grid u1_grid() const { return {column(1), offset() + 1, nRows}; }
  Grid u2_grid() const { return {row(1), offset() + 1, nCols}; }

  // The upper end of the interval that holds `u` in the grid of u1 (X) or u2 (Z), and its lower
  // end.
  int getIndexX(double u) { return hunt_upper_end(u, u1_grid(), caches[0]); }
  int getIndexZ(double u) { return hunt_upper_end(u, u2_grid(), caches[1]); }
  int getIndexX2(double u) const { return find_lower_end(u, u1_grid(), caches[0].index); }
  int getIndexZ2(double u) const { return find_lower_end(u, u2_grid(), caches[1].index); }

  // Fills `records` with compute(i, j) for i below `rows` and j below `cols`, i running fastest. A
  // failure is reported and withdraws the wish to precalculate.
  template <class Record, class Compute>
  void preCalculate(std::vector<Record>& records, int rows, int cols, const char* kind,
                    const Compute& compute) {
    nCoeffRows = rows;
    nCoeffCols = cols;
    const std::size_t count = static_cast<std::size_t>(rows) * cols;
    records.clear();
    try {
      records.reserve(count);
    } catch (const std::bad_alloc&) {
      return give_up_precalculation(kind);
    }
    if (count == 0) return give_up_precalculation(kind);
    for (int j = 0; j < cols; ++j) {
      for (int i = 0; i < rows; ++i) records.push_back(compute(i, j));
    }
    precalculated = true;
  }
  // Whether `position` is one of the `count` from `first` on; reports the named index otherwise.
  static bool check_coefficient_index(int position, int first, int count, const char* index,
                                      const char* kind);

  bool loaded = false;
  bool isDataTable = false;
  bool precalculate = true;
  bool precalculated = false;
  int nCoeffRows = 0;
  int nCoeffCols = 0;
  std::string descriptor;
  std::string tableName;
  std::string fileName;
  TableType tableType;
  std::vector<double> data;
  bool columnMajor = false;  // Files are stored by columns, arrays by rows.
  int nipo;                  // The number of inputs; 0 is time, whose grid may repeat values.
  AxisExtrapolation u1_extrapolation;
  InterpolationClass ipoType;
  Interpolation interpMethod;
  int nRows = 0;
  int nCols = 0;
  int nSlices = 1;
  std::array<AxisCache, 2> caches;

 private:
  // The number of rows above the data: with two or more inputs the first row is the grid of u2.
  int offset() const { return nipo > 1 ? 1 : 0; }
  int row_of(int i) const { return clamp_index(i, 1, sizeU1()) + offset(); }
  int column_of(int j) const { return clamp_index(j, 2 - offset(), nCols - offset()) + offset(); }
  void give_up_precalculation(const char* kind);

  bool copy_array(const double* values, Shape shape);
  bool check_names() const;
  bool import_csv();
  bool import_named(TableFile& file);

  bool checkInterpParameters() const;
  bool checkDimensions() const;
  bool checkData() const;
  bool checkU1(int i) const;
  bool checkU2(int j) const;
  bool check_time(int i) const;
  void switch_to_linear_if_too_small();
};

}  // namespace tarnwick::corvane

/*
 * Opens one named table of a file in every supported form and queries it at ordinary, extreme and
 * invalid arguments. probe_file_tables runs each probe through run_both_ways, so a probe opens its
 * own table afresh for the returning and the unwinding run. The 1D, 2D and 3D probes stop early on
 * a table whose status is 0; otherwise they take their arguments from the table's own grid through
 * points_of. The results are dropped, as only the calls themselves matter.
 */
#include "fuzz/table_probe.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "fuzz/reader_input.h"
#include "rte/support/handle.h"
#include "tables/tblAccess.h"

namespace tarnwick::fuzz {
namespace {

using Table = Handle<void, CorvaneTableClose>;
using GridPoint = double (*)(void* table, int index);

constexpr int kFromFile = 2;  // The table type that reads `tableName` from `fileName`.
constexpr int kMethods1D = 6;
constexpr int kMethods2D = 3;
constexpr int kExtrapolations = 4;
// Points and columns beyond these, counted from either end, add time but rarely new paths.
constexpr int kEndPoints = 6;
constexpr int kMaxColumns = 6;
constexpr int kMaxDataValues = 1 << 12;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Indices that no table has: they must be clamped or refused.
constexpr std::array kHostileIndices = {INT_MIN, -1, 0, INT_MAX};

// The grid points nearest the ends of an axis, the middles between them, a point beyond each end,
// and the values that no grid holds.
std::vector<double> points_of(void* table, int size, GridPoint grid_point) {
  // These three are present even for an empty axis, where no grid point is read.
  std::vector<double> points = {kNaN, -kInfinity, kInfinity};
  for (int i = 1; i <= size; ++i) {
    // With 20 grid points, 1 to 6 and 15 to 20 are kept; with 12 or fewer, none is skipped. An
    // axis thus gives at most 28 points: 3 special values, 12 grid points, 11 middles and 2 beyond
    // the ends.
    if (i > kEndPoints && i <= size - kEndPoints) continue;
    const double u = grid_point(table, i);
    points.push_back(u);
    if (i < size) points.push_back(0.5 * (u + grid_point(table, i + 1)));
  }
  if (size > 0) {
    const double first = grid_point(table, 1);
    const double last = grid_point(table, size);
    // Adding the magnitude keeps the point outside the grid for large values, where a step of 1 is
    // lost in rounding. A first point of -5 gives -11, and one of 5 gives -1.
    points.push_back(first - 1 - std::abs(first));
    points.push_back(last + 1 + std::abs(last));
  }
  return points;
}

// The first and last few columns from 2 on.
std::vector<int> columns_of(void* table) {
  const int size_y = CorvaneTableSizeY(table);
  std::vector<int> columns;
  for (int icol = 2; icol <= size_y + 1; ++icol) {
    // With 20 result columns, numbered 2 to 21, this keeps 2 to 7 and 16 to 21.
    if (icol < 2 + kMaxColumns || icol > size_y + 1 - kMaxColumns) columns.push_back(icol);
  }
  return columns;
}

double grid_u1(void* table, int i) { return CorvaneTableGetU1(table, i); }
double grid_u2(void* table, int j) { return CorvaneTableGetU2(table, j); }

void probe_data_table(const std::string& file, const char* name) {
  const Table table(DataTableCreate("data", name, file.c_str()));
  const int rows = CorvaneTableSizeU1(table.get());
  const int cols = CorvaneTableSizeU2(table.get());
  // Dividing the limit avoids an int overflow in rows * cols, and cols > 0 must be tested first.
  // With 3 columns, up to 1365 rows pass, which makes 4095 values.
  if (rows > 0 && cols > 0 && rows <= kMaxDataValues / cols) {
    std::vector<double> values(static_cast<std::size_t>(rows) * cols);
    DataTableGetValues(table.get(), rows, cols, values.data());
  }
  for (const int index : kHostileIndices) {
    DataTableGetValue(table.get(), index, 1);
    DataTableGetValue(table.get(), 1, index);
  }
}

void probe_1d(const std::string& file, const char* name, int method) {
  // The two ends get different extrapolations, both within 1 to 4: method 1 gives 2 and 3, method
  // 3 gives 4 and 1.
  const int lower = 1 + method % kExtrapolations;
  const int upper = 1 + (method + 1) % kExtrapolations;
  const Table table(CorvaneTable1dCreate(method, lower, upper, kFromFile, "1D", name, file.c_str(),
                                         nullptr, nullptr));
  if (CorvaneTableGetStatus(table.get()) == 0) return;
  const std::vector<double> points =
      points_of(table.get(), CorvaneTableSizeU1(table.get()), grid_u1);
  for (const int icol : columns_of(table.get())) {
    for (const double u : points) {
      CorvaneTableInterp1(table.get(), icol, u);
      CorvaneTableInterp1Der(table.get(), icol, u, 1);
      CorvaneTableInterp1DerDer(table.get(), icol, u, 1, -1);
      CorvaneTableFindU1(table.get(), icol, u);
    }
    CorvaneTableMaxColY(table.get(), icol);
  }
  for (const double u : points) CorvaneTableCheckScopeU1(table.get(), u);
  // Comes last because, in the unwinding run, the first fatal error ends the probe. Only the
  // returning run goes on through all the indices.
  for (const int index : kHostileIndices) {
    CorvaneTableMaxRowY(table.get(), index);
    CorvaneTableGetY(table.get(), index, index);
    CorvaneTableInterp1(table.get(), index, 0);  // A fatal error unless the column exists.
  }
}

void probe_2d(const std::string& file, const char* name, int method) {
  const int lower = 1 + method % kExtrapolations;
  const int upper = 1 + (method + 1) % kExtrapolations;
  // The second pair is swapped, so that one table mixes the extrapolations: method 1 passes 2, 3,
  // 3, 2.
  const Table table(CorvaneTable2dCreate(method, lower, upper, upper, lower, kFromFile, "2D", name,
                                         file.c_str(), nullptr, nullptr));
  if (CorvaneTableGetStatus(table.get()) == 0) return;
  const std::vector<double> points1 =
      points_of(table.get(), CorvaneTableSizeU1(table.get()), grid_u1);
  const std::vector<double> points2 =
      points_of(table.get(), CorvaneTableSizeU2(table.get()), grid_u2);
  // With at most 28 points on each axis, there are at most 784 pairs.
  for (const double u1 : points1) {
    for (const double u2 : points2) {
      CorvaneTableInterp2(table.get(), u1, u2);
      CorvaneTableInterp2Der(table.get(), u1, u2, 1, -1);
      CorvaneTableInterp2DerDer(table.get(), u1, u2, 1, -1, 0.5, 2);
    }
    CorvaneTableCheckScopeU1(table.get(), u1);
  }
  for (const double u2 : points2) CorvaneTableCheckScopeU2(table.get(), u2);
}

void probe_3d(const std::string& file, const char* name, int method) {
  const int extrapolation = 1 + method % kExtrapolations;
  // The second method always differs from the first and stays within 1 to 3: methods 1, 2 and 3 go
  // with 3, 1 and 2.
  const Table table(CorvaneTable3dCreate(method, 1 + (method + 1) % kMethods2D, extrapolation,
                                         extrapolation, extrapolation, extrapolation, extrapolation,
                                         extrapolation, kFromFile, "3D", name, file.c_str(),
                                         nullptr, nullptr));
  if (CorvaneTableGetStatus(table.get()) == 0) return;
  const int slices = CorvaneTableSizeU3(table.get());
  // The cap of 6 grid points leaves at most 16 points. On a longer axis, the point past the last
  // one is measured from the sixth grid point, not from the axis end.
  const std::vector<double> points =
      points_of(table.get(), std::min(CorvaneTableSizeU1(table.get()), kEndPoints), grid_u1);
  // The first and last slices, then the numbers just outside them.
  for (const int k : {1, slices, 0, slices + 1}) {
    for (const double u : points) {
      // One value serves all three axes, which keeps the calls to 16 for each slice number instead
      // of 4096.
      CorvaneTableInterp3(table.get(), u, u, u);
      CorvaneTableInterp3Der(table.get(), u, -u, u, 1, 1, -1);
      CorvaneTable3CheckScopeU1(table.get(), k, u);
      CorvaneTable3CheckScopeU3(table.get(), u);
      CorvaneTable3FindU1(table.get(), 2, k, u);
    }
    CorvaneTable3GetY(table.get(), INT_MAX, INT_MIN, k);
    CorvaneTable3MaxRowY(table.get(), 1, k);
    CorvaneTable3MaxColY(table.get(), 2, k);
  }
}

}  // namespace

void probe_file_tables(const std::string& file, const char* name) {
  // Each probe has its own run, so a fatal error that unwinds one leaves the rest to go ahead. The
  // 13 probes make 26 runs for each table name.
  run_both_ways([&](bool /*unwinds*/) { probe_data_table(file, name); });
  for (int method = 1; method <= kMethods1D; ++method) {
    run_both_ways([&](bool /*unwinds*/) { probe_1d(file, name, method); });
  }
  for (int method = 1; method <= kMethods2D; ++method) {
    run_both_ways([&](bool /*unwinds*/) { probe_2d(file, name, method); });
    run_both_ways([&](bool /*unwinds*/) { probe_3d(file, name, method); });
  }
}

}  // namespace tarnwick::fuzz

// Construction of the base table, and access to its elements. Loading and the checks have files of
// their own.
#include "tables/CorvaneTable.h"

#include <atomic>

#include "tables/corvaneUtilities.h"
#include "tables/linear_formulas.h"
#include "tables/report.h"
#include "tables/text.h"

namespace tarnwick::corvane {
namespace {

void show_banner_once() {
  static constinit std::atomic<bool> shown = false;
  // The exchange sets the flag and returns its old value in one step, so of several threads
  // building tables at once just one prints.
  if (shown.exchange(true)) return;
  noteMsg("Ferrix.TBL v%d.%d.%d - interpolation tables\n", kVersion.major, kVersion.minor,
          kVersion.patch);
}

InterpolationClass class_of(Interpolation method) {
  if (method == Interpolation::Linear) return InterpolationClass::kLinear;
  if (method == Interpolation::ConstantSegments) return InterpolationClass::kConstant;
  // Every other number lands here too, even one that is no method; the check_method of a table
  // kind has to refuse it before evaluation.
  return InterpolationClass::kCubic;
}

// The last of equal values wins, and NaN never replaces another value.
int position_of_maximum(const Line<double>& line, int first, int last) {
  int best = first;
  for (int i = first + 1; i <= last; ++i) {
    // A NaN in the first place stays the best, because every comparison with it is false.
    if (line(i) >= line(best)) best = i;
  }
  return best;
}

}  // namespace

CorvaneTable::CorvaneTable(int inputs, Interpolation method, AxisExtrapolation u1,
                           const TableSource& source)
    : descriptor(text_or_empty(source.descriptor)),
      tableName(text_or_empty(source.tableName)),
      fileName(expand_path(source.fileName)),
      tableType(source.tableType),
      nipo(inputs),
      u1_extrapolation(u1),
      ipoType(class_of(method)),
      interpMethod(method) {
  // Both array types are copied, and the matrix is checked only if the copy succeeded. A file type
  // leaves `loaded` false for a later load. The kind's set_up cannot be reached from here, since a
  // virtual call in a base constructor stops at the base.
  if (tableType == TableType::FromArray || tableType == TableType::AccessArray) {
    loaded = copy_array(source.data, source.shape) && check_matrix();
  } else if (!has_file_type()) {
    abortMsg(
        "Argument 5 (tableType=%d) of function \"CorvaneTable:CorvaneTable\"\n"
        "has to be (1: FromArray, 2: FromFile, 3: AccessArray, or 4: AccessFile)\n",
        static_cast<int>(tableType));
  }
  show_banner_once();
}

double CorvaneTable::get_value(int i, int j) const {
  // These are matrix positions, so the grid's own row and column can be read: get_value(0, 0)
  // gives element (1, 1).
  return getY(clamp_index(i, 1, nRows), clamp_index(j, 1, nCols));
}

// Looks up the curve backwards, which presumes a column sorted by value. With values 10 and 20 at
// u1 = 1 and 3, y = 15 gives 2.
double CorvaneTable::find_u1(int icol, double y) const {
  const Line<double> values = column(clamp_index(icol, 2, nCols));
  const int first = offset() + 1;
  // Stepping back from the position found gives the lower end of an interval, but never a row
  // above the data. If that is the last row, there is no next one to interpolate with, as in a
  // table with a single data row.
  const int a = std::max(binarySearch(y, values, first, nRows) - 1, first);
  if (a == nRows) return getU1(a);
  return linearInterp(y, values(a), values(a + 1), getU1(a), getU1(a + 1));
}

// Takes a grid point but returns a matrix column; the search starts at 2 to pass over the u1
// values.
int CorvaneTable::maxRowY(int i) const { return position_of_maximum(row(row_of(i)), 2, nCols); }

int CorvaneTable::maxColumnY(int j) const {
  return position_of_maximum(column(column_of(j)), offset() + 1, nRows);
}

void CorvaneTable::report_unknown_method(const char* kind) const {
  abortMsg(
      "Unknown interpolation method (interpType=%d) in \"%s\"\n"
      "has to be 0 (linear), or 1 (cubic), or 2 (constant)\n",
      static_cast<int>(interpMethod), kind);
}

void CorvaneTable::give_up_precalculation(const char* kind) {
  // Without the wish, the kinds compute each interval's coefficients when it is needed, so
  // evaluation goes on. The counts were set before the attempt, so a zero among them tells an
  // empty table from a lack of memory.
  precalculate = false;
  warningMsg(nCoeffRows == 0 || nCoeffCols == 0
                 ? "Unable to precalculate coefficients (interpType=%d) in \"%s\"\n"
                 : "Not enough memory available to store coefficients (interpType=%d) in \"%s\"\n",
             static_cast<int>(ipoType), kind);
}

bool CorvaneTable::check_coefficient_index(int position, int first, int count, const char* index,
                                           const char* kind) {
  // Comparing the difference avoids a sum that could overflow. With first = 2 and count = 3,
  // positions 2 to 4 pass.
  if (position >= first && position - first < count) return true;
  warningMsg("Index out of range for precalculated coefficients (%s=%d) in \"%s\"\n", index,
             position, kind);
  return false;
}

}  // namespace tarnwick::corvane

// What a matrix must satisfy before a table counts as loaded.
#include "tables/CorvaneTable.h"
#include "tables/report.h"

namespace tarnwick::corvane {

bool CorvaneTable::check_matrix() {
  if (!checkInterpParameters() || !checkDimensions() || !checkData()) return false;
  // Only now, so that data which are refused leave the method as it was.
  switch_to_linear_if_too_small();
  return true;
}

bool CorvaneTable::checkInterpParameters() const {
  if (nipo < 0 || nipo > 3) {
    errorMsg(
        "Argument 1 (nipo=%d) of function \"CorvaneTable:CorvaneTable\"\n"
        "has to be 0 (time-interpolation), 1 (1D-interpolation),\n"
        "2 (2D-interpolation), or 3 (3D-interpolation).\n",
        nipo);
    return false;
  }
  if (ipoType < InterpolationClass::kLinear || ipoType > InterpolationClass::kConstant) {
    errorMsg(
        "Argument 1 (ipoType=%d) of function \"CorvaneTable:CorvaneTable\"\n"
        "has to be 0 (linear), or 1 (cubic), or 2 (constant)\n",
        static_cast<int>(ipoType));
    return false;
  }
  return true;
}

bool CorvaneTable::checkDimensions() const {
  if (nRows > offset() && nCols >= 2 && nSlices >= 1) return true;
  // The slices of a three-dimensional table are two-dimensional.
  const char* format =
      "Table \"%s(%d,%d)\" does not have appropriate\ndimensions for 2D interpolation.\n";
  if (nipo == 1) {
    format = "Table \"%s(%d,%d)\" does not have appropriate\ndimensions for 1D interpolation.\n";
  } else if (nipo == 0) {
    format = "Table \"%s(%d,%d)\" does not have appropriate\ndimensions for time interpolation.\n";
  }
  errorMsg(format, tableName.c_str(), nRows, nCols);
  return false;
}

void CorvaneTable::switch_to_linear_if_too_small() {
  const bool too_small = (nipo == 1 && nRows == 2) || (nipo == 2 && (nRows == 2 || nCols == 2));
  if (ipoType != InterpolationClass::kCubic || !too_small) return;
  warningMsg(nipo == 1
                 ? "Table \"%s(%d,%d)\" does not have appropriate\n"
                   "dimensions for 1D cubic interpolation.\nSwitching to linear interpolation!\n"
                 : "Table \"%s(%d,%d)\" does not have appropriate\n"
                   "dimensions for 2D cubic interpolation.\nSwitching to linear interpolation!\n",
             tableName.c_str(), nRows, nCols);
  ipoType = InterpolationClass::kLinear;
  interpMethod = Interpolation::Linear;
}

bool CorvaneTable::checkData() const {
  if (isDataTable) return true;
  for (int i = offset() + 1; i < nRows; ++i) {
    if (!(nipo == 0 ? check_time(i) : checkU1(i))) return false;
  }
  for (int j = 2; nipo == 2 && j < nCols; ++j) {
    if (!checkU2(j)) return false;
  }
  return true;
}

// A table of two rows may have any abscissas: equal ones make a step.
bool CorvaneTable::checkU1(int i) const {
  if (nRows <= 2 || !(getU1(i) >= getU1(i + 1))) return true;
  errorMsg(
      "The values of the first column of table \"%s(%d,%d)\" are\n"
      "NOT IN STRICT monotonically increasing order because:\n"
      "   (%d,1)=%23.15e >=\n   (%d,1)=%23.15e.\n",
      tableName.c_str(), nRows, nCols, i, getU1(i), i + 1, getU1(i + 1));
  return false;
}

bool CorvaneTable::checkU2(int j) const {
  if (!(getU2(j) >= getU2(j + 1))) return true;
  errorMsg(
      "The values of the first row of table \"%s(%d,%d)\" are\n"
      "NOT IN STRICT monotonically increasing order because:\n"
      "   (1,%d)=%23.15e >=\n   (1,%d)=%23.15e.\n",
      tableName.c_str(), nRows, nCols, j, getU2(j), j + 1, getU2(j + 1));
  return false;
}

bool CorvaneTable::check_time(int i) const {
  if (!(getU1(i) > getU1(i + 1))) return true;
  errorMsg(
      "The values of the first column of table \"%s(%d,%d)\" are\n"
      "NOT in monotonically increasing order because:\n"
      "   (%d,1)=%23.15e >\n   (%d,1)=%23.15e.\n",
      tableName.c_str(), nRows, nCols, i, getU1(i), i + 1, getU1(i + 1));
  return false;
}

}  // namespace tarnwick::corvane

// How a table gets its matrix from an array or a file.
#include <algorithm>
#include <string_view>

#include "tables/CorvaneTable.h"
#include "tables/TableCsvFile.h"
#include "tables/report.h"
#include "tables/table_file.h"
#include "tables/text.h"

namespace tarnwick::corvane {
namespace {

// Modelica models leave an unused name at "NoName".
bool checkName(std::string_view name) {
  return name != "NoName" && name.find_first_not_of(' ') != std::string_view::npos;
}

}  // namespace

bool CorvaneTable::has_file_type() const {
  return tableType == TableType::FromFile || tableType == TableType::AccessFile;
}

bool CorvaneTable::delayLoad() { return loaded || (has_file_type() && loadFile()); }

bool CorvaneTable::loadArray(const double* values, Shape shape) {
  if (!loaded) loaded = copy_array(values, shape) && check_matrix() && set_up();
  return loaded;
}

void CorvaneTable::loadArray(std::span<const double> values) {
  std::ranges::copy(values, data.begin());
}

bool CorvaneTable::copy_array(const double* values, Shape shape) {
  if (values == nullptr) shape = {};
  data.clear();
  columnMajor = false;
  nRows = shape.rows;
  nCols = shape.cols;
  nSlices = shape.slices;
  if (!checkDimensions()) return false;
  try {
    const std::size_t count = element_count(nRows, nCols, nSlices);
    data.assign(values, values + count);
  } catch (const std::bad_alloc&) {
    report_no_memory_for_array();
    return false;
  }
  return true;
}

void CorvaneTable::report_no_memory_for_array() {
  errorMsg("Not enough memory available to store array in memory.\n");
}

bool CorvaneTable::loadFile() {
  if (loaded) return true;
  try {
    loaded = check_names() && importFile() && check_matrix() && set_up();
  } catch (const std::bad_alloc&) {
    errorMsg("Not enough memory available to read matrix\nfrom file \"%s\".\n", fileName.c_str());
  }
  return loaded;
}

bool CorvaneTable::loadFile(const char* table_name, const char* file_name) {
  tableName = text_or_empty(table_name);
  fileName = text_or_empty(file_name);
  return loadFile();
}

bool CorvaneTable::load_from(TableFile& file) {
  if (!loaded) loaded = import_named(file) && check_matrix() && set_up();
  return loaded;
}

bool CorvaneTable::check_names() const {
  if (!checkName(fileName)) {
    errorMsg("The file name for a table (\"%s\") is not defined.\n", tableName.c_str());
    return false;
  }
  if (!checkName(tableName)) {
    errorMsg(
        "The file name (\"%s\") for a table is defined,\n"
        "but not the corresponding table name (tableName).\n",
        fileName.c_str());
    return false;
  }
  return true;
}

bool CorvaneTable::importFile() {
  if (format_of(fileName) == FileFormat::kCsv) return import_csv();
  const auto file = open_table_file(fileName);
  return file->isOpen() && import_named(*file);
}

bool CorvaneTable::import_csv() {
  TableCsvFile file(fileName);
  if (!file.isOpen()) return false;
  noteMsg("... \"%s\" loading data\n", fileName.c_str());
  // A data table is addressed by line number; in a grid, a heading would become a point at 0.
  data = file.readData(isDataTable ? TextLines::kKeepAsZeros : TextLines::kSkip);
  columnMajor = true;
  nRows = file.nRows();
  nCols = file.nCols();
  return true;
}

bool CorvaneTable::import_named(TableFile& file) {
  if (!file.findTable(tableName, /*check=*/true)) return false;
  noteMsg("... \"%s\" loading (\"%s\" for interpolation)\n", file.path().c_str(),
          tableName.c_str());
  columnMajor = true;
  nRows = file.nRows();
  nCols = file.nCols();
  return checkDimensions() && file.readData(data);
}

}  // namespace tarnwick::corvane

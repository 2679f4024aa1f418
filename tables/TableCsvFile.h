// A file that is one matrix, a line for each row. Fields are separated by commas or semicolons, in
// a line without those by '|' or ':', and otherwise by white space. An empty or text field is 0.
#pragma once

#include <string>
#include <vector>

#include "tables/input_file.h"

namespace tarnwick::corvane {

// What becomes of the lines without any number, such as headings and empty lines.
enum class TextLines { kSkip, kKeepAsZeros };

class TableCsvFile {
 public:
  explicit TableCsvFile(const std::string& path);

  bool isOpen() const { return file_.is_open(); }

  // The matrix in column-major order, short rows padded with zeros. Throws std::bad_alloc when it
  // does not fit into memory, or is huge and mostly padding.
  std::vector<double> readData(TextLines text_lines);
  int nRows() const { return rows_; }
  int nCols() const { return cols_; }

 private:
  InputFile file_;
  int rows_ = 0;
  int cols_ = 0;
};

}  // namespace tarnwick::corvane

/*
 * Finds named tables in a text file and reads their numbers into a column-major matrix. Headers
 * are collected in a map as the file is scanned, and each search resumes where the last one
 * stopped. findTable sets the size and moves the file to the first value, so readData must
 * directly follow a successful findTable.
 */
#include "tables/TableTxtFile.h"

#include <cmath>

#include "tables/report.h"
#include "tables/text.h"

namespace tarnwick::corvane {
namespace {

constexpr std::string_view kHeaderStart = "double ";

bool tableStart(std::string_view line) { return line.starts_with(kHeaderStart); }

std::string deblank(std::string_view text) {
  std::string result(text);
  std::erase_if(result, [](char c) { return c == ' ' || c == '\t'; });
  return result;
}

bool starts_with_letter(std::string_view text) {
  const char c = text.empty() ? ' ' : text.front();
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Appends the numbers of a line, up to a comment or the end of the row. False at any other word.
bool append_values(std::string_view line, std::size_t cols, std::vector<double>& values) {
  // The row test divides by cols, which must not be 0. It follows the push because at the start of
  // a row the count is already a multiple of cols. With cols = 2, "1 2 note" ends after the 2 and
  // the word is not looked at.
  do {
    line = ltrim(line);
    if (line.empty() || line.starts_with('#')) return true;
    const std::optional<double> value = take_double(line);
    // "inflow" is a word, not infinity.
    if (!value || (!std::isfinite(*value) && starts_with_letter(line))) return false;
    values.push_back(*value);
  } while (values.size() % cols != 0);
  return true;
}

}  // namespace

TableTxtFile::TableTxtFile(const std::string& path) : TableFile(path), file_(path) {
  if (!file_.is_open()) {
    errorMsg("TableTxtFile:: Unable to open file: \"%s\"\n", path.c_str());
  } else if (file_.getNextLine()) {
    // An empty file does not get here and stays invalid.
    valid_ = file_.line() == "#1";
    if (!valid_) errorMsg("TableTxtFile:: Invalid file format: \"%s\"\n", path.c_str());
  }
}

bool TableTxtFile::findTable(const std::string& name, bool check) {
  table_name_ = name;
  const Header* header = find_header(name);
  if (header == nullptr) {
    if (check) {
      errorMsg("TableTxtFile:: Table (%s) not found in file: %s\n", name.c_str(), path_.c_str());
    }
    return false;
  }
  rows_ = header->rows;
  cols_ = header->cols;
  file_.seek(header->first_value);
  return true;
}

const TableTxtFile::Header* TableTxtFile::find_header(const std::string& name) {
  // Reading values moves the file, so the search first returns to its own mark.
  file_.seek(searched_);
  bool found = headers_.contains(name);
  while (!found && file_.getNextLine()) {
    if (!tableStart(file_.line())) continue;
    note_header(file_.line());
    found = headers_.contains(name);
  }
  searched_ = file_.position();
  // Pointers to the elements of an unordered_map survive later insertions.
  return found ? &headers_.at(name) : nullptr;
}

// The first header of a name counts. A dimension that is missing is 0.
void TableTxtFile::note_header(std::string_view line) {
  line.remove_prefix(kHeaderStart.size());
  const std::size_t parenthesis = line.find('(');
  if (parenthesis == std::string_view::npos) return;

  // For example, "2, 3) # rows" becomes "2,3)#rows", which gives 2 and, after the comma, 3.
  const std::string dimensions = deblank(line.substr(parenthesis + 1));
  std::string_view rest = dimensions;
  Header header{.rows = take_int(rest).value_or(0), .first_value = file_.position()};
  if (rest.starts_with(',')) {
    rest.remove_prefix(1);
    header.cols = take_int(rest).value_or(0);
  }
  headers_.try_emplace(std::string(rtrim(line.substr(0, parenthesis))), header);
}

// Memory grows with the values that are really there, whatever the header claims.
std::vector<double> TableTxtFile::read_by_rows(std::size_t count) {
  std::vector<double> values;
  // Stopping at the next header keeps a short table from taking its neighbour's values.
  while (values.size() < count && file_.getNextLine() && !tableStart(file_.line())) {
    if (!append_values(file_.line(), cols_, values)) break;
  }
  return values;
}

bool TableTxtFile::readData(std::vector<double>& values) {
  const std::size_t count = element_count(rows_, cols_);
  const std::vector<double> by_rows = read_by_rows(count);
  if (by_rows.size() < count) {
    errorMsg("TableTxtFile:: Table (%s) defined as (%d,%d), but only %d rows found.\n",
             table_name_.c_str(), rows_, cols_, static_cast<int>(by_rows.size() / cols_));
    return false;
  }
  // Rows become columns here: in a table of 2 rows and 3 columns the first value of the second row
  // moves from index 3 to index 1.
  values.resize(count);
  for (int i = 0; i < rows_; ++i) {
    for (int j = 0; j < cols_; ++j) values[j * rows_ + i] = by_rows[i * cols_ + j];
  }
  return true;
}

}  // namespace tarnwick::corvane

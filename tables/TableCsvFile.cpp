#include "tables/TableCsvFile.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <utility>

#include "tables/report.h"
#include "tables/table_file.h"
#include "tables/text.h"

namespace tarnwick::corvane {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// One long line and many short ones would let a small file claim gigabytes.
constexpr std::size_t kMaxPadding = std::size_t{1} << 24;

struct Row {
  std::vector<double> values;
  bool has_number = false;
};

// Turns every run of blanks and control characters into one blank, and drops those at the ends.
std::string squeeze(std::string_view line) {
  std::string result;
  for (const char c : line) {
    if (static_cast<unsigned char>(c) > ' ' && c != '\x7F') {
      result += c;
    } else if (!result.empty() && !result.ends_with(' ')) {
      result += ' ';
    }
  }
  if (result.ends_with(' ')) result.pop_back();
  return result;
}

std::string_view separators_of(std::string_view line) {
  for (const std::string_view separators : {",;", "|:"}) {
    if (line.find_first_of(separators) != std::string_view::npos) return separators;
  }
  return " ";
}

// Takes a field and its separator off the line, and returns the field without any quotes around it.
std::string_view take_field(std::string_view& line, std::string_view separators) {
  line = ltrim(line);
  const std::size_t closing_quote = line.starts_with('"') ? line.find('"', 1) : 0;
  const bool quoted = closing_quote != 0 && closing_quote != std::string_view::npos;
  const std::size_t end = line.find_first_of(separators, quoted ? closing_quote : 0);
  const std::string_view field = quoted ? line.substr(1, closing_quote - 1) : line.substr(0, end);
  line = end != std::string_view::npos ? line.substr(end + 1) : std::string_view();
  return field;
}

// A field gives its numbers when it holds nothing else ("inflow" is not infinity), or else one 0.
void append_field(std::string_view field, Row& row) {
  const std::size_t start = row.values.size();
  while (const std::optional<double> value = take_double(field)) {
    row.values.push_back(*value);
    if (!field.starts_with(' ')) break;
  }
  if (row.values.size() > start && ltrim(field).empty()) {
    row.has_number = true;
  } else {
    row.values.resize(start);
    row.values.push_back(0);
  }
}

Row parseLine(std::string_view line) {
  const std::string_view separators = separators_of(line);
  Row row;
  while (!line.empty()) append_field(take_field(line, separators), row);
  return row;
}

}  // namespace

TableCsvFile::TableCsvFile(const std::string& path) : file_(path) {
  if (!isOpen()) errorMsg("TableCsvFile:: Unable to open file: \"%s\"\n", path.c_str());
}

std::vector<double> TableCsvFile::readData(TextLines text_lines) {
  std::vector<std::vector<double>> rows;
  std::size_t cols = 0;
  std::size_t fields = 0;
  file_.seek(0);
  while (file_.getNextLine()) {
    std::string_view line = file_.line();
    if (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
    Row row = parseLine(squeeze(line));
    if (!row.has_number && text_lines == TextLines::kSkip) continue;
    cols = std::max(cols, row.values.size());
    fields += row.values.size();
    rows.push_back(std::move(row.values));
  }

  const std::size_t count = element_count(rows.size(), cols);
  if (count - fields > std::max(fields, kMaxPadding)) throw std::bad_alloc();
  std::vector<double> values(count);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t j = 0; j < rows[i].size(); ++j) values[j * rows.size() + i] = rows[i][j];
  }
  rows_ = static_cast<int>(rows.size());
  cols_ = static_cast<int>(cols);
  return values;
}

}  // namespace tarnwick::corvane

// The text table format:
//
//   #1
//   double name(2,3)  # rows, columns
//   0 1.5 2           # A line holds at most one row,
//   1 2.5             # and a row may go on
//     4               # over several lines.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "tables/input_file.h"
#include "tables/table_file.h"

namespace tarnwick::corvane {

class TableTxtFile final : public TableFile {
 public:
  explicit TableTxtFile(const std::string& path);

  bool isOpen() const override { return valid_; }
  bool findTable(const std::string& name, bool check) override;
  bool readData(std::vector<double>& values) override;

 private:
  struct Header {
    int rows = 0;
    int cols = 0;
    long first_value = 0;  // The position of the line after the header.
  };

  const Header* find_header(const std::string& name);
  void note_header(std::string_view line);
  std::vector<double> read_by_rows(std::size_t count);

  InputFile file_;
  bool valid_ = false;
  // The headers before `searched_`, so that finding all slices of a table reads the file once.
  std::unordered_map<std::string, Header> headers_;
  long searched_ = 0;
};

}  // namespace tarnwick::corvane

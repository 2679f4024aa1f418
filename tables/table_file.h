// What the readers of table files have in common. They report every problem of a file as a message,
// and throw std::bad_alloc for a matrix that does not fit into memory.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::corvane {

enum class FileFormat { kText, kCsv, kMat };

// By the first three letters of the extension, all in one case.
FileFormat format_of(std::string_view path);

// The product of dimensions that are not negative. Tables are indexed with int, so a larger product
// throws std::bad_alloc.
std::size_t element_count(std::size_t rows, std::size_t cols, std::size_t slices = 1);

// A file that holds matrices under names.
class TableFile {
 public:
  explicit TableFile(std::string path) : path_(std::move(path)) {}
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;
  virtual ~TableFile() = default;

  const std::string& path() const { return path_; }
  virtual bool isOpen() const = 0;

  // Without `check` nothing is reported, and whatever has the name counts as a table.
  virtual bool findTable(const std::string& name, bool check) = 0;

  // The table found last. Its dimensions are those that the file claims and must be positive before
  // it is read; the values come in column-major order.
  int nRows() const { return rows_; }
  int nCols() const { return cols_; }
  virtual bool readData(std::vector<double>& values) = 0;

 protected:
  std::string path_;
  std::string table_name_;
  int rows_ = 0;
  int cols_ = 0;
};

// The MAT reader for a MAT file, the text reader for any other.
std::unique_ptr<TableFile> open_table_file(const std::string& path);

}  // namespace tarnwick::corvane

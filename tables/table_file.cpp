#include "tables/table_file.h"

#include <climits>
#include <new>

#include "tables/TableMatFile.h"
#include "tables/TableTxtFile.h"

namespace tarnwick::corvane {

FileFormat format_of(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return FileFormat::kText;
  const std::string_view extension = path.substr(dot, 4);
  if (extension == ".mat" || extension == ".MAT") return FileFormat::kMat;
  return extension == ".csv" || extension == ".CSV" ? FileFormat::kCsv : FileFormat::kText;
}

std::size_t element_count(std::size_t rows, std::size_t cols, std::size_t slices) {
  std::size_t count = 1;
  for (const std::size_t factor : {rows, cols, slices}) {
    if (factor > INT_MAX || count * factor > INT_MAX) throw std::bad_alloc();
    count *= factor;
  }
  return count;
}

std::unique_ptr<TableFile> open_table_file(const std::string& path) {
  if (format_of(path) == FileFormat::kMat) return std::make_unique<TableMatFile>(path);
  return std::make_unique<TableTxtFile>(path);
}

}  // namespace tarnwick::corvane

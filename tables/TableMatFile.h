// MAT files of versions 4 and 5. A table is a real matrix of doubles, named by its variable or by a
// dotted path through structures.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tables/matio_library.h"
#include "tables/table_file.h"

namespace tarnwick::corvane {

class TableMatFile final : public TableFile {
 public:
  // A damaged file is a fatal error.
  explicit TableMatFile(const std::string& path);

  bool isOpen() const override { return file_ != nullptr; }
  bool findTable(const std::string& name, bool check) override;
  bool readData(std::vector<double>& values) override;

 private:
  matvar_t* resolve(const std::string& name, bool whole_path);
  bool check_variable() const;
  int read_rows(std::vector<double>& values);

  Matio matio_{};
  long file_size_ = 0;
  std::unique_ptr<mat_t, decltype(Matio::close)> file_{nullptr, nullptr};
  // The variable that the last name began with, and the table in it.
  std::string top_name_;
  std::unique_ptr<matvar_t, decltype(Matio::free_variable)> top_{nullptr, nullptr};
  matvar_t* current_ = nullptr;
};

}  // namespace tarnwick::corvane

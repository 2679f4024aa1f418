#include "tables/TableMatFile.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>

#include "tables/input_file.h"
#include "tables/mat_integrity.h"
#include "tables/report.h"

namespace tarnwick::corvane {
namespace {

// A NaN that no computation produces. It marks the elements that matio has not written.
constexpr std::uint64_t kUnreadBits = 0x7FF8'7AB1'E0DD'BA11;
// An element takes at least a byte, and deflate shrinks data by no more than this.
constexpr std::size_t kMaxElementsPerByte = 1032;

// The parts between the dots that are not empty, or else the whole name.
std::vector<std::string> components_of(const std::string& name) {
  std::vector<std::string> components;
  for (std::size_t end = 0; end < name.size();) {
    const std::size_t start = name.find_first_not_of('.', end);
    if (start == std::string::npos) break;
    end = name.find('.', start);
    components.push_back(name.substr(start, end - start));
  }
  if (components.empty()) components.push_back(name);
  return components;
}

int dimension(const matvar_t& variable, int axis) {
  if (axis >= variable.rank || variable.dims == nullptr) return 0;
  return static_cast<int>(std::min<std::size_t>(variable.dims[axis], INT_MAX));
}

bool is_single_structure(const matvar_t* variable) {
  return variable != nullptr && variable->class_type == MAT_C_STRUCT && variable->rank == 2 &&
         dimension(*variable, 0) == 1 && dimension(*variable, 1) == 1 && variable->data != nullptr;
}

}  // namespace

TableMatFile::TableMatFile(const std::string& path) : TableFile(path) {
  InputFile bytes(path);
  const MatCondition condition =
      bytes.is_open() ? examine_mat_file(bytes) : MatCondition::kNoMatFile;
  if (condition == MatCondition::kDamaged) {
    abortMsg("TableMatFile:: File is truncated or damaged: \"%s\"\n", path.c_str());
    return;
  }
  if (const auto matio = condition == MatCondition::kIntact ? load_matio() : std::nullopt) {
    matio_ = *matio;
    file_size_ = bytes.size();
    file_ = {matio_.open(path.c_str(), MAT_ACC_RDONLY), matio_.close};
  }
  if (file_ == nullptr) errorMsg("TableMatFile:: Unable to open file: \"%s\"\n", path.c_str());
}

bool TableMatFile::findTable(const std::string& name, bool check) {
  table_name_ = name;
  current_ = resolve(name, /*whole_path=*/!check);
  if (current_ != nullptr && (!check || check_variable())) {
    rows_ = dimension(*current_, 0);
    cols_ = dimension(*current_, 1);
    return true;
  }
  if (check) {
    errorMsg("TableMatFile:: Table (%s) not found in file: %s\n", name.c_str(), path_.c_str());
  }
  return false;
}

// What follows a component that is not a single structure is ignored, unless the whole path is
// asked for: counting the slices of "matrix.name" would otherwise find one for every number.
matvar_t* TableMatFile::resolve(const std::string& name, bool whole_path) {
  std::vector<std::string> components = components_of(name);
  // Slices may be fields of one structure, which is then read only once.
  if (top_ == nullptr || top_name_ != components.front()) {
    top_name_ = components.front();
    top_ = {matio_.read_info(file_.get(), top_name_.c_str()), matio_.free_variable};
  }
  matvar_t* variable = top_.get();
  for (std::size_t i = 1; i < components.size(); ++i) {
    if (!is_single_structure(variable)) return whole_path ? nullptr : variable;
    variable = matio_.get_struct_field(variable, components[i].data(), MAT_BY_NAME, 0);
  }
  return variable;
}

bool TableMatFile::check_variable() const {
  const char* name = table_name_.c_str();
  if (current_->rank != 2) {
    errorMsg("TableMatFile:: Table (%s) is not the required rank > 2.\n", name);
  } else if (current_->class_type != MAT_C_DOUBLE) {
    errorMsg("TableMatFile:: Table (%s) is not the required double precision type.\n", name);
  } else if (current_->isComplex != 0) {
    errorMsg("TableMatFile:: Table (%s) can not be complex.\n", name);
  } else {
    return true;
  }
  return false;
}

bool TableMatFile::readData(std::vector<double>& values) {
  try {
    const int complete_rows = read_rows(values);
    if (complete_rows == rows_) return true;
    errorMsg("TableMatFile:: Table (%s) defined as (%d,%d), but only %d rows found.\n",
             table_name_.c_str(), rows_, cols_, complete_rows);
  } catch (const std::bad_alloc&) {
    errorMsg("TableMatFile:: Not enough memory available to store array in memory.\n");
  }
  return false;
}

// Returns the number of complete rows. One call reads them all, because every call inflates a
// compressed variable from its start.
int TableMatFile::read_rows(std::vector<double>& values) {
  const std::size_t count = element_count(rows_, cols_);
  if (count / kMaxElementsPerByte > static_cast<std::size_t>(file_size_)) return 0;
  values.assign(count, std::bit_cast<double>(kUnreadBits));
  const int status =
      matio_.read_data_linear(file_.get(), current_, values.data(), 0, 1, static_cast<int>(count));
  if (status != 0) return 0;

  const auto last_column = values.end() - rows_;
  const auto unread = std::ranges::find(
      values, kUnreadBits, [](double value) { return std::bit_cast<std::uint64_t>(value); });
  return unread < last_column ? 0 : static_cast<int>(unread - last_column);
}

}  // namespace tarnwick::corvane

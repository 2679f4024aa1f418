// What the workbook tests share: a handle, its file and its reports.
#pragma once

#include <gmock/gmock.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "rte/support/handle.h"
#include "tests/harness/modelica_reports.h"
#include "tests/harness/temporary_directory.h"
#include "xlsx/xlsxAccess.h"

namespace tarnwick::test {

using Values = std::vector<double>;
using Shape = std::array<int, 2>;

class WorkbookFixture : public testing::Test {
 protected:
  // Arrays start with this value, to show that a call writes every element.
  static constexpr double kUnwritten = -99;

  void open(int verbose = 1) {
    book.reset(xlsxAccessCreate(file.c_str(), verbose));
    reports.messages.clear();  // The first workbook of the process shows the banner.
    reports.errors.clear();
  }

  double number(const char* path) const { return xlsxAccessGetDouble(book.get(), path); }
  std::string text(const char* path) const { return xlsxAccessGetString(book.get(), path); }
  bool exists(const char* path) const { return xlsxAccessVariableExists(book.get(), path) == 1; }

  Shape shape(const char* path) const {
    Shape extents{};
    xlsxAccessArrayShape(book.get(), path, extents.data());
    return extents;
  }

  Values vector(const char* path, int n) const {
    Values values(n, kUnwritten);
    xlsxAccessGetArray(book.get(), path, n, values.data());
    return values;
  }

  Values matrix(const char* path, int rows, int cols) const {
    Values values(rows * cols, kUnwritten);
    xlsxAccessGetArray2(book.get(), path, rows, cols, values.data());
    return values;
  }

  // The messages since the last call, joined.
  std::string take_messages() {
    std::string joined;
    for (const std::string& message : std::exchange(reports.messages, {})) joined += message;
    return joined;
  }

  ModelicaReports reports;
  TemporaryDirectory directory;
  std::string file = directory.path_of("book.xlsx");
  Handle<void, xlsxAccessDestroy> book;
};

}  // namespace tarnwick::test

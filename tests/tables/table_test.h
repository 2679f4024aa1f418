// Tables made through the flat interface, with their reports collected.
#pragma once

#include <gmock/gmock.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tables/tblAccess.h"
#include "tests/harness/modelica_reports.h"
#include "tests/harness/temporary_directory.h"

namespace tarnwick::test {

enum Method { kLinear = 1, kAkima, kConstant, kFritschButland, kSteffen, kMakima };
enum Beyond { kHold = 1, kContinue, kPeriodic, kRefuse };
enum Source { kFromArray = 1, kFromFile };

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

using Values = std::vector<double>;

class TableTest : public testing::Test {
 protected:
  // The table is closed at the end of the test.
  void* own(void* table) { return tables_.emplace_back(table, CorvaneTableClose).get(); }

  void* curve(int method, int beyond, const Values& data, int cols = 2) {
    const int sizes[] = {static_cast<int>(data.size()) / cols, cols};
    return own(CorvaneTable1dCreate(method, beyond, beyond, kFromArray, "label", "t", nullptr,
                                    data.data(), sizes));
  }

  void* surface(int method, int beyond, const Values& data, int cols) {
    const int sizes[] = {static_cast<int>(data.size()) / cols, cols};
    return own(CorvaneTable2dCreate(method, beyond, beyond, beyond, beyond, kFromArray, "label",
                                    "t", nullptr, data.data(), sizes));
  }

  void* file_curve(const std::string& path, const char* name = "t") {
    return own(CorvaneTable1dCreate(kLinear, kContinue, kContinue, kFromFile, "label", name,
                                    path.c_str(), nullptr, nullptr));
  }

  // The matrix of a one-dimensional or data table, row by row; empty when it does not load.
  static Values matrix_of(void* table) {
    if (CorvaneTableGetStatus(table) == 0) return {};
    const int rows = CorvaneTableSizeU1(table);
    const int cols = CorvaneTableSizeY(table) + 1;
    Values values(rows * cols);
    DataTableGetValues(table, rows, cols, values.data());
    return values;
  }

  // Whether a message since the last call contains `text`.
  testing::AssertionResult said(const std::string& text) {
    std::string all;
    for (const std::string& message : std::exchange(reports.messages, {})) all += message;
    return testing::AssertionResult(all.find(text) != std::string::npos) << "messages: " << all;
  }

  ModelicaReports reports;
  TemporaryDirectory directory;

 private:
  std::vector<std::unique_ptr<void, void (*)(void*)>> tables_;
};

// The central difference of a function of time at 0.
template <class Function>
double rate_of(const Function& f) {
  constexpr double kStep = 1e-6;
  return (f(kStep) - f(-kStep)) / (2 * kStep);
}

// The matrix of a two-dimensional table of z(u1, u2).
template <class Function>
Values tabulate(const Values& u1, const Values& u2, const Function& z, double corner = 0) {
  Values data = {corner};
  for (const double y : u2) data.push_back(y);
  for (const double x : u1) {
    data.push_back(x);
    for (const double y : u2) data.push_back(z(x, y));
  }
  return data;
}

}  // namespace tarnwick::test

// How the table and workbook libraries in the built archive scale: a lookup should grow with the
// logarithm of the rows, and reading a workbook in proportion to its cells, whether the unit reads
// the file afresh or has its content from before.

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "benchmarks/loaded_unit.h"
#include "tables/tblAccess.h"
#include "tests/harness/hidden_function.h"
#include "tests/harness/temporary_directory.h"
#include "xlsx/xlsxAccess.h"

// The unit's own copy of a declared function, which the unit does not export.
#define UNITS_OWN(function) reinterpret_cast<decltype(&function)>(units_own(#function))

namespace tarnwick {
namespace {

void* units_own(const char* name) {
  const Handle<void, dlclose> library(dlopen(unit().library_file().c_str(), RTLD_NOW));
  return test::hidden_function(library.get(), unit().library_file(), name);
}

// Steps of the golden ratio scatter the lookups, so that remembering the last interval is no help.
// The iteration is a function of its own for callgrind (count_instructions.sh).
[[gnu::noinline]] void look_up_next(decltype(&CorvaneTableInterp1) interpolate, void* table,
                                    double& u) {
  u += std::numbers::phi - 1;
  if (u >= 1) u -= 1;
  benchmark::DoNotOptimize(interpolate(table, 2, u));
}

void table_lookup(benchmark::State& state) {
  constexpr int kLinear = 1;
  constexpr int kHold = 1;
  constexpr int kFromArray = 1;
  const int rows = static_cast<int>(state.range(0));
  std::vector<double> data;
  for (int i = 0; i < rows; ++i) data.insert(data.end(), {1.0 * i / rows, std::sqrt(i)});
  void* table = UNITS_OWN(CorvaneTable1dCreate)(kLinear, kHold, kHold, kFromArray, "roots", "", "",
                                                data.data(), std::array{rows, 2}.data());
  const auto interpolate = UNITS_OWN(CorvaneTableInterp1);
  double u = 0;
  interpolate(table, 2, u);  // The first lookup prepares the table.
  for (auto _ : state) look_up_next(interpolate, table, u);
  UNITS_OWN(CorvaneTableClose)(table);
}
BENCHMARK(table_lookup)->Arg(100)->Arg(100'000);

void write_workbook(const std::string& file, int rows, int columns) {
  lxw_workbook* workbook = workbook_new(file.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Roots");
  for (int i = 0; i < rows * columns; ++i) {
    worksheet_write_number(sheet, i / columns, static_cast<lxw_col_t>(i % columns), std::sqrt(i),
                           nullptr);
  }
  workbook_close(workbook);
}

// A workbook of one sheet, and the unit's functions that read it all.
class Roots {
 public:
  static constexpr int kColumns = 20;  // A to T.

  explicit Roots(int cells) : rows_(cells / kColumns) {
    write_workbook(file_, rows_, kColumns);
    bytes_ = directory_.read("roots.xlsx");
  }

  void read_first(std::span<double> cells) const {
    void* workbook = create_(file_.c_str(), 0);
    read_(workbook, range_.c_str(), rows_, kColumns, cells.data());
    destroy_(workbook);
  }

  // The iteration of the benchmarks, a function of its own for callgrind (count_instructions.sh).
  [[gnu::noinline]] void read_all(std::span<double> cells) const { read_first(cells); }

  // Gives the file bytes that the unit has not read, so that it loads them afresh. They differ in
  // the archive's comment, which counts the calls in the process. The file as written has no
  // comment, so its last two bytes are the comment's length.
  void change_bytes() const {
    constexpr int kCommentLength = 12;
    static long changes = 0;
    std::string bytes = bytes_;
    bytes.back() = kCommentLength;
    const std::string count = std::to_string(++changes);
    bytes += std::string(kCommentLength - count.size(), '0') + count;
    directory_.write("roots.xlsx", bytes);
  }

 private:
  const int rows_;
  const test::TemporaryDirectory directory_;
  const std::string file_ = directory_.path_of("roots.xlsx");
  const std::string range_ = "Roots!A1:T" + std::to_string(rows_);
  std::string bytes_;
  decltype(&xlsxAccessCreate) create_ = UNITS_OWN(xlsxAccessCreate);
  decltype(&xlsxAccessGetArray2) read_ = UNITS_OWN(xlsxAccessGetArray2);
  decltype(&xlsxAccessDestroy) destroy_ = UNITS_OWN(xlsxAccessDestroy);
};

void check_read(benchmark::State& state, std::span<const double> cells) {
  if (cells.back() == 0) state.SkipWithError("The workbook was not read.");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Each iteration reads a file that the unit has not read before.
void workbook_read(benchmark::State& state) {
  const Roots roots(static_cast<int>(state.range(0)));
  std::vector<double> cells(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    roots.change_bytes();
    state.ResumeTiming();
    roots.read_all(cells);
  }
  check_read(state, cells);
}
BENCHMARK(workbook_read)->Arg(2'000)->Arg(200'000)->Unit(benchmark::kMicrosecond);

// Each iteration reads the same file, whose content the unit keeps from a first reading.
void workbook_read_again(benchmark::State& state) {
  const Roots roots(static_cast<int>(state.range(0)));
  std::vector<double> cells(state.range(0));
  roots.read_first(cells);
  for (auto _ : state) roots.read_all(cells);
  check_read(state, cells);
}
BENCHMARK(workbook_read_again)->Arg(2'000)->Arg(200'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarnwick

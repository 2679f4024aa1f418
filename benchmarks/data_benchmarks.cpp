// How the table and workbook libraries in the built archive scale: a lookup should grow with the
// logarithm of the rows, and reading a workbook in proportion to its cells.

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
#include "tests/harness/temporary_directory.h"
#include "xlsx/xlsxAccess.h"

// The unit's own copy of a declared function.
#define EXPORTED(function) reinterpret_cast<decltype(&function)>(exported(#function))

namespace tarnwick {
namespace {

void* exported(const char* name) {
  const Handle<void, dlclose> library(dlopen(unit().library_file().c_str(), RTLD_NOW));
  return dlsym(library.get(), name);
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
  void* table = EXPORTED(CorvaneTable1dCreate)(kLinear, kHold, kHold, kFromArray, "roots", "", "",
                                               data.data(), std::array{rows, 2}.data());
  const auto interpolate = EXPORTED(CorvaneTableInterp1);
  double u = 0;
  interpolate(table, 2, u);  // The first lookup prepares the table.
  for (auto _ : state) look_up_next(interpolate, table, u);
  EXPORTED(CorvaneTableClose)(table);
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
struct Roots {
  static constexpr int kColumns = 20;  // A to T.

  explicit Roots(int cells) : rows(cells / kColumns) { write_workbook(file, rows, kColumns); }

  // The iteration of the benchmark, a function of its own for callgrind (count_instructions.sh).
  [[gnu::noinline]] void read_all(std::span<double> cells) const {
    void* workbook = create(file.c_str(), 0);
    read(workbook, range.c_str(), rows, kColumns, cells.data());
    destroy(workbook);
  }

  const int rows;
  const test::TemporaryDirectory directory;
  const std::string file = directory.path_of("roots.xlsx");
  const std::string range = "Roots!A1:T" + std::to_string(rows);
  decltype(&xlsxAccessCreate) create = EXPORTED(xlsxAccessCreate);
  decltype(&xlsxAccessGetArray2) read = EXPORTED(xlsxAccessGetArray2);
  decltype(&xlsxAccessDestroy) destroy = EXPORTED(xlsxAccessDestroy);
};

void workbook_read(benchmark::State& state) {
  const Roots roots(static_cast<int>(state.range(0)));
  std::vector<double> cells(state.range(0));
  for (auto _ : state) roots.read_all(cells);
  if (cells.back() == 0) state.SkipWithError("The workbook was not read.");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(workbook_read)->Arg(2'000)->Arg(200'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarnwick

// What a sweep over designs costs, measured through the built archive.
//
// The floor is what reading the four workbooks from scratch costs. A design should take at most 0.3
// times as long as the floor, and as many instructions, since the unit reads each workbook file
// only once; a re-evaluation at most a fiftieth of a design. Reading a current value should take
// at most 150 instructions (count_instructions.sh counts them), and an initialized instance at most
// 4 MiB. A design whose workbook files are large should cost no more than reading them in place,
// and grow smoothly with their size.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <minizip/zip.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchmarks/loaded_unit.h"
#include "benchmarks/workbook_floor.h"
#include "host/instance.h"
#include "tests/harness/temporary_directory.h"

namespace tarnwick {
namespace {

void check(fmi2Status status) {
  if (status != fmi2OK) throw std::runtime_error("The unit reports a problem.");
}

// Reads all outputs in one call.
class Results {
 public:
  Results() {
    for (const host::Variable& variable : unit().description().variables()) {
      if (variable.causality == "output") references_.push_back(variable.reference);
    }
    values_.resize(references_.size());
  }

  void read(const host::Instance& instance) {
    check(unit().fmi().GetReal(instance.component(), references_.data(), references_.size(),
                               values_.data()));
  }

 private:
  std::vector<fmi2ValueReference> references_;
  std::vector<double> values_;
};

// The iterations are functions of their own, so that callgrind can count them alone
// (count_instructions.sh).

[[gnu::noinline]] void read_from_scratch(const std::vector<std::string>& files) {
  for (const std::string& file : files) benchmark::DoNotOptimize(sum_of_cells(file));
}

[[gnu::noinline]] void size_in_new_instance(Results& results) {
  host::Instance instance(unit());
  check(instance.initialize());
  results.read(instance);
}

[[gnu::noinline]] void size_in_new_instance(const std::filesystem::path& resources,
                                            Results& results) {
  host::Instance instance(unit(), resources);
  check(instance.initialize());
  results.read(instance);
}

[[gnu::noinline]] void size_after_reset(host::Instance& instance, Results& results) {
  check(instance.reset());
  check(instance.initialize());
  results.read(instance);
}

[[gnu::noinline]] void evaluate_again(host::Instance& instance, Results& results, double time) {
  check(unit().fmi().SetTime(instance.component(), time));
  results.read(instance);
}

[[gnu::noinline]] void read_current_value(decltype(host::FmiFunctions::GetReal) get_real,
                                          fmi2Component component, fmi2ValueReference reference,
                                          double& value) {
  get_real(component, &reference, 1, &value);
}

void workbook_floor(benchmark::State& state) {
  host::Instance instance(unit());
  std::vector<std::string> files;
  for (const std::string tank : {"tank_vl", "tank_vr", "tank_ml", "tank_mr"}) {
    files.push_back(instance.get_string(tank + ".access.fileName"));
  }
  for (auto _ : state) read_from_scratch(files);
}
BENCHMARK(workbook_floor)->Unit(benchmark::kMicrosecond);

void design_by_instantiation(benchmark::State& state) {
  Results results;
  for (auto _ : state) size_in_new_instance(results);
}
BENCHMARK(design_by_instantiation)->Unit(benchmark::kMicrosecond);

void design_by_reset(benchmark::State& state) {
  Results results;
  host::Instance instance(unit());
  for (auto _ : state) size_after_reset(instance, results);
}
BENCHMARK(design_by_reset)->Unit(benchmark::kMicrosecond);

void reevaluation(benchmark::State& state) {
  Results results;
  host::Instance instance(unit());
  check(instance.initialize());
  double time = 0;
  for (auto _ : state) evaluate_again(instance, results, ++time);
}
BENCHMARK(reevaluation)->Unit(benchmark::kMicrosecond);

void current_value(benchmark::State& state) {
  host::Instance instance(unit());
  check(instance.initialize());
  const char* name = "tank_vl.Q_flow";
  const fmi2ValueReference reference = unit().description().variable(name).reference;
  const auto get_real = unit().fmi().GetReal;
  double value = instance.get(name);
  for (auto _ : state) read_current_value(get_real, instance.component(), reference, value);
}
BENCHMARK(current_value);

// The unit's resources, with each workbook file padded to `mebibytes` by a part that no request
// reads, as pictures or other sheets would.
class PaddedResources {
 public:
  explicit PaddedResources(std::size_t mebibytes) {
    namespace fs = std::filesystem;
    fs::copy(unit().resources(), directory_.path(), fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(directory_.path())) {
      if (entry.path().extension() == ".xlsx") pad(entry.path(), mebibytes << 20);
    }
  }

  const std::filesystem::path& path() const { return directory_.path(); }

 private:
  // The new part is stored as it is, so the file grows by its length and a few headers.
  static void pad(const std::filesystem::path& file, std::size_t size) {
    const std::string padding(size - std::filesystem::file_size(file), 'x');
    zipFile zip = zipOpen(file.c_str(), APPEND_STATUS_ADDINZIP);
    zipOpenNewFileInZip(zip, "xl/media/padding.bin", nullptr, nullptr, 0, nullptr, 0, nullptr, 0,
                        0);
    zipWriteInFileInZip(zip, padding.data(), static_cast<unsigned>(padding.size()));
    zipCloseFileInZip(zip);
    zipClose(zip, nullptr);
  }

  const test::TemporaryDirectory directory_;
};

// Each design finds the kept loads of its four workbook files by reading them only where those
// loads read, which the padding is not.
void design_with_large_workbooks(benchmark::State& state) {
  const PaddedResources resources(state.range(0));
  Results results;
  for (auto _ : state) size_in_new_instance(resources.path(), results);
}
BENCHMARK(design_with_large_workbooks)->Arg(30)->Arg(60)->Arg(66)->Unit(benchmark::kMillisecond);

// Freed memory goes back to the system first, or new instances would use it without being counted.
double resident_bytes() {
  malloc_trim(0);
  double total_pages = 0;
  double resident_pages = 0;
  std::ifstream("/proc/self/statm") >> total_pages >> resident_pages;
  return resident_pages * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Each iteration adds an instance. The first, which pages the library in, is not counted.
void resident_memory(benchmark::State& state) {
  std::list<host::Instance> instances;
  check(instances.emplace_back(unit()).initialize());
  const double before = resident_bytes();
  for (auto _ : state) check(instances.emplace_back(unit()).initialize());
  state.counters["bytes_per_instance"] = benchmark::Counter(
      resident_bytes() - before, benchmark::Counter::kAvgIterations, benchmark::Counter::kIs1024);
}
BENCHMARK(resident_memory)->Iterations(100)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarnwick

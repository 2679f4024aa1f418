// Comma-separated table files. They hold one matrix, whatever the name asked for.
#include <cstddef>
#include <cstdint>

#include "fuzz/reader_input.h"
#include "fuzz/table_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwick::fuzz;
  probe_file_tables(as_file("table.csv", as_text({data, size})), "tab");
  return 0;
}

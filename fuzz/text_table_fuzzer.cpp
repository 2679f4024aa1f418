// Text table files: "#1", then matrices under headers such as "double tab(3,2)".
#include <cstddef>
#include <cstdint>

#include "fuzz/reader_input.h"
#include "fuzz/table_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwick::fuzz;
  probe_file_tables(as_file("table.txt", as_text({data, size})), "tab");
  return 0;
}

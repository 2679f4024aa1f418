// MAT files of versions 4 and 5, with the matrix as a variable and as a field of a structure.
// Damage must be found before matio reads the file, since matio itself trusts it.
#include <cstddef>
#include <cstdint>

#include "fuzz/reader_input.h"
#include "fuzz/table_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwick::fuzz;
  const std::string file = as_file("table.mat", as_text({data, size}));
  probe_file_tables(file, "tab");
  probe_file_tables(file, "s.tab");
  return 0;
}

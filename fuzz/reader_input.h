// What the fuzz targets of the readers share: the input as a file, and reports that return or
// unwind.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tests/harness/modelica_reports.h"

namespace tarnwick::fuzz {

using Bytes = std::span<const std::uint8_t>;

inline std::string_view as_text(Bytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The path of a file of this name, in a directory that the process keeps until it exits.
std::string scratch_path(std::string_view name);

// Writes the bytes to that file, and returns its path.
std::string as_file(std::string_view name, std::string_view bytes);

// Runs `action(unwinds)` twice, each time with fresh reports: as outside a try point, where
// ModelicaError returns, and as inside one, where it unwinds. A reader must leave safely either
// way.
template <class Action>
void run_both_ways(const Action& action) {
  {
    test::ModelicaReports reports;
    action(/*unwinds=*/false);
  }
  test::ModelicaReports reports;
  reports.fatal_error_of([&] { action(/*unwinds=*/true); });
}

}  // namespace tarnwick::fuzz

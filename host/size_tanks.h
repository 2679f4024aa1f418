// Sizes the four tanks for a list of parameter settings and prints their results side by side.
#pragma once

#include <filesystem>
#include <ostream>
#include <span>
#include <string_view>

namespace tarnwick::host {

// Each setting has the form name=value. Returns the program's exit status: 0 with the results in
// `out` and the unit's warnings, if any, in `errors`; or 1 with the reason in `errors`.
int size_tanks(const std::filesystem::path& archive, std::span<const std::string_view> settings,
               std::ostream& out, std::ostream& errors);

}  // namespace tarnwick::host

#include "uriparse/file_uri.h"

#include <algorithm>

#include "rte/support/c_locale.h"

namespace tarnwick {

bool names_this_machine(std::string_view authority) {
  return authority.empty() || equals_ignoring_case(authority, "localhost");
}

std::optional<std::string_view> local_file_path(std::string_view uri) {
  constexpr std::string_view kScheme = "file:";
  constexpr std::string_view kAuthorityStart = "//";
  if (!equals_ignoring_case(uri.substr(0, kScheme.size()), kScheme)) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  std::string_view separators = "/";
  if (uri.starts_with(kAuthorityStart)) {
    uri.remove_prefix(kAuthorityStart.size());
    separators = "/\\";
    const std::size_t path_start = std::min(uri.find_first_of(separators), uri.size());
    if (!names_this_machine(uri.substr(0, path_start))) return std::nullopt;
    uri.remove_prefix(path_start);
  }
  if (uri.empty() || separators.find(uri.front()) == std::string_view::npos) return std::nullopt;
  return uri;
}

}  // namespace tarnwick

/*
 * Splits a path into the sheet's name and what is wanted on that sheet. A leading quoted name is
 * taken off first. The rest is cut at its first '!' if it holds any of '!', '$' or ':', and
 * otherwise at its first '.'; without that separator, all of it is the target.
 */
#include "xlsx/XlsxPath.h"

#include <algorithm>

namespace tarnwick::xlsx {
namespace {

constexpr char kQuote = '\'';
constexpr std::size_t kNone = std::string_view::npos;

// Reads a leading name in quotes, where two quotes stand for one, and moves `path` past it.
std::optional<std::string> take_quoted_name(std::string_view& path) {
  if (!path.starts_with(kQuote)) return std::nullopt;
  std::string name;
  for (std::string_view rest = path.substr(1);;) {
    const std::size_t end = rest.find(kQuote);
    // An unclosed quote leaves `path` as it was, for first_token to read.
    if (end == kNone) return std::nullopt;
    name += rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (!rest.starts_with(kQuote)) {
      path = rest;
      return name;
    }
    name += kQuote;
    rest.remove_prefix(1);
  }
}

std::string first_token(std::string_view path) {
  constexpr std::string_view kSeparators = "!.";
  path.remove_prefix(std::min(path.find_first_not_of(kSeparators), path.size()));
  return std::string(path.substr(0, path.find_first_of(kSeparators)));
}

}  // namespace

XlsxPath::XlsxPath(std::string_view path) {
  const std::optional<std::string> quoted = take_quoted_name(path);
  sheet = quoted ? *quoted : first_token(path);

  const bool is_address = path.find_first_of("!$:") != kNone;
  if (const std::size_t separator = path.find(is_address ? '!' : '.'); separator != kNone) {
    // For 'My data'!B2 the rest is "!B2", so nothing is appended and the qualifier is My data.
    qualifier = quoted.value_or("").append(path.substr(0, separator));
    path.remove_prefix(separator + 1);
    is_label = !is_address;
  }
  target = path;
  std::erase(target, '$');
}

}  // namespace tarnwick::xlsx

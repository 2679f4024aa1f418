// The syntax of a variable path: Sheet1!$A$1:$C$5, Sheet1.pressure or 'My data'!B2.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::xlsx {

struct XlsxPath {
  explicit XlsxPath(std::string_view path);

  // The name that selects the worksheet: the one in quotes, or else the first token between '!'
  // and '.' characters. Empty when there is none.
  std::string sheet;
  // All that precedes the target and its separator. In a well-formed path it equals `sheet`.
  std::optional<std::string> qualifier;
  // An address without its '$' signs, or a label.
  std::string target;
  bool is_label = false;
};

}  // namespace tarnwick::xlsx

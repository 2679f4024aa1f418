// The shared strings of a workbook: the texts that its cells refer to by index.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xlsx/XlsxCell.h"
#include "xlsx/XlsxLoadLog.h"

namespace tarnwick::xlsx {

class XlsxSString {
 public:
  // Whether the text is well-formed XML. A wrong root element is a fatal error of its own.
  bool load(std::string text, XlsxLoadLog& log);

  // Nothing when the cell is no shared string, or its index is not in the list.
  std::optional<std::string_view> getString(const XlsxCell& cell) const;

  // What the texts keep on the heap.
  std::size_t footprint() const;

 private:
  std::vector<std::string> strings_;
};

}  // namespace tarnwick::xlsx

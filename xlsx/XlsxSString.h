// The shared strings of a workbook: the texts that its cells refer to by index.
#pragma once

#include <optional>
#include <pugixml.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xlsx/XlsxCell.h"
#include "xlsx/XlsxLoadLog.h"

namespace tarnwick::xlsx {

// The text of a string item, a shared one or a cell's own: plain, or its runs' texts joined, each
// run with a format of its own.
std::string item_text(pugi::xml_node item);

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

// The texts of a sheet's cells: the workbook's shared strings and those that cells hold themselves.
class XlsxTexts {
 public:
  // Both belong to the workbook's content, which outlives this.
  XlsxTexts(const XlsxSString& shared, std::span<const std::string> own)
      : shared_(&shared), own_(own) {}

  // Nothing when the cell holds no text, or its index is not in its list.
  std::optional<std::string_view> of(const XlsxCell& cell) const;

 private:
  const XlsxSString* shared_;
  std::span<const std::string> own_;
};

}  // namespace tarnwick::xlsx

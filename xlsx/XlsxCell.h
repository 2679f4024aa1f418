// Cell addresses, and what a worksheet keeps of each cell that its file stores.
#pragma once

#include <compare>
#include <optional>
#include <pugixml.hpp>
#include <string_view>

namespace tarnwick::xlsx {

// Rows and columns count from 1. Addresses are ordered row by row.
struct XlsxAddress {
  int row = 0;
  int col = 0;

  // NOLINTNEXTLINE(modernize-use-nullptr): the 0 is in the code that the compiler generates.
  auto operator<=>(const XlsxAddress&) const = default;
};

// The numbers in an address such as "AB12", written as the files write it: in capitals and without
// leading zeros. They are 0 for any other text, and beyond XFD1048576, the last cell of the format.
int colNumberFromAddress(std::string_view address);
int rowNumberFromAddress(std::string_view address);

// Gives nothing unless both numbers are there.
std::optional<XlsxAddress> parse_address(std::string_view address);

inline constexpr std::string_view kInlineStringType = "inlineStr";

class XlsxCell {
 public:
  // Takes the type and the value from a "c" element. A cell of the type "inlineStr" holds its text
  // itself, and `inline_text` is that text's index among its sheet's.
  XlsxCell(XlsxAddress address, pugi::xml_node element, int inline_text = -1);

  XlsxAddress address() const { return address_; }
  int getRowNumber() const { return address_.row; }
  int getColNumber() const { return address_.col; }

  // Nothing for an empty cell, a text, a date written as text or an error.
  std::optional<double> number() const {
    return kind_ == Kind::kNumber ? std::optional(number_) : std::nullopt;
  }
  // Whether the stored value is "1" or begins with "true", whatever the type of the cell.
  bool is_true() const { return is_true_; }
  // Whether the cell holds text: a shared string, or one of its own.
  bool isString() const { return is_shared_string() || is_inline_string(); }
  bool is_shared_string() const { return kind_ == Kind::kSharedString; }
  bool is_inline_string() const { return kind_ == Kind::kInlineString; }
  // The index of that string among the workbook's shared ones or its sheet's own, or -1.
  int getIndex() const { return string_index_; }

 private:
  enum class Kind : unsigned char { kOther, kNumber, kSharedString, kInlineString };

  XlsxAddress address_;
  double number_ = 0;
  int string_index_ = -1;
  Kind kind_ = Kind::kOther;
  bool is_true_ = false;
};

}  // namespace tarnwick::xlsx

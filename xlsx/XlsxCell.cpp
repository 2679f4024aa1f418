/*
 * Reads cell addresses and reduces a "c" element to what a sheet keeps of it. An address is split
 * at its first digit, and both halves go through one numeral reader, whose 0 stands for a half
 * that is no valid number. A cell's type decides whether a number or a string's index is kept.
 */
#include "xlsx/XlsxCell.h"

#include <algorithm>

#include "tables/text.h"

namespace tarnwick::xlsx {
namespace {

constexpr int kLastRow = 1048576;
constexpr int kLastColumn = 16384;

std::size_t firstNumberInAddress(std::string_view address) {
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  // Without a digit this is the whole length, so the row half is empty and reads as 0.
  return std::ranges::find_if(address, is_digit) - address.begin();
}

// The value of a numeral whose digits run from `first` to `last`, with `first` worth `first_value`.
// It is 0 for any other character and above `limit`.
int numeral(std::string_view digits, char first, char last, int first_value, int limit) {
  const int base = last - first + 1;
  int number = 0;
  for (const char digit : digits) {
    // "AB" gives 1, then 1 * 26 + 2 = 28. Since the limit is tested after every digit, a row never
    // grows beyond 1048576 * 10 + 9, which an int holds.
    number = number * base + (digit - first + first_value);
    if (digit < first || digit > last || number > limit) return 0;
  }
  return number;
}

int column_number(std::string_view letters) { return numeral(letters, 'A', 'Z', 1, kLastColumn); }

int row_number(std::string_view digits) {
  return digits.starts_with('0') ? 0 : numeral(digits, '0', '9', 0, kLastRow);
}

bool is_numeric_type(std::string_view type) { return type.empty() || type == "n" || type == "b"; }

}  // namespace

int colNumberFromAddress(std::string_view address) {
  return column_number(address.substr(0, firstNumberInAddress(address)));
}

int rowNumberFromAddress(std::string_view address) {
  return row_number(address.substr(firstNumberInAddress(address)));
}

std::optional<XlsxAddress> parse_address(std::string_view address) {
  const std::size_t letter_count = firstNumberInAddress(address);
  const XlsxAddress numbers{row_number(address.substr(letter_count)),
                            column_number(address.substr(0, letter_count))};
  if (numbers.row == 0 || numbers.col == 0) return std::nullopt;
  return numbers;
}

XlsxCell::XlsxCell(XlsxAddress address, pugi::xml_node element, int inline_text)
    : address_(address) {
  const std::string_view type = element.attribute("t").value();
  std::string_view value = element.child_value("v");
  is_true_ = value == "1" || value.starts_with("true");
  if (type == "s") {
    kind_ = Kind::kSharedString;
    // Text that gives no integer leaves -1, yet the cell still counts as a string.
    string_index_ = corvane::take_int(value).value_or(-1);
  } else if (type == kInlineStringType) {
    kind_ = Kind::kInlineString;
    string_index_ = inline_text;
  } else if (is_numeric_type(type)) {
    const std::optional<double> number = corvane::take_double(value);
    // The kind stays kOther, so number() gives nothing rather than a zero.
    if (!number) return;
    kind_ = Kind::kNumber;
    number_ = *number;
  }
}

}  // namespace tarnwick::xlsx

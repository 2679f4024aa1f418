#include "xlsx/XlsxCell.h"

#include <algorithm>
#include <charconv>

#include "tables/text.h"

namespace tarnwick::xlsx {
namespace {

constexpr int kLastRow = 1048576;
constexpr int kLastColumn = 16384;
constexpr int kLetterCount = 26;

std::size_t firstNumberInAddress(std::string_view address) {
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  return std::ranges::find_if(address, is_digit) - address.begin();
}

bool is_numeric_type(std::string_view type) { return type.empty() || type == "n" || type == "b"; }

}  // namespace

int colNumberFromAddress(std::string_view address) {
  int col = 0;
  for (const char letter : address.substr(0, firstNumberInAddress(address))) {
    col = col * kLetterCount + (letter - 'A' + 1);
    if (letter < 'A' || letter > 'Z' || col > kLastColumn) return 0;
  }
  return col;
}

int rowNumberFromAddress(std::string_view address) {
  const std::string_view digits = address.substr(firstNumberInAddress(address));
  const char* const end = digits.data() + digits.size();
  int row = 0;
  const bool is_number = std::from_chars(digits.data(), end, row).ptr == end;
  return is_number && !digits.starts_with('0') && row <= kLastRow ? row : 0;
}

std::optional<XlsxAddress> parse_address(std::string_view address) {
  const XlsxAddress numbers{rowNumberFromAddress(address), colNumberFromAddress(address)};
  if (numbers.row == 0 || numbers.col == 0) return std::nullopt;
  return numbers;
}

XlsxCell::XlsxCell(XlsxAddress address, pugi::xml_node element) : address_(address) {
  const std::string_view type = element.attribute("t").value();
  std::string_view value = element.child_value("v");
  is_true_ = value == "1" || value.starts_with("true");
  if (type == "s") {
    kind_ = Kind::kSharedString;
    string_index_ = corvane::take_int(value).value_or(-1);
  } else if (is_numeric_type(type)) {
    const std::optional<double> number = corvane::take_double(value);
    if (!number) return;
    kind_ = Kind::kNumber;
    number_ = *number;
  }
}

}  // namespace tarnwick::xlsx

#include "tables/text.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <string>

namespace tarnwick::corvane {
namespace {

// A blank, or one of \t, \n, \v, \f and \r.
bool is_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// from_chars knows neither leading white space nor a plus sign.
std::string_view start_of_number(std::string_view text) {
  text = ltrim(text);
  if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
  return text;
}

// For the rare forms that from_chars does not convert: hexadecimal numbers, and those that overflow
// to infinity or underflow to zero. Returns the length of the number.
std::size_t convert_with_strtod(std::string_view text, double& value) {
  const std::string word(text);
  const CLocaleScope c_locale;
  char* end = nullptr;
  value = std::strtod(word.c_str(), &end);
  return end - word.c_str();
}

// Where the hexadecimal digits, point and exponent at the start of `digits` end.
const char* end_of_hexadecimal(std::string_view digits) {
  double ignored = 0;
  const char* const last = digits.data() + digits.size();
  return std::from_chars(digits.data(), last, ignored, std::chars_format::hex).ptr;
}

}  // namespace

std::string_view ltrim(std::string_view text) {
  while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view rtrim(std::string_view text) {
  while (!text.empty() && is_white_space(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<double> take_double(std::string_view& text) {
  const std::string_view number = start_of_number(text);
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::invalid_argument) return std::nullopt;

  text = number.substr(end - number.data());
  const bool maybe_hexadecimal = value == 0 && (text.starts_with('x') || text.starts_with('X'));
  if (maybe_hexadecimal || error == std::errc::result_out_of_range) {
    const char* const last = maybe_hexadecimal ? end_of_hexadecimal(text.substr(1)) : end;
    text = number.substr(convert_with_strtod({number.data(), last}, value));
  }
  return value;
}

std::optional<int> take_int(std::string_view& text) {
  const std::string_view number = start_of_number(text);
  int value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::invalid_argument) return std::nullopt;

  text = number.substr(end - number.data());
  if (error == std::errc::result_out_of_range) return number.starts_with('-') ? INT_MIN : INT_MAX;
  return value;
}

CLocaleScope::CLocaleScope()
    : c_locale_(newlocale(LC_ALL_MASK, "C", nullptr)), host_locale_(uselocale(c_locale_)) {}

CLocaleScope::~CLocaleScope() {
  uselocale(host_locale_);
  if (c_locale_ != nullptr) freelocale(c_locale_);
}

}  // namespace tarnwick::corvane

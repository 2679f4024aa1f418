// Text that does not depend on the locale of the host process.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <span>
#include <string_view>

namespace tarnwick {

// snprintf and vsnprintf in the C locale. They return the length of the uncut text, or a negative
// number when it cannot be formed.
[[gnu::format(printf, 2, 3)]] int print_to(std::span<char> buffer, const char* format, ...);
int vprint_to(std::span<char> buffer, const char* format, std::va_list values);

// For a text that another library has printed in the host's locale: turns that locale's decimal
// separator into a point wherever it stands between digits. Works in place and returns `text`.
char* with_decimal_points(char* text);

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_letter(char c) { return is_upper(c) || (c >= 'a' && c <= 'z'); }
constexpr bool is_word_character(char c) { return is_letter(c) || is_digit(c) || c == '_'; }
constexpr bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr char to_lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` is `lower`, which is in lower case, in any case of its ASCII letters.
constexpr bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  return std::ranges::equal(text, lower, {}, to_lower);
}

}  // namespace tarnwick

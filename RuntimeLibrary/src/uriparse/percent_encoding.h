// Percent escapes in URIs (RFC 3986, section 2.1).
#pragma once

#include <charconv>
#include <cstddef>
#include <optional>
#include <string_view>

namespace tarnwick {

// How many hexadecimal digits follow a '%'.
inline constexpr std::size_t kPercentEscapeDigits = 2;

// The byte that the first two characters of `digits` give in hexadecimal, if they give one.
inline std::optional<char> decode_percent_escape(std::string_view digits) {
  if (digits.size() < kPercentEscapeDigits) return std::nullopt;
  constexpr int kHexadecimal = 16;
  const char* const end = digits.data() + kPercentEscapeDigits;
  unsigned char byte = 0;
  if (std::from_chars(digits.data(), end, byte, kHexadecimal).ptr != end) return std::nullopt;
  return static_cast<char>(byte);
}

}  // namespace tarnwick

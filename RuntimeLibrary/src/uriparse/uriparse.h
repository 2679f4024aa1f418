// Splits a URI of the form scheme://user:passwd@host:port/path?query#fragment into its parts.
#pragma once

#include <array>
#include <cstddef>

namespace tarnwick {

// Only so many characters of a URI are parsed; the rest is dropped.
inline constexpr std::size_t kMaxUriLength = 5000;

// Each part points into `buf`, or is null when it is absent. Nothing is percent-decoded.
struct uri {
  uri() = default;
  uri(const uri&) = delete;
  uri& operator=(const uri&) = delete;

  const char* scheme = nullptr;
  const char* user = nullptr;
  const char* passwd = nullptr;
  const char* host = nullptr;
  const char* port = nullptr;
  const char* path = nullptr;
  const char* query = nullptr;
  const char* fragment = nullptr;

  // A part's terminator takes the place of the delimiter after it. That leaves two to add: one
  // before the path, which keeps its leading '/', and one at the end.
  std::array<char, kMaxUriLength + 2> buf{};
};

// Fills a new record. Returns 1 when the scheme's colon is followed by anything but '/', '?' or
// '#', and otherwise 0. A text without a colon has no parts.
extern "C" int uriparse(const char* text, uri* parts);

}  // namespace tarnwick

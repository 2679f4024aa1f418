// Reading and writing the text of data files, whatever the locale of the host process.
#pragma once

#include <clocale>
#include <optional>
#include <string_view>

namespace tarnwick::corvane {

inline const char* text_or_empty(const char* text) { return text != nullptr ? text : ""; }

// Without leading, and without trailing, white space.
std::string_view ltrim(std::string_view text);
std::string_view rtrim(std::string_view text);

// Read the number at the start of `text`, after any white space, and move `text` past it. Without
// one `text` stays as it is. take_double accepts what strtod does in the C locale; take_int accepts
// a signed decimal number and saturates.
std::optional<double> take_double(std::string_view& text);
std::optional<int> take_int(std::string_view& text);

// While it lives, the calling thread (and no other) prints in the C locale.
class CLocaleScope {
 public:
  CLocaleScope();
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;
  ~CLocaleScope();

 private:
  locale_t c_locale_;
  locale_t host_locale_;
};

}  // namespace tarnwick::corvane

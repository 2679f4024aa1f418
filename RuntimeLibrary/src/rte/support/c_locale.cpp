/*
 * Formats text under a temporary C locale and mends numbers that were printed under the host's.
 * print_to only packs its arguments for vprint_to, which switches the thread's locale around a
 * single vsnprintf call.
 */
#include "rte/support/c_locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <string_view>

namespace tarnwick {

int vprint_to(std::span<char> buffer, const char* format, std::va_list values) {
  // Only the calling thread changes its locale, and only for this call.
  const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  // When newlocale fails, uselocale(nullptr) merely queries, so the text is formatted in the
  // current locale.
  const locale_t host_locale = uselocale(c_locale);
  const int length = std::vsnprintf(buffer.data(), buffer.size(), format, values);
  uselocale(host_locale);
  // Freed only after the switch back, since a locale must not be released while a thread uses it.
  if (c_locale != nullptr) freelocale(c_locale);
  return length;
}

int print_to(std::span<char> buffer, const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  const int length = vprint_to(buffer, format, values);
  va_end(values);
  return length;
}

char* with_decimal_points(char* text) {
  const std::string_view separator = nl_langinfo(RADIXCHAR);  // May take several bytes.
  if (separator == ".") return text;
  char* out = text;
  for (std::string_view rest = text; !rest.empty();) {
    // With separator ',', "1,5" becomes "1.5", while "a, b" stays as it is.
    const bool in_number = out != text && is_digit(out[-1]) && rest.starts_with(separator) &&
                           rest.size() > separator.size() && is_digit(rest[separator.size()]);
    *out++ = in_number ? '.' : rest.front();
    rest.remove_prefix(in_number ? separator.size() : 1);
  }
  *out = '\0';
  return text;
}

}  // namespace tarnwick

#include "rte/support/c_locale.h"

#include <clocale>
#include <cstdio>

namespace tarnwick {

int vprint_to(std::span<char> buffer, const char* format, std::va_list values) {
  // Only the calling thread changes its locale, and only for this call.
  const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  const locale_t host_locale = uselocale(c_locale);
  const int length = std::vsnprintf(buffer.data(), buffer.size(), format, values);
  uselocale(host_locale);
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

}  // namespace tarnwick

/*
 * Formats a printf-style message into a zeroed buffer of 16384 characters and hands it, with the
 * level, to rte_assert_failed after va_end.
 */
#include "model/functions/checks.h"

#include <array>
#include <cstdarg>

#include "rte/support/c_locale.h"

namespace tarnwick {

void fail_assertion(int level, const char* format, ...) {
  constexpr int kMessageCapacity = 16384;
  std::array<char, kMessageCapacity> message{};
  std::va_list values;
  va_start(values, format);
  vprint_to(message, format, values);
  va_end(values);
  rte_assert_failed(message.data(), level, "<hidden expression>");
}

}  // namespace tarnwick

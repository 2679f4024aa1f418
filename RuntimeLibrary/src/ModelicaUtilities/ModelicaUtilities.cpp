/*
 * Formats, logs and raises the texts of external Modelica functions, and hands out their strings.
 * The formatting functions print into a fixed buffer through `formatted` and pass it to their
 * plain counterpart, which logs it through `report`. Only the ModelicaError family then tries to
 * unwind, and it returns to its caller when that is not possible. Strings come zeroed from the
 * runtime's function memory.
 */
#include "ModelicaUtilities/ModelicaUtilities.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "rte/instance/function_memory.h"
#include "rte/instance/reports.h"
#include "rte/instance/try_point.h"
#include "rte/support/c_locale.h"

namespace {

using Message = std::array<char, 1024>;

// A text that does not fit, or cannot be formed to its end, closes with an ellipsis.
Message formatted(const char* format, std::va_list values) {
  // Zeroed, so that the strnlen below finds an end even when printing fails before writing a
  // terminator.
  Message text{};
  const int length = tarnwick::vprint_to(text, format, values);
  if (length < 0 || length >= std::ssize(text)) {
    constexpr std::string_view kEllipsis = "...";
    // Keeps at most 1024 - 1 - 3 = 1020 characters, which puts the dots at 1020 to 1022 and the
    // terminator at 1023. A shorter partial text gets the dots at its own end.
    const std::size_t kept = strnlen(text.data(), text.size() - 1 - kEllipsis.size());
    *std::ranges::copy(kEllipsis, text.begin() + kept).out = '\0';
  }
  return text;
}

// Messages, warnings and errors differ in the type of their node and in its category: a message
// is information, such as a library's banner, and an error the reason why a design fails.
void report(tarnwick::rte_log_category_t c, const char* type, const char* text) {
  // The text is an argument and not the format, so a percent sign in it is printed as it stands.
  tarnwick::rte_global_log_at(c, type, "<msg:%s>", text);
}

}  // namespace

void ModelicaMessage(const char* text) { report(tarnwick::logInfo, "ModelicaMessage", text); }

void ModelicaFormatMessage(const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  ModelicaVFormatMessage(format, values);
  va_end(values);
}

void ModelicaVFormatMessage(const char* format, std::va_list values) {
  ModelicaMessage(formatted(format, values).data());
}

void ModelicaWarning(const char* text) { report(tarnwick::logWarning, "ModelicaWarning", text); }

void ModelicaFormatWarning(const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  ModelicaVFormatWarning(format, values);
  va_end(values);
}

void ModelicaVFormatWarning(const char* format, std::va_list values) {
  ModelicaWarning(formatted(format, values).data());
}

void ModelicaMessageAsWarning(const char* text) {
  report(tarnwick::logWarning, "ModelicaMessage", text);
}

void ModelicaMessageAsError(const char* text) {
  report(tarnwick::logError, "ModelicaMessage", text);
}

void ModelicaError(const char* text) {
  report(tarnwick::logError, "ModelicaError", text);
  // Comes back only when there is no try point to unwind to, so the warning below is not logged
  // otherwise.
  tarnwick::rte_throw();
  report(tarnwick::logWarning, "Error", "Could not throw an exception from ModelicaError");
}

void ModelicaFormatError(const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  const Message text = formatted(format, values);
  va_end(values);  // Before the error unwinds.
  ModelicaError(text.data());
}

void ModelicaVFormatError(const char* format, std::va_list values) {
  ModelicaError(formatted(format, values).data());
}

char* ModelicaAllocateStringWithErrorReturn(std::size_t length) {
  // Here `length` + 1 would wrap to 0 and ask for an empty block.
  if (length == SIZE_MAX) return nullptr;
  return static_cast<char*>(tarnwick::rte_global_calloc(length + 1, sizeof(char)));
}

char* ModelicaAllocateString(std::size_t length) {
  char* text = ModelicaAllocateStringWithErrorReturn(length);
  if (text == nullptr) {
    // Outside a try point this returns, and the caller then receives the null pointer.
    ModelicaFormatError("Could not allocate memory for string with length %zu.", length);
  }
  return text;
}

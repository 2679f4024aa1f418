// How the table and workbook libraries report: printf-style, in the C locale, cut to a fixed size.
#pragma once

#include <array>
#include <cstdarg>

namespace tarnwick::corvane {

// Always terminated. Nothing is allocated, so a lack of memory can be reported too.
using Report = std::array<char, 504>;

Report vformat_report(const char* format, std::va_list values);

// Goes to ModelicaMessage, and the work goes on.
[[gnu::format(printf, 1, 2)]] void errorMsg(const char* format, ...);
// Goes to ModelicaError, which unwinds inside a try point and RETURNS outside one.
[[gnu::format(printf, 1, 2)]] void abortMsg(const char* format, ...);

// The project's version, for the libraries' banners.
struct Version {
  int major, minor, patch;
};
extern const Version kVersion;

}  // namespace tarnwick::corvane

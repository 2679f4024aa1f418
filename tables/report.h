// How the table and workbook libraries report: printf-style, in the C locale, cut to a fixed size.
#pragma once

#include <array>
#include <cstdarg>

namespace tarnwick::corvane {

// Always terminated. Nothing is allocated, so a lack of memory can be reported too.
using Report = std::array<char, 504>;

Report vformat_report(const char* format, std::va_list values);

// Each goes to a ModelicaMessage, and the work goes on: as information, such as a banner or a
// notice of loading; as a warning, where the work goes on in another way than asked; and as an
// error, the reason why the work fails, such as a table that does not load.
[[gnu::format(printf, 1, 2)]] void noteMsg(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void warningMsg(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void errorMsg(const char* format, ...);
// Goes to ModelicaError, which unwinds inside a try point and RETURNS outside one.
[[gnu::format(printf, 1, 2)]] void abortMsg(const char* format, ...);

// The project's version, for the libraries' banners.
struct Version {
  int major, minor, patch;
};
extern const Version kVersion;

}  // namespace tarnwick::corvane

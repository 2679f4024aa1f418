// The services that Modelica offers to external functions. They act on the calling thread's current
// model instance, and fall back to the standard error stream when there is none.
#pragma once

#include <cstdarg>
#include <cstddef>

extern "C" {

// The Format variants print in the C locale and cut their text to 1023 characters.
void ModelicaMessage(const char* text);
[[gnu::format(printf, 1, 2)]] void ModelicaFormatMessage(const char* format, ...);
void ModelicaVFormatMessage(const char* format, std::va_list values);

void ModelicaWarning(const char* text);
[[gnu::format(printf, 1, 2)]] void ModelicaFormatWarning(const char* format, ...);
void ModelicaVFormatWarning(const char* format, std::va_list values);

// Logs the text and unwinds to the innermost try point. Outside a try point these RETURN, so a
// caller must be ready for both.
void ModelicaError(const char* text);
[[gnu::format(printf, 1, 2)]] void ModelicaFormatError(const char* format, ...);
void ModelicaVFormatError(const char* format, std::va_list values);

// For a library whose reports of every weight go through one function of its own: these log the
// text as ModelicaMessage does, but as a warning or as an error, and never unwind. Such an error is
// the reason of a failure that the library reports afterwards, such as a table that does not load.
void ModelicaMessageAsWarning(const char* text);
void ModelicaMessageAsError(const char* text);

// `length` + 1 zero bytes that live until the calling model function returns. When there is no
// memory the first raises ModelicaError and the second only returns null.
char* ModelicaAllocateString(std::size_t length);
char* ModelicaAllocateStringWithErrorReturn(std::size_t length);

}  // extern "C"

/*
 * A load's messages are kept in order as well as shown. They are kept even when the reporter is
 * silent, so that a verbose workbook sharing the load can still replay them. An entry's message
 * waits for the file name given to replay; one with a null format is finished text.
 */
#include "xlsx/XlsxLoadLog.h"

#include <cstdarg>

#include "ModelicaUtilities/ModelicaUtilities.h"
#include "tables/report.h"
#include "xlsx/XlsxFootprint.h"

namespace tarnwick::xlsx {

void XlsxLoadMessages::replay(const std::string& fileName, XlsxReporter reporter) const {
  for (const auto& [entry_format, text] : messages_) {
    if (entry_format != nullptr) {
      reporter.errorMsg(entry_format, text.c_str(), fileName.c_str());
    } else {
      reporter.show(text.c_str());
    }
  }
}

std::size_t XlsxLoadMessages::footprint() const {
  std::size_t bytes = heap_bytes(messages_);
  for (const Message& message : messages_) bytes += heap_bytes(message.text);
  return bytes;
}

void XlsxLoadLog::about_entry(const char* format, const char* entry) {
  // Keeps the pointer and not the characters, so `format` must outlive the kept messages, as a
  // string literal does.
  kept_->messages_.push_back({format, entry});
  reporter_.errorMsg(format, entry, file_name_->c_str());
}

void XlsxLoadLog::message(const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  const corvane::Report report = corvane::vformat_report(format, values);
  va_end(values);
  kept_->messages_.push_back({nullptr, report.data()});
  reporter_.show(report.data());
}

void XlsxLoadLog::fatal(const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  const corvane::Report report = corvane::vformat_report(format, values);
  va_end(values);
  // Comes first, since ModelicaError may not return here.
  keep_unshared();
  ModelicaError(report.data());
}

}  // namespace tarnwick::xlsx

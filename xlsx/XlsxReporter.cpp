/*
 * Formats messages in the manner of printf and hands them to Modelica's message functions.
 * Warnings pass through show, which also takes finished text.
 */
#include "xlsx/XlsxReporter.h"

#include "ModelicaUtilities/ModelicaUtilities.h"
#include "tables/report.h"

namespace tarnwick::xlsx {

void XlsxReporter::noteMsg(const char* format, ...) const {
  // Tested before formatting, so a silent reporter does no work on the arguments.
  if (!verbose_) return;
  std::va_list values;
  va_start(values, format);
  ModelicaMessage(corvane::vformat_report(format, values).data());
  va_end(values);
}

void XlsxReporter::errorMsg(const char* format, ...) const {
  if (!verbose_) return;
  std::va_list values;
  va_start(values, format);
  show(corvane::vformat_report(format, values).data());
  va_end(values);
}

void XlsxReporter::show(const char* text) const {
  if (verbose_) ModelicaMessageAsWarning(text);
}

}  // namespace tarnwick::xlsx

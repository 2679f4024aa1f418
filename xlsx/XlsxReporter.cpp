#include "xlsx/XlsxReporter.h"

#include "ModelicaUtilities/ModelicaUtilities.h"
#include "tables/report.h"

namespace tarnwick::xlsx {

void XlsxReporter::errorMsg(const char* format, ...) const {
  if (!verbose_) return;
  std::va_list values;
  va_start(values, format);
  const corvane::Report report = corvane::vformat_report(format, values);
  va_end(values);
  show(report.data());
}

void XlsxReporter::show(const char* text) const {
  if (verbose_) ModelicaMessage(text);
}

}  // namespace tarnwick::xlsx

#include "tables/report.h"

#include <cstdio>

#include "ModelicaUtilities/ModelicaUtilities.h"
#include "tables/text.h"

namespace tarnwick::corvane {

const Version kVersion = {TARNWICK_VERSION_NUMBERS};

Report vformat_report(const char* format, std::va_list values) {
  const CLocaleScope c_locale;
  Report report{};
  std::vsnprintf(report.data(), report.size(), format, values);
  return report;
}

void noteMsg(const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  ModelicaMessage(vformat_report(format, values).data());
  va_end(values);
}

void warningMsg(const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  ModelicaMessageAsWarning(vformat_report(format, values).data());
  va_end(values);
}

void errorMsg(const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  ModelicaMessageAsError(vformat_report(format, values).data());
  va_end(values);
}

void abortMsg(const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  const Report report = vformat_report(format, values);
  va_end(values);
  ModelicaError(report.data());
}

}  // namespace tarnwick::corvane

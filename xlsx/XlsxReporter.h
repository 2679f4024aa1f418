// The non-fatal messages of a workbook. Fatal ones go through ModelicaError.
#pragma once

namespace tarnwick::xlsx {

class XlsxReporter {
 public:
  explicit XlsxReporter(bool verbose) : verbose_(verbose) {}

  // For a request that may ask for silence.
  XlsxReporter only_if(bool report) const { return XlsxReporter(verbose_ && report); }

  // These go to a ModelicaMessage when the workbook is verbose: a note as information, such as
  // the banner, and the others as warnings, since the work goes on.
  [[gnu::format(printf, 2, 3)]] void noteMsg(const char* format, ...) const;
  [[gnu::format(printf, 2, 3)]] void errorMsg(const char* format, ...) const;
  void show(const char* text) const;

 private:
  bool verbose_;
};

}  // namespace tarnwick::xlsx

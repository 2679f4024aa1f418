// What a load makes of a workbook's file: the worksheets' cells, the shared strings and the defined
// names. It is immutable once made, so the workbooks of files with the same bytes share one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "xlsx/XlsxLoadLog.h"
#include "xlsx/XlsxSString.h"
#include "xlsx/XlsxSheet.h"

namespace tarnwick::xlsx {

class XlsxFile;

struct XlsxDefinedName {
  std::string name;
  std::string reference;
};

struct XlsxContent {
  // The file `fileName`, as it was opened; what the load reads is added to the file's reads. The
  // messages go through `reporter` at once, and are kept in `messages`.
  static XlsxContent load(XlsxFile& file, const std::string& fileName, XlsxReporter reporter);

  // What the content keeps, itself and on the heap, for the bound on what is kept.
  std::size_t footprint() const;

  XlsxSString shared_strings;
  std::vector<XlsxDefinedName> defined_names;  // The workbook's own, then those local to a sheet.
  std::vector<XlsxSheetContent> sheets;        // Those that could be read, in the workbook's order.
  XlsxLoadMessages messages;
};

}  // namespace tarnwick::xlsx

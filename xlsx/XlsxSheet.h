// One worksheet: its cells, and the requests that the workbook routes to it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "xlsx/XlsxLoadLog.h"
#include "xlsx/XlsxRange.h"

namespace tarnwick::xlsx {

// What a worksheet's part holds. Only the cells are kept, not the text or its tree.
struct XlsxSheetContent {
  // Whether the text is well-formed XML. A wrong root element is a fatal error of its own, and
  // leaves the sheet unloaded.
  bool load(std::string text, XlsxLoadLog& log);

  std::string entry_name;
  std::string sheet_name;
  bool is_loaded = false;
  std::vector<XlsxCell> cells;            // In ascending order of their addresses.
  std::vector<std::string> inline_texts;  // Those that cells hold themselves, by their index.
};

// One workbook's requests to a worksheet. A `path` has its defined name resolved already. The
// slices of a three-dimensional variable are the paths <path>_1, <path>_2 and so on. Arrays arrive
// cleared, and stay so where nothing is found.
class XlsxSheet {
 public:
  // The content and the shared strings belong to the workbook's content, which outlives the sheet.
  XlsxSheet(const XlsxSheetContent& content, const XlsxSString& sharedStrings,
            XlsxReporter reporter)
      : content_(&content), shared_strings_(&sharedStrings), reporter_(reporter) {}

  const std::string& name() const { return content_->sheet_name; }

  std::optional<XlsxRange> getVariablePath(const std::string& path, bool report = true) const;
  bool variableExists(const std::string& path) const;

  // The first cell of the range. An integer is cut toward zero and saturates.
  double getDouble(const std::string& path) const;
  int getInteger(const std::string& path) const;
  bool getBoolean(const std::string& path) const;
  std::string_view getString(const std::string& path) const;

  XlsxShape getArrayShape(const std::string& path) const;
  // The shape of the first slice, and how many follow each other without a gap.
  XlsxShape3 getArrayShape3(const std::string& path) const;

  void getArray(const std::string& path, std::span<double> out) const;
  void getArray(const std::string& path, const XlsxArray& out) const;
  // A slice that is smaller than its place is not read at all.
  void getArray(const std::string& path, const XlsxArray3& out) const;

  void combiTableArray(const std::string& path, const XlsxScaling& scaling,
                       const XlsxArray& out) const;
  void combiTableArray(const std::string& path, const XlsxScaling& scaling,
                       const XlsxArray3& out) const;

  // Write one table, and one table <tableName>_k per slice. They tell whether the file was written.
  bool combiTableFile(const std::string& path, const std::string& tableName, const char* fileName,
                      const XlsxScaling& scaling) const;
  bool combiTableFile2(const std::string& path, const std::string& tableName, const char* fileName,
                       const XlsxScaling& scaling) const;

  // Nothing can be written: these only report a path that names nothing.
  void put(const std::string& path) const;
  void put_slices(const std::string& path) const;

 private:
  const XlsxCell* first_cell(const std::string& path) const;
  void read_table(const std::string& path, const XlsxRange& range, const XlsxScaling& scaling,
                  const XlsxArray& out) const;
  bool append_table(XlsxTableText& text, const std::string& path, const std::string& name,
                    const XlsxScaling& scaling, std::optional<XlsxShape> shape) const;
  void report_mismatch(const std::string& path, XlsxShape shape) const;
  XlsxTexts texts() const { return {*shared_strings_, content_->inline_texts}; }

  const XlsxSheetContent* content_;
  const XlsxSString* shared_strings_;
  XlsxReporter reporter_;
};

}  // namespace tarnwick::xlsx

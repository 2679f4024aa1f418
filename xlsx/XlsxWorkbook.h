// A read-only workbook. It loads its file at the first request, resolves defined names, and routes
// each request to the worksheet that the path names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "xlsx/XlsxContent.h"

namespace tarnwick::xlsx {

class XlsxWorkbook {
 public:
  XlsxWorkbook(const char* fileName, int verbose);
  XlsxWorkbook(const XlsxWorkbook&) = delete;
  XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

  // Whether there is a worksheet. A load that finds none, or that a fatal error cuts short, leaves
  // the workbook unloaded, so the next call tries again. The file is open only while it is read. A
  // file with the same bytes as one loaded before shares that one's content, and gives the same
  // messages as its load.
  bool delayLoad();
  bool isLoaded() const { return !sheets_.empty(); }
  const XlsxReporter& reporter() const { return reporter_; }

  // The requests of XlsxSheet, for a path that may be a defined name. Without such a worksheet they
  // give zero, false, the empty string or a shape of ones, and leave an array as it is.
  bool variableExists(const char* path) const;
  double getDouble(const char* path) const;
  int getInteger(const char* path) const;
  bool getBoolean(const char* path) const;
  std::string_view getString(const char* path) const;
  XlsxShape getArrayShape(const char* path) const;
  XlsxShape3 getArrayShape3(const char* path) const;

  // `out` is a span of doubles, an XlsxArray or an XlsxArray3.
  template <class Array>
  void getArray(const char* path, const Array& out) const {
    if (const Route route = find(path)) route.sheet->getArray(route.path, out);
  }
  // `out` is an XlsxArray or an XlsxArray3.
  template <class Array>
  void combiTableArray(const char* path, const XlsxScaling& scaling, const Array& out) const {
    if (const Route route = find(path)) route.sheet->combiTableArray(route.path, scaling, out);
  }

  bool combiTableFile(const char* path, const char* tableName, const char* fileName,
                      const XlsxScaling& scaling) const;
  bool combiTableFile2(const char* path, const char* tableName, const char* fileName,
                       const XlsxScaling& scaling) const;

  void putDouble(const char* path, double /*value*/) const { put(path); }
  void putInteger(const char* path, int /*value*/) const { put(path); }
  void putBoolean(const char* path, bool /*value*/) const { put(path); }
  void putString(const char* path, const char* /*value*/) const { put(path); }
  void putArray(const char* path, XlsxShape /*shape*/, const double* /*values*/) const {
    put(path);
  }
  void putArray(const char* path, XlsxShape3 shape, const double* values) const;

 private:
  // Where a request goes.
  struct Route {
    const XlsxSheet* sheet = nullptr;
    std::string path;

    explicit operator bool() const { return sheet != nullptr; }
  };

  std::shared_ptr<const XlsxContent> load() const;
  void adopt(std::shared_ptr<const XlsxContent> content);

  Route find(const char* path, bool report = true) const;
  std::string getNamedRange(const char* name, bool report) const;
  std::string getVariablePath(const char* path, bool report) const;
  const XlsxSheet* getSheetFromVariablePath(const std::string& path, bool report) const;
  void put(const char* path) const;

  std::string file_name_;
  XlsxReporter reporter_;
  std::shared_ptr<const XlsxContent> content_;  // Null until a load finds a worksheet.
  std::vector<XlsxSheet> sheets_;               // One for each of the content's.
};

}  // namespace tarnwick::xlsx

// What loading a workbook's file reports, kept so that every workbook that shares the load reports
// the same.
#pragma once

#include <string>
#include <vector>

#include "xlsx/XlsxReporter.h"

namespace tarnwick::xlsx {

// The messages of one load, in the order in which it gave them.
class XlsxLoadMessages {
 public:
  // Gives the messages again, for the workbook of `fileName`, as that one's load would give them.
  void replay(const std::string& fileName, XlsxReporter reporter) const;

  // False after a fatal error, which each later load must meet again, or after what a later load
  // may not meet, such as a lack of memory. Such a load is shared by none.
  bool may_be_shared() const { return may_be_shared_; }

  // What the messages keep on the heap.
  std::size_t footprint() const;

 private:
  friend class XlsxLoadLog;

  // A message about an entry is formatted with its entry and then the name of the file, which
  // differs between workbooks that share a load. Any other is kept as its finished text.
  struct Message {
    const char* entry_format = nullptr;
    std::string text;  // The entry's name, or the finished text.
  };

  std::vector<Message> messages_;
  bool may_be_shared_ = true;
};

// Gives each message of a load at once, through the reporter of the workbook that loads, and keeps
// it. Fatal errors go to ModelicaError, which does not return inside a try point.
class XlsxLoadLog {
 public:
  XlsxLoadLog(XlsxLoadMessages& kept, const std::string& fileName, XlsxReporter reporter)
      : kept_(&kept), file_name_(&fileName), reporter_(reporter) {}

  // `format` has two "%s", for the entry and then the file.
  void about_entry(const char* format, const char* entry);
  [[gnu::format(printf, 2, 3)]] void message(const char* format, ...);
  [[gnu::format(printf, 2, 3)]] void fatal(const char* format, ...);
  void keep_unshared() { kept_->may_be_shared_ = false; }

  const std::string& fileName() const { return *file_name_; }

 private:
  XlsxLoadMessages* kept_;
  const std::string* file_name_;
  XlsxReporter reporter_;
};

}  // namespace tarnwick::xlsx

// The zip archive that holds a workbook, and the XML parts inside it.
#pragma once

#include <minizip/unzip.h>

#include <map>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "xlsx/XlsxFile.h"
#include "xlsx/XlsxLoadLog.h"

namespace tarnwick::xlsx {

class XlsxArchive {
 public:
  // `file` is the log's file, and must outlive the archive, which adds what it reads to the file's
  // reads. A file that cannot be read, or that is no archive, is a fatal error; should that return,
  // the archive has no entries.
  XlsxArchive(XlsxFile& file, XlsxLoadLog& log);
  XlsxArchive(const XlsxArchive&) = delete;
  XlsxArchive& operator=(const XlsxArchive&) = delete;

  bool contains(const char* entry) const { return entries_.contains(entry); }

  // The whole content of an entry. One that is missing or empty gives a message. One whose length
  // or checksum is wrong is a fatal error, because its cells would otherwise pass for zeros.
  std::optional<std::string> unzipXML(const char* entry);

  // The file as minizip reads it, in place, through I/O functions of the archive's own.
  struct Source {
    XlsxFile* file = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
  };

 private:
  struct Closer {
    void operator()(void* zip) const;
  };

  void list_entries();
  std::optional<std::string> read_open_entry(const char* entry);
  std::nullopt_t refuse(const char* format, const char* entry) const;

  unzFile open(XlsxFile& file);

  XlsxLoadLog* log_;
  Source file_;  // Before the archive, which reads it until it is closed.
  std::unique_ptr<void, Closer> zip_file_;
  // minizip's own search reads the directory anew for every name.
  std::map<std::string, unz_file_pos, std::less<>> entries_;
};

// The document tree of a part. It is built in place, so its names and values point into the text.
class XlsxPart {
 public:
  // Whether the text is well-formed. If not, the part has no root.
  bool parse(std::string text, unsigned options = pugi::parse_default);

  pugi::xml_node root() const { return document_.document_element(); }
  bool checkRoot(std::string_view name) const { return root().name() == name; }

 private:
  std::string text_;
  pugi::xml_document document_;
};

}  // namespace tarnwick::xlsx

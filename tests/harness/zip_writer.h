// Hand-built zip archives, for files that no spreadsheet program or packager would write.
#pragma once

#include <minizip/zip.h>

#include <map>
#include <string>

namespace tarnwick::test {

using ZipEntries = std::map<std::string, std::string>;  // Contents by name.

// The entries are stored without compression, so that a test can find and damage their bytes.
inline std::string write_zip(const std::string& file, const ZipEntries& entries) {
  zipFile zip = zipOpen(file.c_str(), APPEND_STATUS_CREATE);
  for (const auto& [name, content] : entries) {
    zipOpenNewFileInZip(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0);
    zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size()));
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
  return file;
}

}  // namespace tarnwick::test

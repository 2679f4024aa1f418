// Hand-built zip archives, for files that no spreadsheet program or packager would write.
#pragma once

#include <minizip/zip.h>

#include <map>
#include <string>

namespace tarnwick::test {

using ZipEntries = std::map<std::string, std::string>;  // Contents by name.

enum class Compression { kStored, kDeflated };

// The entries are stored without compression by default, so that a test can find and damage their
// bytes.
inline std::string write_zip(const std::string& file, const ZipEntries& entries,
                             Compression compression = Compression::kStored) {
  const int method = compression == Compression::kDeflated ? Z_DEFLATED : 0;
  const int level = compression == Compression::kDeflated ? Z_DEFAULT_COMPRESSION : 0;
  zipFile zip = zipOpen(file.c_str(), APPEND_STATUS_CREATE);
  for (const auto& [name, content] : entries) {
    zipOpenNewFileInZip(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, method, level);
    zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size()));
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
  return file;
}

}  // namespace tarnwick::test

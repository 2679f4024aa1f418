// A zip archive, unpacked into a temporary directory.
#pragma once

#include <filesystem>

namespace tarnwick::host {

// The directory is private to the user and disappears with this object.
class UnpackedArchive {
 public:
  // Throws std::runtime_error for a damaged archive, and for one with an entry whose name leads out
  // of the directory. Only plain files and directories are made, never links.
  explicit UnpackedArchive(const std::filesystem::path& archive);
  UnpackedArchive(const UnpackedArchive&) = delete;
  UnpackedArchive& operator=(const UnpackedArchive&) = delete;
  ~UnpackedArchive();

  const std::filesystem::path& directory() const { return directory_; }

 private:
  UnpackedArchive();

  std::filesystem::path directory_;
};

}  // namespace tarnwick::host

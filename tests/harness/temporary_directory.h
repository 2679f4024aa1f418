/*
 * Creates a uniquely named directory on construction, resolves file names against it for reading
 * and writing, and removes the whole tree on destruction.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarnwick::test {

// A fresh directory that disappears with its contents at the end of a test.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    // mkdtemp overwrites the six X characters in place, so the name must be a mutable string and
    // holds the real path afterwards.
    std::string name = std::filesystem::temp_directory_path() / "tarnwick-test-XXXXXX";
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot create " + name);
    path_ = name;
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  ~TemporaryDirectory() {
    // With an error code argument remove_all reports failure there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }
  std::string path_of(std::string_view name) const { return path_ / name; }

  // Creates a file and returns its path.
  std::string write(std::string_view name, std::string_view content) const {
    // The temporary stream closes at the end of this statement, so the content is written out
    // before the caller gets the path.
    std::ofstream(path_of(name), std::ios::binary) << content;
    return path_of(name);
  }

  std::string read(std::string_view name) const {
    std::ifstream file(path_of(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }

 private:
  std::filesystem::path path_;
};

}  // namespace tarnwick::test

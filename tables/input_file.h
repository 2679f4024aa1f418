// A file that is open for reading, by lines of any length or by bytes.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::corvane {

class InputFile {
 public:
  explicit InputFile(const std::string& path) : stream_(std::fopen(path.c_str(), "rbe")) {}
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Everything else needs an open file.
  bool is_open() const { return stream_ != nullptr; }

  long size() const;
  long position() const { return std::ftell(stream_); }
  void seek(long position) { std::fseek(stream_, position, SEEK_SET); }

  // Fills as much of `bytes` as the file has left, and returns that part's length.
  std::size_t read(std::span<std::byte> bytes);

  // False at the end of the file.
  bool getNextLine();
  // The line read last, cut at its first carriage return and without trailing white space.
  std::string_view line() const;

 private:
  std::FILE* stream_;
  std::string line_;
};

}  // namespace tarnwick::corvane

/*
 * Reads through a C stream that is closed with the object; getNextLine reuses one buffer, so the
 * view from line() lasts only until the next call.
 */
#include "tables/input_file.h"

#include <sys/stat.h>

#include "tables/text.h"

namespace tarnwick::corvane {

InputFile::~InputFile() {
  if (is_open()) std::fclose(stream_);
}

long InputFile::size() const {
  struct stat status {};
  return fstat(fileno(stream_), &status) == 0 ? status.st_size : 0;
}

std::size_t InputFile::read(std::span<std::byte> bytes) {
  return std::fread(bytes.data(), 1, bytes.size(), stream_);
}

bool InputFile::getNextLine() {
  line_.clear();
  int c = 0;
  while ((c = getc_unlocked(stream_)) != EOF && c != '\n') line_ += static_cast<char>(c);
  // A last line without a newline still counts, as does an empty line.
  return c != EOF || !line_.empty();
}

std::string_view InputFile::line() const {
  return rtrim(std::string_view(line_).substr(0, line_.find('\r')));
}

}  // namespace tarnwick::corvane

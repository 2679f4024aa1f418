#include "xlsx/XlsxFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

namespace tarnwick::xlsx {

// Opening does not wait, as it would for a pipe without a writer; on a regular file the flag has no
// effect.
XlsxFile::XlsxFile(const std::string& fileName)
    : descriptor_(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
  struct stat status {};
  if (is_open() && fstat(descriptor_.value, &status) == 0 && S_ISREG(status.st_mode)) {
    size_ = static_cast<std::size_t>(status.st_size);
  } else {
    descriptor_.close();
  }
}

void XlsxFile::Descriptor::close() {
  if (value >= 0) ::close(std::exchange(value, -1));
}

std::optional<std::size_t> XlsxFile::read_at(std::size_t offset, std::span<char> buffer) const {
  constexpr std::size_t kLastOffset = std::numeric_limits<off_t>::max();
  std::size_t count = 0;
  while (count < buffer.size() && offset <= kLastOffset - count) {
    const ssize_t part = ::pread(descriptor_.value, buffer.data() + count, buffer.size() - count,
                                 static_cast<off_t>(offset + count));
    if (part == 0) break;
    if (part < 0 && errno != EINTR) return std::nullopt;
    if (part > 0) count += static_cast<std::size_t>(part);
  }
  return count;
}

void XlsxFile::read_whole(std::string prefix) {
  if (read_to_end(prefix)) {
    bytes = std::move(prefix);
  } else {
    descriptor_.close();
  }
}

// Reads until the end of the file, so that a file that changes meanwhile cannot leave a gap.
bool XlsxFile::read_to_end(std::string& whole) const {
  std::size_t size = whole.size();
  // One byte more than the file claims, so that the last read meets the end.
  whole.resize(std::max(size_, size) + 1);
  for (;;) {
    const std::optional<std::size_t> count =
        read_at(size, std::span(whole.data() + size, whole.size() - size));
    if (!count) return false;
    size += *count;
    if (size < whole.size()) break;
    if (size > kMaxWholeFileBytes) return false;
    whole.resize(std::min(2 * size, kMaxWholeFileBytes + 1));
  }
  whole.resize(size);
  return true;
}

}  // namespace tarnwick::xlsx

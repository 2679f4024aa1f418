#include "xlsx/XlsxFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>
#include <string_view>
#include <utility>

namespace tarnwick::xlsx {
namespace {

// Windows start at a multiple of their size, unless a read would cross the next one.
constexpr std::size_t kWindowBytes = std::size_t{16} << 10;

}  // namespace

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

std::size_t XlsxFile::read_for_load(std::size_t offset, std::span<char> buffer) {
  if (buffer.size() < kWindowBytes && !window_)
    window_.reset(new (std::nothrow) char[kWindowBytes]);
  const std::optional<std::size_t> count = buffer.size() < kWindowBytes && window_
                                               ? read_in_window(offset, buffer)
                                               : read_at(offset, buffer);
  reads.add(offset, buffer.size(),
            count ? std::optional(std::string_view(buffer.data(), *count)) : std::nullopt);
  return count.value_or(0);
}

std::optional<std::size_t> XlsxFile::read_in_window(std::size_t offset, std::span<char> buffer) {
  // A window that met the end of the file also serves the reads beyond it, which give nothing: a
  // directory may send minizip through an extra field of 64 KiB past the end, a byte at a time.
  const bool inside =
      offset >= window_offset_ &&
      (window_meets_end_ || offset - window_offset_ + buffer.size() <= window_size_);
  if (!inside) {
    std::size_t start = offset - offset % kWindowBytes;
    if (offset - start + buffer.size() > kWindowBytes) start = offset;
    const std::optional<std::size_t> count = read_at(start, std::span(window_.get(), kWindowBytes));
    window_offset_ = start;
    window_size_ = count.value_or(0);
    window_meets_end_ = count && *count < kWindowBytes;
    if (!count) return std::nullopt;
  }
  // Fewer bytes only where the window met the end of the file.
  const std::size_t skipped = std::min(offset - window_offset_, window_size_);
  const std::size_t count = std::min(buffer.size(), window_size_ - skipped);
  std::copy_n(window_.get() + skipped, count, buffer.data());
  return count;
}

}  // namespace tarnwick::xlsx

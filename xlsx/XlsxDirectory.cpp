#include "xlsx/XlsxDirectory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "xlsx/XlsxFile.h"

namespace tarnwick::xlsx {
namespace {

// minizip looks for the end records this far back from the end of the file, the longest comment.
constexpr std::size_t kSearchedBytes = 0xffff;

// Where an end record keeps its fields, and in how many bytes each.
struct EndLayout {
  std::size_t disk, directory_disk, disk_bytes;
  std::size_t entries_on_disk, entries, count_bytes;
  std::size_t directory_size, directory_offset, place_bytes;
};

constexpr std::string_view kEndSignature("PK\x05\x06", 4);
constexpr std::size_t kEndBytes = 22;
constexpr EndLayout kEnd{4, 6, 2, 8, 10, 2, 12, 16, 4};

// The locator names the disk and place of the ZIP64 end record, which has wider fields.
constexpr std::string_view kLocatorSignature("PK\x06\x07", 4);
constexpr std::size_t kLocatorBytes = 20;
constexpr std::size_t kLocatorDisk = 4;
constexpr std::size_t kLocatorEndOffset = 8;
constexpr std::size_t kLocatorDisks = 16;
constexpr std::string_view kEnd64Signature("PK\x06\x06", 4);
constexpr std::size_t kEnd64Bytes = 56;
constexpr EndLayout kEnd64{16, 20, 4, 24, 32, 8, 40, 48, 8};

// An entry of the directory, before its name, extra field and comment.
constexpr std::string_view kEntrySignature("PK\x01\x02", 4);
constexpr std::size_t kEntryBytes = 46;
constexpr std::size_t kEntryNameLength = 28;
constexpr std::size_t kEntryExtraLength = 30;
constexpr std::size_t kEntryCommentLength = 32;

// With this count of entries minizip takes entries until one fails, since the count may have
// overflowed.
constexpr std::uint64_t kUncountedEntries = 0xffff;

constexpr std::size_t kShortBytes = 2;
constexpr std::size_t kLongBytes = 4;
constexpr std::size_t kLong64Bytes = 8;
constexpr unsigned kBitsPerByte = 8;

// A record of the file, read whole, or nothing.
template <std::size_t kBytes>
class Record {
 public:
  Record(XlsxFile& file, std::uint64_t offset)
      : is_read_(offset < file.size() && file.read_for_load(offset, bytes_) == kBytes) {}

  bool is_read() const { return is_read_; }
  bool starts_with(std::string_view signature) const {
    return is_read_ && std::string_view(bytes_.data(), kBytes).starts_with(signature);
  }
  // The unsigned number of `length` bytes at `offset`, the lowest byte first.
  std::uint64_t number(std::size_t offset, std::size_t length) const {
    std::uint64_t value = 0;
    for (std::size_t k = length; k > 0; --k) {
      value = value << kBitsPerByte | static_cast<std::uint8_t>(bytes_[offset + k - 1]);
    }
    return value;
  }

 private:
  std::array<char, kBytes> bytes_{};
  bool is_read_;
};

// The directory as minizip takes it from an end record, where that opens the archive.
struct Directory {
  std::uint64_t end_offset = 0;  // Of the end record.
  std::uint64_t entries = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
};

// Where minizip finds a signature: its last place in the tail, but not at the file's first byte.
std::optional<std::uint64_t> last_place(std::string_view tail, std::uint64_t tail_offset,
                                        std::string_view signature) {
  const std::size_t found = tail.rfind(signature);
  if (found == std::string_view::npos || tail_offset + found == 0) return std::nullopt;
  return tail_offset + found;
}

template <std::size_t kBytes>
std::optional<Directory> read_end(XlsxFile& file, std::uint64_t end_offset,
                                  const EndLayout& layout) {
  const Record<kBytes> end(file, end_offset);
  const std::uint64_t entries = end.number(layout.entries_on_disk, layout.count_bytes);
  if (!end.is_read() || end.number(layout.disk, layout.disk_bytes) != 0 ||
      end.number(layout.directory_disk, layout.disk_bytes) != 0 ||
      end.number(layout.entries, layout.count_bytes) != entries) {
    return std::nullopt;
  }
  return Directory{end_offset, entries, end.number(layout.directory_size, layout.place_bytes),
                   end.number(layout.directory_offset, layout.place_bytes)};
}

// The place of the ZIP64 end record that a locator names, if minizip takes it.
std::optional<std::uint64_t> end64_offset(XlsxFile& file, std::uint64_t locator_offset) {
  const Record<kLocatorBytes> locator(file, locator_offset);
  if (!locator.is_read() || locator.number(kLocatorDisk, kLongBytes) != 0 ||
      locator.number(kLocatorDisks, kLongBytes) != 1) {
    return std::nullopt;
  }
  const std::uint64_t offset = locator.number(kLocatorEndOffset, kLong64Bytes);
  if (!Record<kEnd64Signature.size()>(file, offset).starts_with(kEnd64Signature)) {
    return std::nullopt;
  }
  return offset;
}

// A ZIP64 end record that minizip cannot read leaves the archive unopened; one that it does not
// find leaves it to look for the other kind.
std::optional<Directory> find_directory(XlsxFile& file) {
  const std::uint64_t tail_offset = file.size() - std::min(file.size(), kSearchedBytes);
  std::string tail(file.size() - tail_offset, '\0');
  tail.resize(file.read_for_load(tail_offset, tail));
  if (const auto locator = last_place(tail, tail_offset, kLocatorSignature)) {
    if (const auto offset = end64_offset(file, *locator))
      return read_end<kEnd64Bytes>(file, *offset, kEnd64);
  }
  const auto end = last_place(tail, tail_offset, kEndSignature);
  return end ? read_end<kEndBytes>(file, *end, kEnd) : std::nullopt;
}

}  // namespace

// Offsets wrap around as minizip's do.
bool has_field_past_end(XlsxFile& file) {
  const std::optional<Directory> directory = find_directory(file);
  if (!directory || directory->end_offset < directory->offset + directory->size) return false;
  // Bytes before the archive, such as an installer's, move the whole directory.
  const std::uint64_t shift = directory->end_offset - (directory->offset + directory->size);
  std::uint64_t at = shift + directory->offset;
  for (std::uint64_t entry = 0;; ++entry) {
    const Record<kEntryBytes> header(file, at);
    if (!header.starts_with(kEntrySignature)) return false;
    const std::uint64_t name = header.number(kEntryNameLength, kShortBytes);
    const std::uint64_t extra = header.number(kEntryExtraLength, kShortBytes);
    if (extra != 0 && at + kEntryBytes + name + extra > file.size()) return true;
    if (directory->entries != kUncountedEntries && entry + 1 == directory->entries) return false;
    at += kEntryBytes + name + extra + header.number(kEntryCommentLength, kShortBytes);
  }
}

}  // namespace tarnwick::xlsx

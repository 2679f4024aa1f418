#include "xlsx/XlsxReads.h"

#include <algorithm>
#include <new>
#include <numeric>
#include <utility>

#include "xlsx/XlsxCache.h"
#include "xlsx/XlsxFile.h"
#include "xlsx/XlsxFootprint.h"

namespace tarnwick::xlsx {
namespace {

// Whether the file gives `bytes` from `offset` on, compared a buffer at a time from their end.
bool gives(const XlsxFile& file, std::size_t offset, std::string_view bytes,
           std::span<char> buffer) {
  for (std::size_t left = bytes.size(); left > 0;) {
    const std::size_t wanted = std::min(buffer.size(), left);
    left -= wanted;
    const std::optional<std::size_t> count = file.read_at(offset + left, buffer.first(wanted));
    if (count != wanted || bytes.substr(left, wanted) != std::string_view(buffer.data(), wanted)) {
      return false;
    }
  }
  return true;
}

// Whether nothing is read at `end`.
bool ends_at(const XlsxFile& file, std::size_t end, std::span<char> buffer) {
  return file.read_at(end, buffer.first(1)) == std::size_t{0};
}

}  // namespace

void XlsxReads::add(std::size_t offset, std::size_t wanted,
                    std::optional<std::string_view> read) noexcept {
  if (!is_complete_) return;
  if (!read || bytes_.size() + read->size() > kMaxSharedBytes) return abandon();
  if (read->size() < wanted) {
    const std::size_t end = offset + read->size();
    if (end_ && *end_ != end) return abandon();
    end_ = end;
  }
  if (read->empty()) return;
  try {
    bytes_.append(*read);
    if (!ranges_.empty() && ranges_.back().end() == offset) {
      ranges_.back().length += read->size();
    } else {
      ranges_.push_back({offset, read->size()});
    }
  } catch (const std::bad_alloc&) {
    abandon();
  }
}

bool XlsxReads::join() noexcept {
  if (!is_complete_) return false;
  try {
    join_ranges();
  } catch (const std::bad_alloc&) {
    abandon();
  }
  return is_complete_;
}

// Goes through the reads by offset, each range of the joined bytes ending the joined ones so far.
void XlsxReads::join_ranges() {
  std::vector<std::size_t> starts(ranges_.size());  // Of each read in bytes_.
  std::size_t start = 0;
  for (std::size_t k = 0; k < ranges_.size(); ++k)
    starts[k] = std::exchange(start, start + ranges_[k].length);
  std::vector<std::size_t> order(ranges_.size());
  std::iota(order.begin(), order.end(), 0);
  std::ranges::stable_sort(order, {}, [&](std::size_t k) { return ranges_[k].offset; });

  std::string joined;
  joined.reserve(bytes_.size());
  std::vector<Range> joined_ranges;
  for (const std::size_t k : order) {
    const Range read = ranges_[k];
    const std::string_view bytes = std::string_view(bytes_).substr(starts[k], read.length);
    if (joined_ranges.empty() || read.offset > joined_ranges.back().end()) {
      joined_ranges.push_back(read);
      joined.append(bytes);
      continue;
    }
    Range& last = joined_ranges.back();
    const std::size_t overlap = std::min(read.end(), last.end()) - read.offset;
    if (std::string_view(joined).substr(joined.size() - (last.end() - read.offset), overlap) !=
        bytes.substr(0, overlap)) {
      return abandon();
    }
    joined.append(bytes.substr(overlap));
    last.length = std::max(last.end(), read.end()) - last.offset;
  }
  if (end_ && !joined_ranges.empty() && joined_ranges.back().end() > *end_) return abandon();
  joined.shrink_to_fit();
  bytes_ = std::move(joined);
  ranges_ = std::move(joined_ranges);
}

void XlsxReads::abandon() noexcept {
  bytes_ = std::string();
  ranges_ = std::vector<Range>();
  end_.reset();
  is_complete_ = false;
}

// From the last range on: the directory at the end of an archive holds the checksum of every part,
// so two files of one size that hold different parts differ there first.
bool XlsxReads::match(const XlsxFile& file, std::span<char> buffer) const {
  if (!is_complete_ || buffer.empty()) return false;
  std::size_t end_of_range = bytes_.size();
  for (std::size_t k = ranges_.size(); k > 0; --k) {
    const Range& range = ranges_[k - 1];
    end_of_range -= range.length;
    const std::string_view bytes = std::string_view(bytes_).substr(end_of_range, range.length);
    if (!gives(file, range.offset, bytes, buffer)) return false;
  }
  return !end_ || ends_at(file, *end_, buffer);
}

std::size_t XlsxReads::footprint() const { return heap_bytes(bytes_) + heap_bytes(ranges_); }

}  // namespace tarnwick::xlsx

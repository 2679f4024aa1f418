// What a load read of its workbook's file. minizip chooses each read from the file's size and the
// bytes that it read before, so a load's content is a function of the size and of these bytes: a
// file of the same size that gives the same bytes at the same places loads the same, however it
// differs elsewhere, such as in a picture that no request reads.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::xlsx {

class XlsxFile;

class XlsxReads {
 public:
  // Adds a read of `wanted` bytes from `offset`, which gave `read`, or failed. A read that fails,
  // that meets an end other than an earlier one did, or that would keep more than the cache keeps
  // in all (kMaxSharedBytes), leaves the reads incomplete: such a load is shared by none. Takes
  // memory, but never throws.
  void add(std::size_t offset, std::size_t wanted, std::optional<std::string_view> read) noexcept;

  // Joins the reads into ranges of the file, once they are all added. Two reads that gave different
  // bytes at one place, or one beyond the end that another met, leave them incomplete. Returns
  // whether they are complete.
  bool join() noexcept;

  bool is_complete() const { return is_complete_; }

  // Whether `file` gives the same bytes at the joined ranges, and ends where a read of the load met
  // its end. `buffer` holds the bytes that are compared at a time.
  bool match(const XlsxFile& file, std::span<char> buffer) const;

  // What the reads keep on the heap.
  std::size_t footprint() const;

  bool operator==(const XlsxReads&) const = default;

 private:
  struct Range {
    std::size_t offset = 0;  // In the file.
    std::size_t length = 0;
    std::size_t end() const { return offset + length; }
    bool operator==(const Range&) const = default;
  };

  void join_ranges();
  void abandon() noexcept;

  // The bytes read, range after range. Before they are joined the ranges are the reads in their
  // order, each that continues the one before joined to it; after, they are ordered by offset, and
  // neither overlap nor touch.
  std::string bytes_;
  std::vector<Range> ranges_;
  std::optional<std::size_t> end_;  // Where a read met the end of the file.
  bool is_complete_ = true;
};

}  // namespace tarnwick::xlsx

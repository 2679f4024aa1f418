// A workbook's file, open for one load.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "xlsx/XlsxReads.h"

namespace tarnwick::xlsx {

// A pipe, a device or a directory is not opened. Nothing is read until asked for, and then only
// where the archive needs it, so that no file can claim more memory than its parts.
class XlsxFile {
 public:
  explicit XlsxFile(const std::string& fileName);

  bool is_open() const { return descriptor_.value >= 0; }
  // The size that the file had when it was opened.
  std::size_t size() const { return size_; }

  // Fills `buffer` from `offset` on, less only at the end of the file. Nothing after an error.
  std::optional<std::size_t> read_at(std::size_t offset, std::span<char> buffer) const;

  // Reads as read_at does, but nothing after an error, and adds the read to `reads`. A small read
  // is served from a window of the file read at once; what it served is what is added.
  std::size_t read_for_load(std::size_t offset, std::span<char> buffer);

  // What the load has read of the file.
  XlsxReads reads;

 private:
  // Closed with its owner.
  struct Descriptor {
    explicit Descriptor(int descriptor) : value(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }
    void close();

    int value;
  };

  std::optional<std::size_t> read_in_window(std::size_t offset, std::span<char> buffer);

  Descriptor descriptor_;
  std::size_t size_ = 0;
  // minizip reads the directory a few bytes at a time, and searches for its end in reads of 1 KiB
  // backwards; a window spares a call to the system for each. It holds
  // `window_size_` bytes of the file from `window_offset_` on, as one read gave them, or nothing.
  std::unique_ptr<char[]> window_;
  std::size_t window_offset_ = 0;
  std::size_t window_size_ = 0;
  bool window_meets_end_ = false;  // The file ends where the window's bytes end.
};

}  // namespace tarnwick::xlsx

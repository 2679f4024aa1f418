// A workbook's file, open for one load.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace tarnwick::xlsx {

// A file of up to this size is read whole, so that its bytes can identify it. A larger one is read
// in place, only where its archive needs it, so that no file can claim more memory than its parts;
// its load is shared by none.
inline constexpr std::size_t kMaxWholeFileBytes = std::size_t{64} << 20;

// A pipe, a device or a directory is not opened. Nothing is read until asked for.
class XlsxFile {
 public:
  explicit XlsxFile(const std::string& fileName);

  bool is_open() const { return descriptor_.value >= 0; }
  // Whether the file is open and may be read whole.
  bool is_small() const { return is_open() && size_ <= kMaxWholeFileBytes; }
  // The size that the file had when it was opened.
  std::size_t size() const { return size_; }

  // Fills `buffer` from `offset` on, less only at the end of the file. Nothing after an error.
  std::optional<std::size_t> read_at(std::size_t offset, std::span<char> buffer) const;

  // Reads on from the end of `prefix`, which holds the first bytes of the file, to the end of the
  // file, into `bytes`. A file that cannot be read so, or that grows beyond kMaxWholeFileBytes
  // meanwhile, is closed.
  void read_whole(std::string prefix = {});

  // The whole content, once it is read.
  std::optional<std::string> bytes;

 private:
  // Closed with its owner, also when reading it fails.
  struct Descriptor {
    explicit Descriptor(int descriptor) : value(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }
    void close();

    int value;
  };

  bool read_to_end(std::string& whole) const;

  Descriptor descriptor_;
  std::size_t size_ = 0;
};

}  // namespace tarnwick::xlsx

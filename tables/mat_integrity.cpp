#include "tables/mat_integrity.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>

namespace tarnwick::corvane {
namespace {

// Version 4: the type code is below this in the right byte order, and its tens select the size of
// an element.
constexpr std::uint32_t kTypeCodeLimit = 10000;
constexpr std::array<int, 10> kElementSizes = {8, 4, 4, 2, 2, 1};

// Version 5: the last word of the header ends with the characters "IM" in a little-endian file.
constexpr long kLastHeaderWord = 124;
constexpr std::uint32_t kLittleEndianMark = 'M' << 8 | 'I';
constexpr std::uint32_t kCompressedElement = 15;

template <std::size_t N>
bool read_words(InputFile& file, std::array<std::uint32_t, N>& words) {
  return file.read(std::as_writable_bytes(std::span(words))) == sizeof words;
}

void swap_bytes(std::span<std::uint32_t> words) {
  for (std::uint32_t& word : words) word = __builtin_bswap32(word);
}

// Whether the next `length` bytes hold a complete zlib stream with the right checksum.
bool inflates(InputFile& file, std::size_t length) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw std::bad_alloc();
  std::array<Bytef, 4096> input;
  std::array<Bytef, 4096> discarded;
  int status = Z_OK;
  while (status == Z_OK) {
    if (stream.avail_in == 0) {
      const auto chunk = std::span(input).first(std::min(length, input.size()));
      stream.next_in = input.data();
      stream.avail_in = static_cast<uInt>(file.read(std::as_writable_bytes(chunk)));
      length -= chunk.size();
    }
    stream.next_out = discarded.data();
    stream.avail_out = discarded.size();
    status = inflate(&stream, Z_NO_FLUSH);
  }
  inflateEnd(&stream);
  return status == Z_STREAM_END;
}

}  // namespace

bool is_intact_mat4(InputFile& file) {
  const long size = file.size();
  file.seek(0);
  std::array<std::uint32_t, 5> header{};
  while (read_words(file, header)) {
    const auto& [type, rows, cols, is_complex, name_length] = header;
    if (type >= kTypeCodeLimit) swap_bytes(header);
    // In floating point, which cannot overflow and is exact for anything that fits into a file.
    const double numbers = (is_complex != 0 ? 2.0 : 1.0) * rows * cols;
    const double length = name_length + numbers * kElementSizes[type / 10 % 10];
    if (length > static_cast<double>(size - file.position())) return false;
    file.seek(file.position() + static_cast<long>(length));
  }
  return true;
}

bool is_intact_mat5(InputFile& file) {
  const long size = file.size();
  file.seek(kLastHeaderWord);
  std::array<std::uint32_t, 1> version_and_mark{};
  if (!read_words(file, version_and_mark)) return false;
  const bool big_endian = version_and_mark[0] >> 16 != kLittleEndianMark;

  std::array<std::uint32_t, 2> tag{};
  while (read_words(file, tag)) {
    if (big_endian) swap_bytes(tag);
    const auto [type, length] = tag;
    const long end = file.position() + length;
    if (end > size || (type == kCompressedElement && !inflates(file, length))) return false;
    file.seek(end);
  }
  return true;
}

}  // namespace tarnwick::corvane

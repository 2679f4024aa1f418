#include "tables/mat_integrity.h"

#include <matio.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <new>

// Element counts are doubles here, which cannot overflow and are exact for all that fits in a file.
namespace tarnwick::corvane {
namespace {

static_assert(std::endian::native == std::endian::little);
using Word = std::uint32_t;

// Version 4: the thousands of a type code give the byte order, and its tens the size of an element.
constexpr Word kLittleEndianTypes = 1000;
constexpr Word kTypeLimit = 2000;
constexpr std::array<int, 10> kElementSizes4 = {8, 4, 4, 2, 2, 1};

// Version 5: the header ends with the version and with "MI", both as 16-bit numbers.
constexpr long kLastHeaderWord = 124;
constexpr Word kEndianIndicator = 'M' << 8 | 'I';
constexpr std::array<int, 14> kElementSizes5 = {0, 1, 1, 2, 2, 4, 4, 4, 0, 8, 0, 0, 8, 8};
constexpr std::size_t kAlignment = 8;
constexpr Word kFlagsLength = 8;
constexpr int kMaxNesting = 100;  // matio descends into cells and structures by recursion.

template <class Source, std::size_t N>
bool read_words(Source& source, std::array<Word, N>& words) {
  return source.read(std::as_writable_bytes(std::span(words))) == sizeof words;
}

Word in_order(Word word, bool big_endian) { return big_endian ? __builtin_bswap32(word) : word; }

MatCondition examine_mat4(InputFile& file) {
  const long size = file.size();
  file.seek(0);
  std::array<Word, 5> header{};
  for (bool is_first = true; read_words(file, header); is_first = false) {
    auto& [type, rows, cols, is_complex, name_length] = header;
    type = in_order(type, type >= kTypeLimit);
    if (type >= kTypeLimit) return is_first ? MatCondition::kNoMatFile : MatCondition::kDamaged;
    for (Word& word : std::span(header).subspan(1)) {
      word = in_order(word, type >= kLittleEndianTypes);
    }
    const double numbers = (is_complex != 0 ? 2.0 : 1.0) * rows * cols;
    const double length = name_length + numbers * kElementSizes4[type / 10 % 10];
    if (length > static_cast<double>(size - file.position())) return MatCondition::kDamaged;
    file.seek(file.position() + static_cast<long>(length));
  }
  return MatCondition::kIntact;
}

// The content of the zlib stream in the next `length` bytes of a file.
class Inflater {
 public:
  Inflater(InputFile& file, std::size_t length) : file_(file), unread_(length) {
    if (inflateInit(&stream_) != Z_OK) throw std::bad_alloc();
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  ~Inflater() { inflateEnd(&stream_); }

  std::size_t read(std::span<std::byte> bytes) {
    stream_.next_out = reinterpret_cast<Bytef*>(bytes.data());
    stream_.avail_out = static_cast<uInt>(bytes.size());
    while (status_ == Z_OK && stream_.avail_out > 0) {
      if (stream_.avail_in == 0) refill();
      status_ = inflate(&stream_, Z_NO_FLUSH);
    }
    return bytes.size() - stream_.avail_out;
  }

  long position() const { return static_cast<long>(stream_.total_out); }

  // Only forward, and no farther than the stream goes.
  void seek(long target) {
    std::array<std::byte, kBufferSize> discarded{};
    while (status_ == Z_OK && position() < target) {
      read(std::span(discarded).first(std::min(target - position(), kBufferSize)));
    }
  }

  // Whether the stream is complete and has the right checksum.
  bool finish() {
    seek(LONG_MAX);
    return status_ == Z_STREAM_END;
  }

 private:
  static constexpr long kBufferSize = 4096;

  void refill() {
    const auto chunk = std::span(input_).first(std::min(unread_, input_.size()));
    stream_.next_in = input_.data();
    stream_.avail_in = static_cast<uInt>(file_.read(std::as_writable_bytes(chunk)));
    unread_ -= chunk.size();
  }

  InputFile& file_;
  std::size_t unread_;
  std::array<Bytef, kBufferSize> input_{};
  z_stream stream_{};
  int status_ = Z_OK;
};

// A data element of version 5, whose content ends at the position `end`, padding included.
struct Element {
  Word type = MAT_T_UNKNOWN;
  Word length = 0;
  long end = 0;
};

// Walks through the elements of a variable in an InputFile or an Inflater. Once one does not fit,
// all that follows reads as empty.
template <class Source>
class VariableCheck {
 public:
  VariableCheck(Source& source, bool big_endian) : source_(source), big_endian_(big_endian) {}

  // The matrix that starts here and must end by the position `limit`.
  bool is_intact_matrix(long limit, int depth = 0) {
    const Element matrix = open(limit);
    if (matrix.type != MAT_T_MATRIX || depth > kMaxNesting) return false;
    if (matrix.length > 0 && !has_intact_content(matrix.end, depth)) return false;
    source_.seek(matrix.end);
    return fits_;
  }

 private:
  bool has_intact_content(long end, int depth) {
    const Word array_class = take_number(end, kFlagsLength) & 0xFF;
    // An opaque object has a name in the place of the dimensions, which must fit all the same.
    double count = array_class == MAT_C_OPAQUE ? skip(end).length : take_element_count(end);
    skip(end);  // The name.
    switch (array_class) {
      case MAT_C_DOUBLE:
        return count == 0 || holds_numbers(open(end), count);
      case MAT_C_STRUCT:
        count *= take_field_count(end);
        [[fallthrough]];
      case MAT_C_CELL:
      case MAT_C_FUNCTION:
        for (long k = 0; static_cast<double>(k) < count; ++k) {
          if (!is_intact_matrix(end, depth + 1)) return false;
        }
        return true;
      default:
        return true;
    }
  }

  static bool holds_numbers(const Element& data, double count) {
    return data.type < kElementSizes5.size() && data.length > 0 &&
           data.length == count * kElementSizes5[data.type];
  }

  Word take_field_count(long limit) {
    const Word name_length = take_number(limit, sizeof(Word));
    const Word all_names = skip(limit).length;
    return name_length > 0 ? all_names / name_length : 0;
  }

  // The first word of an element, whose length matio takes for granted.
  Word take_number(long limit, Word length) {
    const Element element = open(limit);
    fits_ = fits_ && element.length == length;
    const Word number = word();
    source_.seek(element.end);
    return number;
  }

  double take_element_count(long limit) {
    const Element element = open(limit);
    fits_ = fits_ && (element.type == MAT_T_INT32 || element.type == MAT_T_UINT32);
    double product = 1;
    for (Word i = 0; fits_ && i < element.length / sizeof(Word); ++i) product *= word();
    source_.seek(element.end);
    return product;
  }

  Element skip(long limit) {
    const Element element = open(limit);
    source_.seek(element.end);
    return element;
  }

  // Reads a tag. Up to four bytes of content may stand in its second word; their number is then in
  // the upper half of the first.
  Element open(long limit) {
    const Word first = word();
    const bool is_small = first >> 16 != 0;
    const Word length = is_small ? first >> 16 : word();
    const long padded = is_small ? sizeof(Word) : (length + kAlignment - 1) & ~(kAlignment - 1);
    fits_ = fits_ && length <= std::min(padded, limit - source_.position());
    if (!fits_) return {.end = source_.position()};
    return {first & 0xFFFF, length, std::min(source_.position() + padded, limit)};
  }

  Word word() {
    std::array<Word, 1> next{};
    fits_ = fits_ && read_words(source_, next);
    return fits_ ? in_order(next[0], big_endian_) : 0;
  }

  Source& source_;
  bool big_endian_;
  bool fits_ = true;
};

bool is_intact_mat5(InputFile& file, bool big_endian) {
  const long size = file.size();
  std::array<Word, 2> tag{};
  for (long start = file.position(); read_words(file, tag); start = file.position()) {
    const Word length = in_order(tag[1], big_endian);
    const long end = file.position() + length;
    if (end > size) return false;
    if (in_order(tag[0], big_endian) == MAT_T_COMPRESSED) {
      Inflater content(file, length);
      if (!VariableCheck(content, big_endian).is_intact_matrix(LONG_MAX)) return false;
      if (!content.finish()) return false;
    } else if (length > 0) {
      file.seek(start);
      if (!VariableCheck(file, big_endian).is_intact_matrix(end)) return false;
    }
    file.seek(end);
  }
  return true;
}

}  // namespace

MatCondition examine_mat_file(InputFile& file) {
  file.seek(kLastHeaderWord);
  std::array<Word, 1> last{};
  if (!read_words(file, last)) return examine_mat4(file);
  for (const bool big_endian : {false, true}) {
    const Word ordered = std::rotl(in_order(last[0], big_endian), big_endian ? 16 : 0);
    if (ordered == (kEndianIndicator << 16 | MAT_FT_MAT73)) return MatCondition::kIntact;
    if (ordered == (kEndianIndicator << 16 | MAT_FT_MAT5)) {
      return is_intact_mat5(file, big_endian) ? MatCondition::kIntact : MatCondition::kDamaged;
    }
  }
  return examine_mat4(file);
}

}  // namespace tarnwick::corvane

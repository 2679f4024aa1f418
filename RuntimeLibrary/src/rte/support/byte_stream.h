// The one writer and the one reader of saved states: packed fields in host byte order.
//
// Both are bounded and their failure is sticky, so a serializer handles all its fields and its
// caller asks ok() once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ranges>
#include <span>
#include <type_traits>

#include "rte/support/types.h"

namespace tarnwick {

template <class T>
concept Packable = std::is_arithmetic_v<T> || std::is_enum_v<T>;

class ByteWriter {
 public:
  // A writer without a buffer only counts, so a size can never disagree with what is written.
  ByteWriter() = default;
  explicit ByteWriter(std::span<rte_byte_t> buffer) : buffer_(buffer), counting_(false) {}

  // The width of the field is that of T: write<std::int32_t>(flag).
  template <Packable T>
  void write(T value) {
    write_bytes(&value, sizeof value);
  }

  template <std::ranges::contiguous_range Range>
  requires Packable<std::ranges::range_value_t<Range>>
  void write_all(const Range& values) {
    write_bytes(std::data(values), std::size(values) * sizeof(std::ranges::range_value_t<Range>));
  }

  void write_bytes(const void* bytes, std::size_t count);

  bool ok() const { return counting_ || size_ <= buffer_.size(); }
  std::size_t size() const { return size_; }

 private:
  std::span<rte_byte_t> buffer_;
  std::size_t size_ = 0;
  bool counting_ = true;
};

// After a failure every read leaves its target zeroed.
class ByteReader {
 public:
  explicit ByteReader(std::span<const rte_byte_t> bytes) : rest_(bytes) {}

  template <Packable T>
  T read() {
    T value;
    read_bytes(&value, sizeof value);
    return value;
  }

  template <Packable T>
  void read(T& value) {
    read_bytes(&value, sizeof value);
  }

  // Fills a range whose size the caller has taken from its own instance, never from the image.
  template <std::ranges::contiguous_range Range>
  requires Packable<std::ranges::range_value_t<Range>>
  void read_all(Range&& values) {
    read_bytes(std::data(values), std::size(values) * sizeof(std::ranges::range_value_t<Range>));
  }

  // Reads a field that can only have one value.
  template <Packable T>
  void expect(T expected) {
    require(read<T>() == expected);
  }

  // Reads a field that must lie in [lowest, highest]; yields `lowest` when it does not.
  template <Packable T>
  T read_within(T lowest, T highest) {
    const T value = read<T>();
    return require(lowest <= value && value <= highest) ? value : lowest;
  }

  void read_bytes(void* bytes, std::size_t count);

  // Marks the image as corrupt unless `condition` holds. Returns ok().
  bool require(bool condition) {
    ok_ = ok_ && condition;
    return ok_;
  }

  bool ok() const { return ok_; }
  std::size_t remaining() const { return rest_.size(); }

 private:
  std::span<const rte_byte_t> rest_;
  bool ok_ = true;
};

// A string is its length as a 64-bit integer, then its characters without a terminator.
void rte_serialize_string(ByteWriter* position, const rte_string_t& text);
rte_string_t rte_deserialize_string(ByteReader* position);

extern "C" {

void rte_serialize_array(ByteWriter* position, const void* source, std::size_t n,
                         std::size_t element_size);
void rte_deserialize_array(void* destination, ByteReader* position, std::size_t n,
                           std::size_t element_size);

}  // extern "C"

}  // namespace tarnwick

/*
 * Moves raw bytes between memory and a serialized image, with strings stored as a 64-bit length
 * and then their characters. Strings and arrays both end in write_bytes and read_bytes, where the
 * bounds are handled.
 */
#include "rte/support/byte_stream.h"

#include <cstring>

namespace tarnwick {

void ByteWriter::write_bytes(const void* bytes, std::size_t count) {
  const std::size_t start = size_;
  // Grows even when nothing is copied, which is how a counting writer measures a block.
  size_ += count;
  if (count > 0 && !counting_ && ok()) std::memcpy(&buffer_[start], bytes, count);
}

void ByteReader::read_bytes(void* bytes, std::size_t count) {
  if (count == 0) return;
  if (!require(count <= rest_.size())) {
    // Input that is too short yields zeros, not uninitialized memory.
    std::memset(bytes, 0, count);
    return;
  }
  std::memcpy(bytes, rest_.data(), count);
  rest_ = rest_.subspan(count);
}

void rte_serialize_string(ByteWriter* position, const rte_string_t& text) {
  position->write<std::uint64_t>(text.size());
  rte_serialize_array(position, text.data(), text.size(), sizeof(char));
}

rte_string_t rte_deserialize_string(ByteReader* position) {
  const auto length = position->read<std::uint64_t>();
  // Checked before the string is allocated, so a corrupt length cannot request a huge buffer.
  if (!position->require(length <= position->remaining())) return {};
  rte_string_t text(length, '\0');
  rte_deserialize_array(text.data(), position, text.size(), sizeof(char));
  return text;
}

void rte_serialize_array(ByteWriter* position, const void* source, std::size_t n,
                         std::size_t element_size) {
  position->write_bytes(source, n * element_size);
}

void rte_deserialize_array(void* destination, ByteReader* position, std::size_t n,
                           std::size_t element_size) {
  position->read_bytes(destination, n * element_size);
}

}  // namespace tarnwick

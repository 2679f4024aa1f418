// What an object keeps on the heap, counted for the bound on the workbooks that the process keeps.
// Each block counts with what an allocator adds to it: with glibc a header of 8 bytes and a
// rounding up to 16, so at most 23 bytes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tarnwick::xlsx {

inline constexpr std::size_t kHeapBlockOverhead = 23;

inline std::size_t heap_block(std::size_t bytes) { return bytes + kHeapBlockOverhead; }

// Nothing for a text short enough to be held in the string itself, which then has the capacity of
// an empty string: one on the heap has more.
inline std::size_t heap_bytes(const std::string& text) {
  if (text.capacity() <= std::string().capacity()) return 0;
  return heap_block(text.capacity() + 1);
}

// The elements' own places, but not what they keep beyond them.
template <class Element>
std::size_t heap_bytes(const std::vector<Element>& elements) {
  return elements.capacity() == 0 ? 0 : heap_block(elements.capacity() * sizeof(Element));
}

// The texts' places and what each keeps.
inline std::size_t heap_bytes_with_texts(const std::vector<std::string>& texts) {
  std::size_t bytes = heap_bytes(texts);
  for (const std::string& text : texts) bytes += heap_bytes(text);
  return bytes;
}

}  // namespace tarnwick::xlsx

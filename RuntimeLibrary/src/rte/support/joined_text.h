// Texts joined at compile time, such as log formats that share a part.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

namespace tarnwick {

// The text of `head` followed by that of `tail`, terminated once.
template <std::size_t HeadSize, std::size_t TailSize>
consteval std::array<char, HeadSize + TailSize - 1> joined(const char (&head)[HeadSize],
                                                           const char (&tail)[TailSize]) {
  std::array<char, HeadSize + TailSize - 1> text{};
  std::copy_n(head, HeadSize - 1, text.begin());
  std::copy_n(tail, TailSize, text.begin() + HeadSize - 1);
  return text;
}

}  // namespace tarnwick

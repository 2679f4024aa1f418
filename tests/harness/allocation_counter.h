// Replaces the global operator new of a test program, to count allocations and to make them fail.
#pragma once

#include <cstddef>

namespace tarnwick::test {

// Calls of operator new on this thread so far.
std::size_t allocation_count();

template <class Action>
std::size_t allocations_in(const Action& action) {
  const std::size_t before = allocation_count();
  action();
  return allocation_count() - before;
}

// While it lives, this thread's allocations throw std::bad_alloc after the first `allowed` ones.
class MemoryShortage {
 public:
  explicit MemoryShortage(std::size_t allowed);
  MemoryShortage(const MemoryShortage&) = delete;
  MemoryShortage& operator=(const MemoryShortage&) = delete;
  ~MemoryShortage();
};

// While it lives, this thread's allocations of more than `largest` bytes throw std::bad_alloc.
class LargeBlockShortage {
 public:
  explicit LargeBlockShortage(std::size_t largest);
  LargeBlockShortage(const LargeBlockShortage&) = delete;
  LargeBlockShortage& operator=(const LargeBlockShortage&) = delete;
  ~LargeBlockShortage();
};

}  // namespace tarnwick::test

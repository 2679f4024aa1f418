/*
 * Routes the replaced operator new forms through one per-thread counter and two per-thread
 * thresholds, then on to malloc. The shortage classes hold no data: their constructors lower a
 * threshold and their destructors put it back to unlimited. Since the state belongs to the thread,
 * a shortage on one thread leaves the others alone.
 */
#include "tests/harness/allocation_counter.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace tarnwick::test {
namespace {

constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

thread_local std::size_t count = 0;
thread_local std::size_t limit = kUnlimited;
thread_local std::size_t largest_block = kUnlimited;

void* try_allocate(std::size_t size) noexcept {
  // The count rises even when the request is refused. A size of 0 asks malloc for 1 byte, because
  // malloc(0) may return null, which would read as a failure.
  return ++count > limit || size > largest_block ? nullptr : std::malloc(size > 0 ? size : 1);
}

void* allocate(std::size_t size) {
  void* memory = try_allocate(size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace

std::size_t allocation_count() { return count; }

// The limit is an absolute count: with 40 calls made and 2 allowed it is 42, so call 43 is the
// first to fail.
MemoryShortage::MemoryShortage(std::size_t allowed) { limit = count + allowed; }

MemoryShortage::~MemoryShortage() { limit = kUnlimited; }

LargeBlockShortage::LargeBlockShortage(std::size_t largest) { largest_block = largest; }

LargeBlockShortage::~LargeBlockShortage() { largest_block = kUnlimited; }

}  // namespace tarnwick::test

using tarnwick::test::allocate;
using tarnwick::test::try_allocate;

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return try_allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return try_allocate(size);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

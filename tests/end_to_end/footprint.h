// What the process holds of the resources that a guest could use up.
#pragma once

#include <gtest/gtest.h>
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/end_to_end/designs.h"

namespace tarnwick::test {

// A sanitizer's heap is not counted here. There its own leak check takes over.
inline long heap_bytes() {
  const auto heap = mallinfo2();
  return static_cast<long>(heap.uordblks + heap.hblkhd);
}

inline long resident_bytes() {
  long mapped_pages = 0;
  long resident_pages = 0;
  std::ifstream("/proc/self/statm") >> mapped_pages >> resident_pages;
  return resident_pages * sysconf(_SC_PAGESIZE);
}

inline long open_files() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
}

inline long free_thread_keys() {
  std::vector<pthread_key_t> keys;
  for (pthread_key_t key = 0; pthread_key_create(&key, nullptr) == 0;) keys.push_back(key);
  for (const pthread_key_t key : keys) pthread_key_delete(key);
  return std::ssize(keys);
}

struct Footprint {
  long files = open_files();
  long thread_keys_left = free_thread_keys();
  long resident = resident_bytes();
  long heap = heap_bytes();
};

// Calls round(design) GUEST_ROUNDS times, after some rounds that fill the allocator's caches, and
// expects that heap, files and thread keys have not grown. Returns the growth of resident memory.
template <class Round>
long expect_no_growth(const Round& round) {
  // Those caches count as used. Losing the smallest block 2,000 times would come to 64,000 bytes.
  constexpr long kHeapJitter = 24'000;
  const auto repeat = [&round](std::size_t rounds) {
    for (std::size_t i = 0; i < rounds && !testing::Test::HasFailure(); ++i) {
      round(kDesigns[i % kDesigns.size()]);
    }
  };
  repeat(GUEST_ROUNDS / 10);
  const Footprint before;
  repeat(GUEST_ROUNDS);
  const Footprint after;
  EXPECT_LE(after.heap - before.heap, kHeapJitter);
  EXPECT_EQ(after.files, before.files);
  EXPECT_EQ(after.thread_keys_left, before.thread_keys_left);
  return after.resident - before.resident;
}

}  // namespace tarnwick::test

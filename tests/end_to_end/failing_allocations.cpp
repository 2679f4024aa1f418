/*
 * Each replaced function asks one shared, process-wide counter whether to return null, and
 * otherwise hands the call to glibc; outside a counting period it only passes calls on.
 */
#include "tests/end_to_end/failing_allocations.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>

// glibc's own allocator, which stays reachable under these names when malloc is replaced.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
}

namespace tarnwick::test {
namespace {

// These are constant-initialized, so they already hold for allocations made before any dynamic
// initializer runs.
std::atomic<bool> counting = false;
std::atomic<std::size_t> calls = 0;
std::atomic<std::size_t> call_to_fail = 0;

bool fails_now() {
  if (!counting.load(std::memory_order_relaxed)) return false;
  // The old count plus one is this call's own number, even among threads: with 3 to fail, the call
  // that finds 2 fails, and later ones succeed again.
  if (calls.fetch_add(1, std::memory_order_relaxed) + 1 != call_to_fail) return false;
  errno = ENOMEM;
  return true;
}

}  // namespace

void fail_allocation(std::size_t failing_call) {
  calls = 0;
  call_to_fail = failing_call;
  counting = true;
}

std::size_t allocations_counted() {
  counting = false;
  return calls;
}

}  // namespace tarnwick::test

using tarnwick::test::fails_now;

void* malloc(std::size_t size) noexcept { return fails_now() ? nullptr : __libc_malloc(size); }

void* calloc(std::size_t count, std::size_t size) noexcept {
  return fails_now() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* memory, std::size_t size) noexcept {
  // A failed call leaves the old block untouched and still the caller's, as realloc promises.
  return fails_now() ? nullptr : __libc_realloc(memory, size);
}

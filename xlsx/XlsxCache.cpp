#include "xlsx/XlsxCache.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "xlsx/XlsxFootprint.h"

namespace tarnwick::xlsx {
namespace {

// A kept file, known by its size and what its load read, and its content. It is immutable, so a
// file can be compared with it outside the lock, while the entry's share keeps it alive.
struct Entry {
  std::size_t size;
  XlsxReads reads;
  std::shared_ptr<const XlsxContent> content;
  std::size_t footprint;  // Of the entry and all that it keeps.
};
using SharedEntry = std::shared_ptr<const Entry>;

// The entries, the most recently used first. A plain pointer, because a static object with a
// destructor would need a dynamic initializer to register that destructor.
constinit std::vector<SharedEntry>* entries = nullptr;
constinit std::size_t kept_bytes = 0;
constinit std::mutex entries_mutex;

// A child that is forked while another thread holds the lock would find it held for ever. So a fork
// waits for the lock and takes it, and both processes release it, as glibc does with its
// allocator's locks. In a shared object pthread_atfork registers the handlers under that object,
// and glibc removes them when the object is unloaded.
void lock_before_fork() { entries_mutex.lock(); }
void unlock_after_fork() { entries_mutex.unlock(); }
void register_fork_handlers() {
  pthread_atfork(lock_before_fork, unlock_after_fork, unlock_after_fork);
}
constinit pthread_once_t fork_handlers = PTHREAD_ONCE_INIT;

// The handlers are registered before the lock is first taken.
std::unique_lock<std::mutex> lock_entries() {
  pthread_once(&fork_handlers, register_fork_handlers);
  return std::unique_lock(entries_mutex);
}

// A file is compared in pieces of this size, which stay in the processor's cache.
constexpr std::size_t kPieceBytes = std::size_t{16} << 10;

// The entries that a file may equal, the most recently used first.
struct Candidates {
  std::array<SharedEntry, kMaxSharedWorkbooks> entries;
  std::size_t count = 0;
};

Candidates entries_of_size(std::size_t size) {
  Candidates found;
  const std::unique_lock lock = lock_entries();
  if (entries == nullptr) return found;
  for (const SharedEntry& entry : *entries) {
    if (entry->size == size) found.entries[found.count++] = entry;
  }
  return found;
}

// The first candidate whose load read what the file holds, or null.
SharedEntry find_equal(const XlsxFile& file, const Candidates& candidates) {
  // One byte more than the file had, so that a read at its end meets it.
  const std::size_t piece_bytes = std::min(kPieceBytes, file.size() + 1);
  const auto piece = std::make_unique_for_overwrite<char[]>(piece_bytes);
  for (const SharedEntry& entry : std::span(candidates.entries).first(candidates.count)) {
    if (entry->reads.match(file, std::span(piece.get(), piece_bytes))) return entry;
  }
  return nullptr;
}

// Makes the entry the most recently used, if it is still kept.
void use(const Entry& used) {
  const std::unique_lock lock = lock_entries();
  if (entries == nullptr) return;
  const auto found = std::ranges::find(*entries, &used, &SharedEntry::get);
  if (found != entries->end()) std::rotate(entries->begin(), found, found + 1);
}

void drop_least_recently_used() {
  while (entries->size() > kMaxSharedWorkbooks || kept_bytes > kMaxSharedBytes) {
    kept_bytes -= entries->back()->footprint;
    entries->pop_back();
  }
}

[[gnu::destructor]] void release_shared_contents() {
  const std::lock_guard lock(entries_mutex);
  delete std::exchange(entries, nullptr);
  kept_bytes = 0;
}

}  // namespace

std::shared_ptr<const XlsxContent> find_shared(const XlsxFile& file) {
  const Candidates candidates = entries_of_size(file.size());
  if (candidates.count == 0) return nullptr;
  const SharedEntry found = find_equal(file, candidates);
  if (found == nullptr) return nullptr;
  use(*found);
  return found->content;
}

std::shared_ptr<const XlsxContent> share(std::size_t size, XlsxReads reads,
                                         std::shared_ptr<const XlsxContent> content) {
  // The block that make_shared takes holds the entry and the counts of its shares.
  const std::size_t footprint =
      heap_block(sizeof(Entry) + 2 * sizeof(void*)) + reads.footprint() + content->footprint();
  if (footprint > kMaxSharedBytes) return content;
  auto entry = std::make_shared<const Entry>(Entry{size, std::move(reads), content, footprint});
  const std::unique_lock lock = lock_entries();
  if (entries == nullptr) entries = new std::vector<SharedEntry>;
  const auto same_load = [&](const SharedEntry& kept) {
    return kept->size == entry->size && kept->reads == entry->reads;
  };
  if (const auto found = std::ranges::find_if(*entries, same_load); found != entries->end()) {
    std::rotate(entries->begin(), found, found + 1);
    return entries->front()->content;
  }
  entries->insert(entries->begin(), std::move(entry));
  kept_bytes += footprint;
  drop_least_recently_used();
  return content;
}

}  // namespace tarnwick::xlsx

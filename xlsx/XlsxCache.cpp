#include "xlsx/XlsxCache.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "xlsx/XlsxFootprint.h"

namespace tarnwick::xlsx {
namespace {

// A kept file and its content. It is immutable, so a file can be compared with it outside the lock,
// while the entry's share keeps it alive.
struct Entry {
  std::string bytes;  // Those of the file.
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
constexpr std::size_t kPieceBytes = std::size_t{64} << 10;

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
    if (entry->bytes.size() == size) found.entries[found.count++] = entry;
  }
  return found;
}

// Keeps the candidates whose bytes at `offset` are those of `piece`, and that end where the file
// does when `at_end`. Returns one that is dropped, or null.
SharedEntry keep_equal(Candidates& candidates, std::size_t offset, std::string_view piece,
                       bool at_end) {
  SharedEntry dropped;
  std::size_t kept = 0;
  for (SharedEntry& entry : std::span(candidates.entries).first(candidates.count)) {
    const std::string_view bytes = entry->bytes;
    if (bytes.substr(offset, piece.size()) == piece &&
        (!at_end || offset + piece.size() == bytes.size())) {
      candidates.entries[kept++] = std::move(entry);
    } else {
      dropped = std::move(entry);
    }
  }
  candidates.count = kept;
  return dropped;
}

// Reads the file piece by piece through one buffer and compares each piece with the candidates,
// which drop out at their first difference. When the last one drops out, the bytes before the
// difference are its own, and only the rest of the file is read.
SharedEntry find_equal(XlsxFile& file, Candidates& candidates) {
  // One byte more than the file had, so that the last read meets the end.
  const std::size_t piece_bytes = std::min(kPieceBytes, file.size() + 1);
  const auto piece = std::make_unique_for_overwrite<char[]>(piece_bytes);
  for (std::size_t offset = 0;;) {
    const std::size_t wanted = std::min(piece_bytes, file.size() + 1 - offset);
    const std::size_t count = file.read_at(offset, std::span(piece.get(), wanted)).value_or(0);
    const std::string_view read(piece.get(), count);
    const bool at_end = count < wanted;
    const SharedEntry dropped = keep_equal(candidates, offset, read, at_end);
    if (candidates.count == 0) {
      file.read_whole(dropped->bytes.substr(0, offset).append(read));
      return nullptr;
    }
    if (at_end) return candidates.entries.front();
    offset += count;
  }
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

std::shared_ptr<const XlsxContent> find_shared(XlsxFile& file) {
  Candidates candidates = entries_of_size(file.size());
  if (candidates.count == 0) {
    file.read_whole();
    return nullptr;
  }
  const SharedEntry found = find_equal(file, candidates);
  if (found == nullptr) return nullptr;
  use(*found);
  return found->content;
}

std::shared_ptr<const XlsxContent> share(std::string bytes,
                                         std::shared_ptr<const XlsxContent> content) {
  // The block that make_shared takes holds the entry and the counts of its shares.
  const std::size_t footprint =
      heap_block(sizeof(Entry) + 2 * sizeof(void*)) + heap_bytes(bytes) + content->footprint();
  if (footprint > kMaxSharedBytes) return content;
  auto entry = std::make_shared<const Entry>(Entry{std::move(bytes), content, footprint});
  const std::unique_lock lock = lock_entries();
  if (entries == nullptr) entries = new std::vector<SharedEntry>;
  const auto same_bytes = [&](const SharedEntry& kept) { return kept->bytes == entry->bytes; };
  if (const auto found = std::ranges::find_if(*entries, same_bytes); found != entries->end()) {
    std::rotate(entries->begin(), found, found + 1);
    return entries->front()->content;
  }
  entries->insert(entries->begin(), std::move(entry));
  kept_bytes += footprint;
  drop_least_recently_used();
  return content;
}

}  // namespace tarnwick::xlsx

#include "xlsx/XlsxCache.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "xlsx/XlsxFootprint.h"

namespace tarnwick::xlsx {
namespace {

struct Entry {
  std::string bytes;  // Those of the file.
  std::shared_ptr<const XlsxContent> content;
  std::size_t footprint;  // Of the entry and all that it keeps.
};

// The entries, the most recently used first. A plain pointer, because a static object with a
// destructor would need a dynamic initializer to register that destructor.
constinit std::vector<Entry>* entries = nullptr;
constinit std::size_t kept_bytes = 0;
constinit std::mutex entries_mutex;

// Compares the sizes first, and then the bytes.
std::vector<Entry>::iterator find_entry(std::string_view bytes) {
  return std::ranges::find(*entries, bytes, &Entry::bytes);
}

// Makes the entry the most recently used.
std::shared_ptr<const XlsxContent> use(std::vector<Entry>::iterator entry) {
  std::rotate(entries->begin(), entry, entry + 1);
  return entries->front().content;
}

void drop_least_recently_used() {
  while (entries->size() > kMaxSharedWorkbooks || kept_bytes > kMaxSharedBytes) {
    kept_bytes -= entries->back().footprint;
    entries->pop_back();
  }
}

[[gnu::destructor]] void release_shared_contents() {
  const std::lock_guard lock(entries_mutex);
  delete std::exchange(entries, nullptr);
  kept_bytes = 0;
}

}  // namespace

std::shared_ptr<const XlsxContent> find_shared(std::string_view bytes) {
  const std::lock_guard lock(entries_mutex);
  if (entries == nullptr) return nullptr;
  const auto found = find_entry(bytes);
  return found != entries->end() ? use(found) : nullptr;
}

std::shared_ptr<const XlsxContent> share(std::string bytes,
                                         std::shared_ptr<const XlsxContent> content) {
  const std::size_t footprint = sizeof(Entry) + heap_bytes(bytes) + content->footprint();
  if (footprint > kMaxSharedBytes) return content;
  const std::lock_guard lock(entries_mutex);
  if (entries == nullptr) entries = new std::vector<Entry>;
  if (const auto found = find_entry(bytes); found != entries->end()) return use(found);
  entries->insert(entries->begin(), {std::move(bytes), content, footprint});
  kept_bytes += footprint;
  drop_least_recently_used();
  return content;
}

}  // namespace tarnwick::xlsx

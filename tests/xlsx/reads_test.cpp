// What a load read of its file, by which the cache knows a kept file.
#include <gmock/gmock.h>

#include <string>
#include <string_view>
#include <vector>

#include "xlsx/XlsxCache.h"
#include "xlsx/XlsxReads.h"

namespace tarnwick::test {
namespace {

// The reads keep no more than the cache keeps in all, however much a single read gave.
TEST(LoadReads, OneReadOfMoreThanTheCacheKeepsLeavesThemIncompleteAndSmall) {
  constexpr std::size_t kSmall = 1024;
  const std::string bytes(xlsx::kMaxSharedBytes + 1, 'b');
  for (const std::size_t length : {xlsx::kMaxSharedBytes, xlsx::kMaxSharedBytes + 1}) {
    xlsx::XlsxReads reads;
    reads.add(0, length, std::string_view(bytes).substr(0, length));
    const bool is_within = length <= xlsx::kMaxSharedBytes;
    EXPECT_EQ(reads.join(), is_within) << length;
    EXPECT_EQ(reads.footprint() > length, is_within) << length;
    EXPECT_EQ(reads.footprint() < kSmall, !is_within) << length;
  }
}

// A file has one end. Reads that gave fewer bytes than they asked for met it, and two that met it
// at different places, in either order, do not describe one file.
TEST(LoadReads, ReadsThatMeetTheEndAtDifferentPlacesLeaveThemIncomplete) {
  struct Read {
    std::size_t offset;
    std::size_t wanted;
    std::string_view read;
  };
  const std::pair<std::vector<Read>, bool> cases[] = {
      {{{0, 8, "abcd"}, {4, 4, ""}}, true},  {{{0, 8, "abcd"}, {2, 8, "cd"}}, true},
      {{{0, 4, "abcd"}, {6, 2, ""}}, true},  {{{0, 8, "abcd"}, {6, 2, ""}}, false},
      {{{6, 2, ""}, {0, 8, "abcd"}}, false}, {{{0, 8, "abcd"}, {2, 2, "c"}}, false},
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    xlsx::XlsxReads reads;
    for (const auto& [offset, wanted, read] : cases[k].first) reads.add(offset, wanted, read);
    EXPECT_EQ(reads.join(), cases[k].second) << k;
  }
}

}  // namespace
}  // namespace tarnwick::test

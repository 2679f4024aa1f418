// The scratch memory of model functions, and the strings made in it and on the heap.
#include "rte/instance/function_memory.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "rte/instance/string_store.h"
#include "rte/instance/try_point.h"
#include "tests/harness/test_unit.h"

namespace tarnwick::test {
namespace {

// The instance is current throughout, as it is for a model function.
class FunctionMemory : public ::testing::Test {
 protected:
  FunctionMemory() { rte_set_current(unit.rte()); }
  // Runs before `unit` is destroyed, so that no pointer to a dead instance stays current.
  ~FunctionMemory() override { rte_set_current(nullptr); }

  TestUnit unit{{}};
  rte_dynamic_function_memory_t& pool = *unit.rte()->dyn_fcn_mem;
  // Copied at the start, because the pool's own size grows during a test.
  const std::size_t region_size = pool.block_size;
};

TEST_F(FunctionMemory, IsHandedOutLikeAStackAlignedAndZeroed) {
  {
    ScratchMemory outer;
    const std::span<char> text = outer.allocate<char>(3);
    // Three bytes leave the position unaligned, so the reals that follow need padding.
    std::ranges::fill(text, 'x');
    const double* previous = nullptr;
    for (int call = 0; call < 2; ++call) {
      // Gives its memory back at the end of each round, so the second one gets the same address.
      ScratchMemory inner;
      const std::span<double> reals = inner.allocate<double>(2);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(reals.data()) % alignof(std::max_align_t), 0);
      EXPECT_TRUE(call == 0 || reals.data() == previous);
      // In the second round this memory held ones, so it must have been cleared again.
      EXPECT_EQ(reals[1], 0);
      std::ranges::fill(reals, 1);
      previous = reals.data();
    }
    EXPECT_EQ(std::ranges::count(text, 'x'), 3);
  }
  EXPECT_EQ(pool.cur_pos, 0);
}

TEST_F(FunctionMemory, OverflowsWhileInUseAndDoublesWhenIdle) {
  {
    ScratchMemory outer;
    const std::span<char> small = outer.allocate<char>(1);
    // Together with the byte before it this exceeds the region by one, so it gets a block of its
    // own.
    const std::span<char> large = outer.allocate<char>(region_size);
    small.back() = large.back() = 'x';
    // Each call frees the block of the one before, and none frees the caller's.
    for (int call = 0; call < 3; ++call) ScratchMemory().allocate<char>(1);
    // One block is that of `large`, the other that of the last call.
    EXPECT_EQ(pool.trailing_memory.size(), 2);
    // The region cannot be replaced while `small` still points into it.
    EXPECT_EQ(pool.block_size, region_size);
    EXPECT_EQ(small.back(), 'x');
    EXPECT_EQ(large.back(), 'x');
  }
  for (int call = 0; call < 2; ++call) {
    // Fills the doubled region exactly. The second round finds it large enough, so it neither
    // grows again nor needs an extra block.
    ScratchMemory().allocate<char>(2 * region_size);
    EXPECT_EQ(pool.block_size, 2 * region_size);
    EXPECT_TRUE(pool.trailing_memory.empty());
  }
}

TEST_F(FunctionMemory, ACaughtErrorGivesBackWhatItsFunctionsTook) {
  ScratchMemory outer;
  outer.allocate<char>(100);
  // Takes memory from the region and from an extra block without a mark of its own, then throws
  // past any release. The try point has to restore both counters, leaving only the 100 bytes of
  // `outer`.
  const int result = guarded(unit.rte(), [&] {
    rte_global_calloc(1, 10);
    rte_global_calloc(1, region_size);
    rte_throw();
    return 0;
  });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(pool.cur_pos, 100);
  EXPECT_EQ(pool.cur_trailing_memory, 0);
}

TEST_F(FunctionMemory, AnOverflowingSizeOrNoInstanceGivesNull) {
  // The product wraps around to 2.
  EXPECT_EQ(rte_global_calloc(SIZE_MAX / 2 + 2, 2), nullptr);

  // Without a current instance there is no pool to take from. Freeing a mark that took nothing
  // must still be possible.
  rte_set_current(nullptr);
  rte_local_dynamic_function_memory_t mark;
  const char* text = "";
  EXPECT_EQ(rte_global_calloc(1, 1), nullptr);
  EXPECT_EQ(rte_set_str(&text, "copy", &mark), nullptr);
  rte_dynamic_function_free(&mark);
}

TEST_F(FunctionMemory, StringsAreCutToTheLongestLength) {
  const std::string longest(16383, 'x');
  // The differing last character shows that the end is what gets cut, both in scratch memory and
  // on the heap.
  const std::string overlong = longest + "y";
  ScratchMemory scratch;
  const char* text = nullptr;
  rte_string_t variable;
  EXPECT_EQ(rte_set_str(&text, overlong.c_str(), scratch.mark()), longest);
  EXPECT_EQ(rte_set_str(&variable, overlong.c_str()), longest);
}

TEST_F(FunctionMemory, AStringMayBeSetFromOrSwappedWithAPartOfItself) {
  rte_string_t variable = "cold liquid hydrogen in a tank";
  // The source lies within the string being replaced, so it has to be copied before the old text
  // is released or overwritten.
  rte_set_str(&variable, &variable[5]);
  EXPECT_EQ(variable, "liquid hydrogen in a tank");

  // Skips "liquid ", so both sides of the swap share one text. The variable gets the tail, and the
  // pointer the whole former value.
  const char* text = &variable[7];
  rte_swap_string(&variable, &text);
  EXPECT_EQ(variable, "hydrogen in a tank");
  EXPECT_STREQ(text, "liquid hydrogen in a tank");
}

}  // namespace
}  // namespace tarnwick::test

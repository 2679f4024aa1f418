#include "rte/support/memory_pool.h"

#include <cstring>

namespace tarnwick {
namespace {

constexpr std::size_t aligned(std::size_t offset) {
  constexpr std::size_t kAlignment = alignof(std::max_align_t);
  return (offset + kAlignment - 1) / kAlignment * kAlignment;
}

}  // namespace

void* rte_dynamic_function_memory_t::allocate(std::size_t bytes, bool zeroed) {
  const std::size_t start = aligned(cur_pos);
  if (start <= block_size && bytes <= block_size - start) {
    if (!memory_block) memory_block = std::make_unique_for_overwrite<std::byte[]>(block_size);
    std::byte* memory = memory_block.get() + start;
    if (zeroed) std::memset(memory, 0, bytes);
    cur_pos = start + bytes;
    return memory;
  }
  trailing_memory.push_back(std::make_unique<std::byte[]>(bytes));
  cur_pos = block_size;
  cur_trailing_memory = trailing_memory.size();
  has_overflowed = true;
  return trailing_memory.back().get();
}

void rte_dynamic_function_memory_t::recycle_overflow() {
  if (trailing_memory.empty()) return;
  if (cur_pos == 0) {
    rte_dynamic_function_resize(this);
  } else {
    trailing_memory.resize(cur_trailing_memory);
  }
}

rte_dynamic_function_memory_t* rte_dynamic_function_pool_create(std::size_t block_size) {
  return new rte_dynamic_function_memory_t{.block_size = block_size};
}

void rte_dynamic_function_pool_destroy(rte_dynamic_function_memory_t* pool) { delete pool; }

void rte_dynamic_function_resize(rte_dynamic_function_memory_t* pool) {
  if (pool->has_overflowed) *pool = {.block_size = 2 * pool->block_size};
}

}  // namespace tarnwick

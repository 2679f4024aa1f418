// Scratch memory for model functions: a region that is handed out like a stack.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "rte/support/handle.h"

namespace tarnwick {

// A request that does not fit the region gets an overflow block of its own, and the region doubles
// once the pool is idle again, so a steady state takes nothing from the heap.
struct rte_dynamic_function_memory_t {
  // All that is needed to give back everything allocated after some moment. It holds no address and
  // so survives the growth of the region.
  struct Position {
    std::size_t cur_pos = 0;
    std::size_t cur_trailing_memory = 0;
  };

  // Aligned for every scalar type. Throws std::bad_alloc when the heap is exhausted.
  void* allocate(std::size_t bytes, bool zeroed);

  Position position() const { return {cur_pos, cur_trailing_memory}; }
  void rewind(Position to) {
    cur_pos = to.cur_pos;
    cur_trailing_memory = to.cur_trailing_memory;
  }

  // Frees the overflow blocks that were given back; an idle pool grows instead.
  void recycle_overflow();

  std::size_t cur_pos = 0;  // Offset of the first free byte of the region.
  std::size_t block_size = 0;
  std::unique_ptr<std::byte[]> memory_block;  // The region, made at the first allocation.
  std::size_t cur_trailing_memory = 0;        // Overflow blocks in use.
  std::vector<std::unique_ptr<std::byte[]>> trailing_memory;
  bool has_overflowed = false;  // Since the region last grew.
};

extern "C" {

rte_dynamic_function_memory_t* rte_dynamic_function_pool_create(std::size_t block_size);
void rte_dynamic_function_pool_destroy(rte_dynamic_function_memory_t* pool);
// Doubles the region of a pool that has overflowed. Nothing of the pool may be in use.
void rte_dynamic_function_resize(rte_dynamic_function_memory_t* pool);

}  // extern "C"

using PoolHandle = Handle<rte_dynamic_function_memory_t, rte_dynamic_function_pool_destroy>;

}  // namespace tarnwick

/*
 * Gives model functions scratch memory from a pool of the current instance, and takes it back by
 * rewinding the pool to a mark. A mark binds itself to a pool and notes the position at its first
 * allocation; freeing it returns everything allocated since, nested calls included. String copies
 * are made in the same memory, so they end with the mark's rewind.
 */
#include "rte/instance/function_memory.h"

#include <algorithm>
#include <cstring>

#include "rte/instance/instance.h"
#include "rte/instance/try_point.h"

namespace tarnwick {

rte_dynamic_function_memory_t* rte_dynamic_function_memory() {
  return rte_current_is_set() ? rte_get_current()->dyn_fcn_mem.get() : nullptr;
}

void* rte_dynamic_function_pool_direct_alloc(rte_dynamic_function_memory_t* pool, std::size_t bytes,
                                             int reset_memory) {
  if (pool == nullptr) pool = rte_dynamic_function_memory();
  return pool != nullptr ? pool->allocate(bytes, reset_memory != 0) : nullptr;
}

void* rte_global_calloc(std::size_t count, std::size_t size) {
  constexpr std::size_t kLargestObject = std::numeric_limits<std::ptrdiff_t>::max();
  // Divides instead of multiplying, since count * size could itself wrap round. The first test
  // keeps a size of zero out of the division.
  if (size != 0 && count > kLargestObject / size) return nullptr;
  try {
    return rte_dynamic_function_pool_direct_alloc(nullptr, count * size, 1);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void rte_dynamic_function_init(rte_local_dynamic_function_memory_t* mark) {
  if (mark->mem == nullptr) mark->mem = rte_dynamic_function_memory();
  if (mark->mem == nullptr) return;
  // Comes before the position is read, so that the mark describes the pool as it is after the
  // recycling.
  mark->mem->recycle_overflow();
  mark->start_pos = mark->mem->cur_pos;
  mark->cur_trailing_memory = mark->mem->cur_trailing_memory;
}

void* rte_dynamic_function_pool_alloc(rte_local_dynamic_function_memory_t* mark, std::size_t bytes,
                                      int reset_memory) {
  if (mark->mem == nullptr) rte_dynamic_function_init(mark);
  return rte_dynamic_function_pool_direct_alloc(mark->mem, bytes, reset_memory);
}

void rte_dynamic_function_free(rte_local_dynamic_function_memory_t* mark) {
  // A mark that never got a pool has allocated nothing, so there is nothing to rewind.
  if (mark->mem != nullptr) mark->mem->rewind({mark->start_pos, mark->cur_trailing_memory});
}

const char* rte_set_str(const char** destination, const char* source,
                        rte_local_dynamic_function_memory_t* mark) {
  // Looks at no more than kMaxStringLength characters; a text of 5 takes 6 bytes with its
  // terminator.
  const std::size_t length = strnlen(source, kMaxStringLength);
  auto* copy = static_cast<char*>(rte_dynamic_function_pool_alloc(mark, length + 1, 0));
  if (copy != nullptr) *std::copy_n(source, length, copy) = '\0';
  return *destination = copy;
}

void rte_swap_string(rte_string_t* variable, const char** scratch) {
  // Never given back here: the copy lives as long as the caller's own scratch memory.
  rte_local_dynamic_function_memory_t mark;
  const char* former = nullptr;
  // The old text must be copied before the next call overwrites the variable.
  rte_set_str(&former, variable->c_str(), &mark);
  rte_set_str(variable, *scratch);
  *scratch = former;
}

}  // namespace tarnwick

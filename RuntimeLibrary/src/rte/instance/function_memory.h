// How model functions use the scratch memory of the current instance.
#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <span>
#include <type_traits>

#include "rte/support/memory_pool.h"
#include "rte/support/types.h"

namespace tarnwick {

// A running function's mark in a pool, taken at its first allocation.
struct rte_local_dynamic_function_memory_t {
  rte_dynamic_function_memory_t* mem = nullptr;
  std::size_t start_pos = 0;
  std::size_t cur_trailing_memory = 0;
};

extern "C" {

// Whatever needs the current instance gives null when there is none.

// The current instance's `dyn_fcn_mem`, which is also what a null pool means below.
rte_dynamic_function_memory_t* rte_dynamic_function_memory();

void* rte_dynamic_function_pool_direct_alloc(rte_dynamic_function_memory_t* pool, std::size_t bytes,
                                             int reset_memory);

// Zeroed memory that lives until the calling model function returns; null if it cannot be had.
void* rte_global_calloc(std::size_t count, std::size_t size);

// Takes the mark.
void rte_dynamic_function_init(rte_local_dynamic_function_memory_t* mark);
// Takes the mark first, unless it is bound to a pool already.
void* rte_dynamic_function_pool_alloc(rte_local_dynamic_function_memory_t* mark, std::size_t bytes,
                                      int reset_memory);
// Gives back all that was allocated since the mark was taken.
void rte_dynamic_function_free(rte_local_dynamic_function_memory_t* mark);

// Stores a copy of `source` made in scratch memory, cut to kMaxStringLength, and returns it. A
// string that must outlive the mark is an rte_string_t, for which string_store.h has an overload.
const char* rte_set_str(const char** destination, const char* source,
                        rte_local_dynamic_function_memory_t* mark);

// Exchanges the texts of a string variable and of a function's string.
void rte_swap_string(rte_string_t* variable, const char** scratch);

}  // extern "C"

// The mark of one model function, given back when the function is left.
class ScratchMemory {
 public:
  ScratchMemory() = default;
  ScratchMemory(const ScratchMemory&) = delete;
  ScratchMemory& operator=(const ScratchMemory&) = delete;
  ~ScratchMemory() { rte_dynamic_function_free(&mark_); }

  // `count` zeroed elements. Throws std::bad_alloc when they cannot be had.
  template <class T>
  std::span<T> allocate(std::size_t count) {
    static_assert(std::is_trivially_copyable_v<T>, "a pool runs no destructors");
    const bool fits = count <= std::numeric_limits<std::size_t>::max() / sizeof(T);
    void* memory = fits ? rte_dynamic_function_pool_alloc(&mark_, count * sizeof(T), 1) : nullptr;
    if (memory == nullptr) throw std::bad_alloc();
    return {static_cast<T*>(memory), count};
  }

  rte_local_dynamic_function_memory_t* mark() { return &mark_; }

 private:
  rte_local_dynamic_function_memory_t mark_;
};

}  // namespace tarnwick

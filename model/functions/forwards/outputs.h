// The outputs of the functions in Tarnwick_funcs.h, which a caller discards by passing null.
#pragma once

#include <span>

#include "rte/instance/function_memory.h"
#include "rte/support/array.h"

namespace tarnwick {

template <class T>
void put(T* destination, const T& value) {
  if (destination != nullptr) *destination = value;
}

// The elements of an array output, or `count` scratch elements in place of one that is discarded.
inline std::span<double> output(ScratchMemory& memory, rte_array_t* array, int count) {
  return array != nullptr ? array->elements() : memory.allocate<double>(count);
}

}  // namespace tarnwick

// Makes one of the process's allocations fail. The test program that links failing_allocations.cpp
// replaces malloc, calloc and realloc for every library in the process, the unit's included.
#pragma once

#include <cstddef>

namespace tarnwick::test {

// From now on, counts the calls of malloc, calloc and realloc, and fails the one with the number
// `failing_call`, counting from 1; 0 fails none.
void fail_allocation(std::size_t failing_call);

// Stops counting and failing. Returns the number of calls counted.
std::size_t allocations_counted();

}  // namespace tarnwick::test

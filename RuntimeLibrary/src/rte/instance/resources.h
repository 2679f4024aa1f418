// Paths of the model's data files. Failures are logged as errors and never stop the evaluation.
#pragma once

#include <cstddef>

#include "rte/support/callbacks.h"

namespace tarnwick {

struct rte_t;

// The size of a buffer for a path, terminator included.
inline constexpr std::size_t kPathCapacity = 4096;

extern "C" {

// Write the resource location followed by `name` into `result`, a buffer of kPathCapacity, and
// check that it exists. When no path can be formed the result is the bare name.
void rte_load_resource_file(rte_t* rte, char* result, const char* name);
void rte_load_resource_dir(rte_t* rte, char* result, const char* name);

// Turns a "modelica" or "file" URI into a path; any other text is copied as it is.
void rte_resolve_uri(rte_t* rte, char* result, const char* uri_text, std::size_t size);

int rte_file_exists(const char* path);
int rte_dir_exists(const char* path);

// If `name` is among the last three components of `path`, cuts the path to the directory that
// contains it and returns 1.
int rte_find_parent_dir(char* path, const char* name);

// The "resources" directory beside the "binaries" directory that holds this library, in memory from
// `allocate`; null when there is none.
char* rte_locate_resources(rte_callback_allocate_memory_ft allocate);

void* rte_func_to_voidp(void (*function)());

}  // extern "C"

}  // namespace tarnwick

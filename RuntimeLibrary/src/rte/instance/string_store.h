// The string variables of an instance, which live apart from its numbers.
#pragma once

#include <cstddef>
#include <vector>

#include "rte/support/types.h"

namespace tarnwick {

// Longer texts are cut when they are stored.
inline constexpr std::size_t kMaxStringLength = 16383;

// One number for each partition of the store.
struct rte_z_offsets_t {
  std::size_t ci = 0;  // Independent constants.
  std::size_t cd = 0;  // Dependent constants.
  std::size_t pi = 0;  // Independent parameters.
  std::size_t pd = 0;  // Dependent parameters.
  std::size_t ps = 0;  // Structural parameters.
  std::size_t pf = 0;  // Final parameters.
  std::size_t pe = 0;  // Evaluated parameters.
  std::size_t w = 0;   // Variables.
  std::size_t wp = 0;  // Previous values of the variables, directly behind them.
};

struct rte_z_strings_t {
  std::vector<rte_string_t> values;
  rte_z_offsets_t offs;  // The first index of each partition.
  rte_z_offsets_t nums;  // Its length.
  std::size_t n = 0;
};

struct rte_z_t {
  rte_z_strings_t strings;
};

extern "C" {

// Creates the empty strings of a store whose partition the model has set.
void rte_z_init(rte_z_t* z);
void rte_z_delete(rte_z_t* z);

}  // extern "C"

std::vector<rte_string_t> rte_create_strings(std::size_t n);
void rte_free_strings(std::vector<rte_string_t>* strings);

// Stores a copy of `source`, which may point into `*destination`, and returns the copy.
const char* rte_set_str(rte_string_t* destination, const char* source);

}  // namespace tarnwick

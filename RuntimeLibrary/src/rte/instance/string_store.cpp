/*
 * Creates and empties the string vector of a store, and copies bounded text into single strings.
 */
#include "rte/instance/string_store.h"

#include <cstring>

namespace tarnwick {

void rte_z_init(rte_z_t* z) { z->strings.values = rte_create_strings(z->strings.n); }

void rte_z_delete(rte_z_t* z) { rte_free_strings(&z->strings.values); }

std::vector<rte_string_t> rte_create_strings(std::size_t n) { return std::vector<rte_string_t>(n); }

void rte_free_strings(std::vector<rte_string_t>* strings) { *strings = rte_create_strings(0); }

const char* rte_set_str(rte_string_t* destination, const char* source) {
  // The length is limited before copying, so at most 16383 characters of `source` are looked at.
  return destination->assign(source, strnlen(source, kMaxStringLength)).c_str();
}

}  // namespace tarnwick

// The check that comes before every access through value references from outside.
#pragma once

#include <cstddef>
#include <span>
#include <utility>

#include "rte/instance/failure.h"
#include "rte/support/value_reference.h"

namespace tarnwick {

// 0 when every reference has an index below `store_size`; otherwise -1 after an error node `type`.
inline int check_references(const rte_t* rte, std::span<const rte_value_reference> vrs,
                            std::size_t store_size, const char* type) {
  for (const rte_value_reference vr : vrs) {
    if (std::cmp_less(rte_get_index_from_value_ref(vr), store_size)) continue;
    return fail(rte, type, "No variable has the <value_reference:%u>.", vr);
  }
  return 0;
}

}  // namespace tarnwick

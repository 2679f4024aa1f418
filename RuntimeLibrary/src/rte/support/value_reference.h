// Value references: bits 0 to 26 index a store, bit 27 marks a negated alias, and bits 28 to 31
// give the type.
#pragma once

#include "rte/support/types.h"

namespace tarnwick {

enum rte_type_t : int { RTE_UNKNOWN_TYPE = -1, RTE_REAL, RTE_INTEGER, RTE_BOOLEAN, RTE_STRING };

inline constexpr rte_value_reference RTE_VREF_INDEX_MASK = 0x7FFFFFF;
inline constexpr rte_value_reference RTE_VREF_NEGATED_ALIAS = 0x8000000;
inline constexpr int RTE_VREF_TYPE_SHIFT = 28;

constexpr int rte_get_index_from_value_ref(rte_value_reference vref) {
  return static_cast<int>(vref & RTE_VREF_INDEX_MASK);
}

constexpr rte_type_t rte_get_type_from_value_ref(rte_value_reference vref) {
  const int type = static_cast<int>(vref >> RTE_VREF_TYPE_SHIFT);
  return type <= RTE_STRING ? static_cast<rte_type_t>(type) : RTE_UNKNOWN_TYPE;
}

constexpr bool rte_value_ref_is_negated(rte_value_reference vref) {
  return (vref & RTE_VREF_NEGATED_ALIAS) != 0;
}

// All bits are set for a type that does not exist.
constexpr rte_value_reference rte_get_value_ref_from_index(int index, rte_type_t type) {
  if (type < RTE_REAL || type > RTE_STRING) return ~rte_value_reference{0};
  return index + (static_cast<rte_value_reference>(type) << RTE_VREF_TYPE_SHIFT);
}

}  // namespace tarnwick

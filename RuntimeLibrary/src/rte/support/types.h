// The scalar types of the runtime, and the few constants and conversions that all of it shares.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace tarnwick {

using rte_real_t = double;
using rte_int_t = std::int32_t;
using rte_boolean = char;
using rte_byte_t = unsigned char;
using rte_value_reference = std::uint32_t;
using rte_string_t = std::string;  // An owned text; a borrowed one is a const char*.

// Booleans and switches are stored as reals.
inline constexpr rte_real_t RTE_FALSE = 0.0;
inline constexpr rte_real_t RTE_TRUE = 1.0;

inline constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
inline constexpr double kSqrtEpsilon = 0x1p-26;
// Relative distance below which two reals count as equal up to accumulated rounding.
inline constexpr double kAlmostEpsilon = 100 * kEpsilon;

// Truncates toward zero. Where a plain cast is undefined it saturates, and NaN becomes 0.
inline int to_int(double value) {
  using Limits = std::numeric_limits<int>;
  if (std::isnan(value)) return 0;
  if (value <= Limits::min()) return Limits::min();
  if (value >= Limits::max()) return Limits::max();
  return static_cast<int>(value);
}

}  // namespace tarnwick

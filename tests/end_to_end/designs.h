// A few designs, sound and impossible, and their outcomes in a form that compares bit for bit.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>

#include "host/instance.h"

namespace tarnwick::test {

// The default design with one parameter changed.
struct Design {
  const char* parameter;
  double value;
  fmi2Status status;  // Of its initialization.
};

// The impossible ones fail at an assertion, inside a solver and inside a property function.
inline constexpr std::array kDesigns = {
    Design{"tank_vl.V", 42.5, fmi2OK},           Design{"tank_vr.radius", 3.3, fmi2Error},
    Design{"tank_mr.useRange40to75", 0, fmi2OK}, Design{"tank_vl.V", -1, fmi2Error},
    Design{"tank_ml.t_hold", 172800, fmi2OK},    Design{"tank_ml.p_filling", 1000, fmi2Error},
};

inline std::ostream& operator<<(std::ostream& out, const Design& design) {
  return out << design.parameter << " = " << design.value;
}

// Takes an instance that is new or has been reset.
inline fmi2Status size(host::Instance& instance, const Design& design) {
  instance.set(design.parameter, design.value);
  return instance.initialize();
}

// The bits of every real variable by name. Empty for a design that fails.
using Outcome = std::map<std::string, std::uint64_t>;

inline Outcome outcome_of(const host::Unit& unit, host::Instance& instance, const Design& design) {
  Outcome outcome;
  if (size(instance, design) != fmi2OK) return outcome;
  // A new time makes the values come from the simulation's blocks as well as the initialization's.
  unit.fmi().SetTime(instance.component(), 1.0);
  for (const host::Variable& variable : unit.description().variables()) {
    if (variable.type != host::VariableType::kReal) continue;
    outcome[variable.name] = std::bit_cast<std::uint64_t>(instance.get(variable.name));
  }
  return outcome;
}

}  // namespace tarnwick::test

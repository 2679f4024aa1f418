// What the variable table says about a variable.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>

#include "model/layout.h"
#include "rte/support/value_reference.h"

namespace tarnwick::model {

// A tank is sized from its volume (v) or hydrogen mass (m), and its length (l) or radius (r).
enum TankId : int { kTankVl, kTankVr, kTankMl, kTankMr };

template <class T>
using PerTank = std::array<T, 4>;

inline constexpr PerTank<TankId> kTankIds{kTankVl, kTankVr, kTankMl, kTankMr};
inline constexpr PerTank<const char*> kTankNames{"tank_vl", "tank_vr", "tank_ml", "tank_mr"};

// Which tanks have something: a flag per tank.
using TankSet = PerTank<bool>;
inline constexpr TankSet kEveryTank{true, true, true, true};
inline constexpr TankSet kVolumeGiven{true, true, false, false};
inline constexpr TankSet kMassGiven{false, false, true, true};
inline constexpr TankSet kLengthGiven{true, false, true, false};
inline constexpr TankSet kRadiusGiven{false, true, false, true};

struct Type {
  rte_type_t base;
  const char* enumeration = "";
  std::span<const char* const> literals;  // Of an enumeration, by value; the first is a filler.
};

inline constexpr Type kReal{RTE_REAL};
inline constexpr Type kInteger{RTE_INTEGER};
inline constexpr Type kBoolean{RTE_BOOLEAN};
inline constexpr Type kString{RTE_STRING};

// Stands for the index in a tank that does not have the variable.
inline constexpr int kAbsent = -1;

// Where a variable is stored: once for each tank, or once for the whole model.
struct Indices {
  constexpr Indices(int vl, int vr, int ml, int mr) : of{vl, vr, ml, mr} {}
  constexpr Indices(int only) : of{only, only, only, only}, is_shared(true) {}

  PerTank<int> of;
  bool is_shared = false;
};

// A start value: none, the same in all tanks, one for each tank, or a text.
struct Start {
  constexpr Start() = default;
  constexpr Start(double vl, double vr, double ml, double mr) : of{vl, vr, ml, mr}, given(true) {}
  constexpr Start(double all) : Start(all, all, all, all) {}
  constexpr Start(int all) : Start(all, all, all, all) {}
  constexpr Start(const char* all) : text(all), given(true) {}

  PerTank<double> of{};
  const char* text = "";
  bool given = false;
};

struct Attributes {
  bool is_result = false;        // An output of the unit in the tanks whose equations compute it.
  bool is_unread = false;        // Only holds its place among the value references.
  TankSet read_by = kEveryTank;  // Of a parameter: the tanks whose equations read it.
  // For the block solvers, in the tanks that solve for it.
  std::optional<double> min;
  std::optional<double> nominal;
};

struct Variable {
  const char* name;  // Without the tank's prefix.
  Type type;
  Indices index;
  Start start;
  const char* unit;
  const char* description;
  Attributes attributes;

  // The same variable may be a parameter of one tank and an unknown of the next.
  constexpr Kind kind(TankId tank) const { return segment_at(type.base, index.of[tank]).kind; }

  constexpr rte_value_reference value_reference(TankId tank) const {
    return rte_get_value_ref_from_index(index.of[tank], type.base);
  }

  std::string full_name(TankId tank) const {
    return index.is_shared ? name : std::string(kTankNames[tank]) + '.' + name;
  }
};

}  // namespace tarnwick::model

// The tests on a tank's length that choose between the formulas for a cylinder and for a sphere.
//
// A given length is compared directly. One that is solved for must not flip a formula in the middle
// of an iteration, so its tests are relations, whose truth is kept in switches between events.
#pragma once

#include <algorithm>
#include <array>

#include "model/tank.h"
#include "rte/instance/switches.h"

namespace tarnwick::model {

enum LengthTest : int { kLengthPositive = RTE_REL_GT, kLengthNotNegative = RTE_REL_GEQ };

struct Relation {
  TankId tank;
  LengthTest test;
  const char* text;
};

// In switch order. The event indicator of each is the tank's length.
inline constexpr std::array<Relation, N_relations> kRelations{{
    {kTankVr, kLengthNotNegative, "tank_vr.L >= 0"},
    {kTankVr, kLengthPositive, "tank_vr.L > 0"},
    {kTankMr, kLengthNotNegative, "tank_mr.L >= 0"},
    {kTankMr, kLengthPositive, "tank_mr.L > 0"},
}};

// The store index of a switch. Only a tank of given radius has any.
inline int switch_index(const Tank& tank, LengthTest test) {
  const auto relation = std::ranges::find_if(
      kRelations, [&](const Relation& r) { return r.tank == tank.id() && r.test == test; });
  return tank.rte()->offs_sw + static_cast<int>(relation - kRelations.begin());
}

inline bool holds(const Tank& tank, LengthTest test) {
  if (tank.has_given_radius()) return is_true(tank.rte()->z[switch_index(tank, test)]);
  return test == kLengthPositive ? tank.L() > 0 : tank.L() >= 0;
}

// Brings the test up to date with the length, if it has a switch.
inline void turn_switch(const Tank& tank, LengthTest test) {
  if (!tank.has_given_radius()) return;
  double& state = tank.rte()->z[switch_index(tank, test)];
  state = rte_turn_switch(tank.rte(), tank.L(), state, test);
}

inline void turn_switch_at_event(const Tank& tank, LengthTest test) {
  if (tank.rte()->atInitial != 0 || tank.rte()->atEvent != 0) turn_switch(tank, test);
}

}  // namespace tarnwick::model

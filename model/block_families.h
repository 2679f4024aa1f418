// The four kinds of algebraic loop in the model. Each tank has a block of two or three of them.
#pragma once

#include <optional>
#include <span>

#include "model/relations.h"
#include "model/tank.h"
#include "rte/blocks/bridge/block_residual.h"

namespace tarnwick::model {

struct BlockFamily {
  std::span<const VariableRef> unknowns;  // The solver iterates on these, with one residual each.
  std::span<const VariableRef> torn;      // These follow from them, in this order.
  // A switch that the solver iterates on until it agrees with the solution.
  std::optional<LengthTest> own_switch;

  void (*evaluate_torn)(const Tank& tank, bool turn_switches);
  void (*residuals)(const Tank& tank, double* residuals);
  // The size of each residual's largest term, by which the solver may scale it.
  void (*magnitudes)(const Tank& tank, double* magnitudes);
  // Only of a linear block. It must depend on parameters alone.
  void (*negated_jacobian)(const Tank& tank, rte_block_residual_t& block, double* matrix) = nullptr;
};

extern const BlockFamily kRemainingMass;       // The volume for a given mass of hydrogen.
extern const BlockFamily kInnerRadius;         // The shape for a given length.
extern const BlockFamily kRadiusAndLength;     // The shape for a given outer radius.
extern const BlockFamily kSurfaceTemperature;  // The heat leak.

}  // namespace tarnwick::model

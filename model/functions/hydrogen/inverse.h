// Density and temperature from pressure and enthalpy, by Newton's method on the equation of state.
#pragma once

#include "model/functions/hydrogen/data.h"

namespace tarnwick::hydrogen {

struct SaturatedState {
  double d = 0.0;
  double T = 0.0;
  double h = 0.0;
};

// Absolute bounds on the residuals.
struct InverseTolerance {
  double p = 0.0;
  double h = 0.0;
};

struct InverseResult {
  double d = 0.0;
  double T = 0.0;
  bool failed = false;  // Then d and T are the last iterate.
};

// The saturated states at p only give the start value. A singular Jacobian fails an assertion.
InverseResult dtofph(const MbwrCoefficients& eos, double p, double h, const SaturatedState& liquid,
                     const SaturatedState& vapour, const InverseTolerance& tolerance);

}  // namespace tarnwick::hydrogen

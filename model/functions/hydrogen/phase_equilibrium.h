// The equilibrium of liquid and vapour, by iteration on the equation of state.
#pragma once

#include "model/functions/hydrogen/data.h"

namespace tarnwick::hydrogen {

struct DensityResult {
  double d = 0.0;
  bool failed = false;
};

// The density at p and T, on the same side of the critical density as `d_guess`. The tolerance is
// relative to the pressure.
DensityResult dofpt_internal(const MbwrCoefficients& eos, double p, double T, double d_guess,
                             double tolerance);

struct Equilibrium {
  double psat = 0.0;
  double dl = 0.0;
  double dv = 0.0;
  double e = 0.0;  // The remaining mismatch of the phases; 0 unless both tolerances were met.
};

// The pressure at which the phases have equal pressure and equal Gibbs energy. Their densities are
// the start values, except between 85 % and 96 % of the critical pressure, where the splines that
// supply those are least exact: there they are those at that pressure, to rounding. Fails an
// assertion when an iteration does not converge.
Equilibrium psat_t(const MbwrCoefficients& eos, double T, double dl_start, double dv_start,
                   double pressure_tolerance, double gibbs_tolerance);

}  // namespace tarnwick::hydrogen

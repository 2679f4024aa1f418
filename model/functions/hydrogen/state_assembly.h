// The steps by which props_phX and props_dTX both fill a property record. `math` is the caller's,
// so that a domain warning names the function that the model called.
#pragma once

#include "model/functions/checks.h"
#include "model/functions/hydrogen/data.h"
#include "model/functions/hydrogen/inverse.h"
#include "model/functions/hydrogen/records.h"

namespace tarnwick::hydrogen {

// Above this pressure dp/dd of the saturated states is too small to divide by, and the slopes along
// the saturation line come from splines.
inline constexpr double kSplineSlopePressure = 1183500.0;

template <class T>
struct BothPhases {
  T liq;
  T vap;
};

// Sets the saturated temperatures, densities, enthalpies and entropies.
BothPhases<HelmholtzDerivatives> set_saturated_states(const MbwrCoefficients& eos, double T,
                                                      const BothPhases<double>& d,
                                                      HydrogenMbwrProperties& state);

BothPhases<SaturatedState> saturated_states(const HydrogenMbwrProperties& state);

BothPhases<BoundaryProperties> boundary_properties(const BothPhases<HelmholtzDerivatives>& f);

Phase decide_phase(Phase requested, double x);

// Sets f, R, s, cv, cp, pt and pd from the state's density and temperature.
void set_one_phase_properties(const MbwrCoefficients& eos, const CheckedMath& math,
                              HydrogenMbwrProperties& state);

// Sets R, s, cv, cp, pt and pd from the state's quality, pressure and temperature.
void set_mixed_properties(const BothPhases<BoundaryProperties>& boundary,
                          HydrogenMbwrProperties& state);

// Sets the derivatives by pressure from the state's p, h, x, dpT and saturated enthalpies.
// `dxdp_text` is the source text of the quality's derivative.
void set_two_phase_derivatives(const SaturationSplines& splines,
                               const BothPhases<SaturatedState>& saturated,
                               const BothPhases<BoundaryProperties>& boundary,
                               const CheckedMath& math, const char* dxdp_text,
                               HydrogenMbwrProperties& state);

}  // namespace tarnwick::hydrogen

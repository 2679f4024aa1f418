// The Helmholtz energy of hydrogen: the modified Benedict-Webb-Rubin equation of Younglove (J.
// Phys. Chem. Ref. Data 11, Suppl. 1, 1982), as the sum of an ideal-gas part and a residual part.
#pragma once

#include "model/functions/hydrogen/data.h"
#include "model/functions/hydrogen/records.h"

namespace tarnwick::hydrogen {

// The two parts leave `d` and `T` zero, and the ideal one also `R_s`.
HelmholtzDerivatives residual_part(const MbwrCoefficients& eos, double delta, double tau);
HelmholtzDerivatives ideal_part(double delta, double tau);

// f less the ideal part's terms in tau alone. Two states at one temperature differ by it exactly,
// without the rounding of those terms, which are large and the same in both.
double configurational_part(const MbwrCoefficients& eos, double delta, double tau);

// Their sum at the nearest state in the valid range, which the result's `d` and `T` tell.
HelmholtzDerivatives aMBWR_dT(const MbwrCoefficients& eos, double d, double T);

// The same derivatives with `d` and `T` as given. Outside the valid range, the properties formed
// from them thus still respond to the state that was asked for.
inline HelmholtzDerivatives helmholtz_at(const MbwrCoefficients& eos, double d, double T) {
  return aMBWR_dT(eos, d, T).with_state(d, T);
}

// Their sum at the very state given, whether valid or not.
HelmholtzDerivatives unclamped_helmholtz(const MbwrCoefficients& eos, double d, double T);

}  // namespace tarnwick::hydrogen

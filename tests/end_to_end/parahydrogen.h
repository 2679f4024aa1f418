// Saturated parahydrogen from the modified Benedict-Webb-Rubin equation of state in its published,
// pressure-explicit form (Younglove, J. Phys. Chem. Ref. Data 11, Suppl. 1, 1982), evaluated in
// long double without the unit's code: the phases are in equilibrium where their pressures and
// Gibbs energies are equal.
#pragma once

namespace tarnwick::test {

struct SaturatedHydrogen {
  double T;            // K
  double d_liq;        // kg/m3
  double d_vap;        // kg/m3
  double latent_heat;  // J/kg
};

// The saturated states at p, below the critical pressure of the equation of state, 1283788 Pa.
// Throws std::runtime_error where the equilibrium is not found.
SaturatedHydrogen saturated_hydrogen(double p);

}  // namespace tarnwick::test

// The saturation line of the hydrogen equation of state itself: the states of liquid and vapour
// with equal pressure and equal Gibbs energy, found by Newton's method without the splines.
#pragma once

#include "model/functions/hydrogen/records.h"

namespace tarnwick::hydrogen {

// A point of the saturation line. The states are unclamped, at the line's temperature.
struct Site {
  double p;  // Pa
  HelmholtzDerivatives liq;
  HelmholtzDerivatives vap;
};

// Rough saturated densities at this temperature start every march along the line.
inline constexpr double kFirstSiteTemperature = 14.0;  // K
inline constexpr double kFirstLiquidDensity = 77.0;    // kg/m3
inline constexpr double kFirstVapourDensity = 0.14;    // kg/m3

// The equilibrium at T, from densities near it. Throws std::runtime_error if it is not found.
Site equilibrium_at_temperature(double T, double d_liq, double d_vap);

// The equilibrium at p, found by marching up the line from the first site. Throws
// std::runtime_error above the critical pressure of the equation of state, 1283788 Pa.
Site equilibrium_at_pressure(double p);

}  // namespace tarnwick::hydrogen

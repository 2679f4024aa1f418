// The records in which the hydrogen functions exchange states. All units are SI and per kilogram.
#pragma once

#include "rte/support/array.h"

namespace tarnwick {

// The Helmholtz energy a = R_s T f(delta, tau), with the partial derivatives of f.
struct HelmholtzDerivatives {
  double d = 0.0;
  double T = 0.0;
  double R_s = 0.0;
  double delta = 0.0;  // d / dc
  double tau = 0.0;    // Tc / T
  double f = 0.0;
  double fdelta = 0.0;
  double fdeltadelta = 0.0;
  double ftau = 0.0;
  double ftautau = 0.0;
  double fdeltatau = 0.0;

  constexpr HelmholtzDerivatives with_state(double density, double temperature) const {
    HelmholtzDerivatives copy = *this;
    copy.d = density;
    copy.T = temperature;
    return copy;
  }
};

// Pressure and enthalpy (without offset), with their derivatives by density and temperature.
struct NewtonDerivatives {
  double p = 0.0;
  double h = 0.0;
  double pd = 0.0;
  double pt = 0.0;
  double hd = 0.0;
  double ht = 0.0;
};

// The saturated liquid or the saturated vapour.
struct BoundaryProperties {
  double d = 0.0;
  double h = 0.0;
  double u = 0.0;  // Without offset.
  double s = 0.0;
  double cp = 0.0;
  double cv = 0.0;
  double pt = 0.0;
  double pd = 0.0;
};

struct SaturationProperties {
  double psat = 0.0;
  double Tsat = 0.0;
  const rte_array_t* X = nullptr;
};

enum class Phase { kFromQuality = 0, kOne = 1, kTwo = 2 };

// A complete state, with the saturated states at its pressure or temperature.
struct HydrogenMbwrProperties {
  Phase phase = Phase::kFromQuality;
  double p = 0.0;
  double T = 0.0;
  double Tdew = 0.0;
  double Tbubble = 0.0;
  double d_liq = 0.0;
  double d_vap = 0.0;
  double h_liq = 0.0;
  double h_vap = 0.0;
  double s_liq = 0.0;
  double s_vap = 0.0;
  double h = 0.0;
  double R = 0.0;
  double cv = 0.0;
  double cp = 0.0;
  double d = 0.0;
  double s = 0.0;
  double pt = 0.0;   // dp/dT at constant density.
  double pd = 0.0;   // dp/dd at constant temperature.
  double x = 0.0;    // Vapour quality; outside [0, 1] in one phase.
  double dpT = 0.0;  // dp/dT along the saturation line.

  // Derivatives by pressure, which have a meaning in two phases only. Those of the saturated states
  // follow the saturation line; the others hold the enthalpy constant.
  double dvdp = 0.0;   // Specific volume.
  double ddvdp = 0.0;  // d_vap
  double ddldp = 0.0;  // d_liq
  double dhpv = 0.0;   // h_vap
  double dvvdp = 0.0;  // 1 / d_vap
  double dhpl = 0.0;   // h_liq
  double dxdp = 0.0;   // Quality.

  HelmholtzDerivatives f;  // Zero in a state mixed from the saturated ones.
  bool failed = false;     // No density and temperature were found that give p and h.
};

}  // namespace tarnwick

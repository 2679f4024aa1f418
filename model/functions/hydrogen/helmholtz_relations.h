// The properties that follow from a Helmholtz energy and its derivatives. Enthalpies and entropies
// are those of the equation of state, without offset, unless one is passed.
#pragma once

#include "model/functions/checks.h"
#include "model/functions/hydrogen/records.h"

namespace tarnwick::hydrogen {

constexpr double pressure(const HelmholtzDerivatives& f) {
  return f.d * f.R_s * f.T * f.delta * f.fdelta;
}

constexpr double enthalpy(const HelmholtzDerivatives& f) {
  return f.R_s * f.T * (f.delta * f.fdelta + f.tau * f.ftau);
}

constexpr double internal_energy(const HelmholtzDerivatives& f) {
  return f.R_s * f.T * f.tau * f.ftau;
}

constexpr double helmholtz_energy(const HelmholtzDerivatives& f) { return f.R_s * f.T * f.f; }

constexpr double entropy(const HelmholtzDerivatives& f) { return f.R_s * (f.tau * f.ftau - f.f); }

// At constant temperature.
constexpr double dp_dd(const HelmholtzDerivatives& f) {
  return f.R_s * f.T * f.delta * (2 * f.fdelta + f.delta * f.fdeltadelta);
}

// At constant density.
constexpr double dp_dT(const HelmholtzDerivatives& f) {
  return f.R_s * f.d * f.delta * (f.fdelta - f.tau * f.fdeltatau);
}

constexpr double isochoric_heat_capacity(const HelmholtzDerivatives& f) {
  return -f.R_s * square(f.tau) * f.ftautau;
}

// Capped smoothly at 500 kJ/(kg K), since it diverges at the critical point.
double isobaric_heat_capacity(const HelmholtzDerivatives& f, const CheckedMath& math);

NewtonDerivatives newton_derivatives(const HelmholtzDerivatives& f);

BoundaryProperties boundary_properties(const HelmholtzDerivatives& f, double enthalpy_offset,
                                       double entropy_offset);

// The isochoric heat capacity of a mixture of quality x, the heat of evaporation included.
double two_phase_cv(const BoundaryProperties& liq, const BoundaryProperties& vap, double x,
                    double T, double p);

// The lever rule.
constexpr double mix(double liquid, double vapour, double x) {
  return liquid + x * (vapour - liquid);
}

}  // namespace tarnwick::hydrogen

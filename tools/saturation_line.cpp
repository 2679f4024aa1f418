#include "tools/saturation_line.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "model/functions/hydrogen/data.h"
#include "model/functions/hydrogen/equation_of_state.h"
#include "model/functions/hydrogen/helmholtz_relations.h"

namespace tarnwick::hydrogen {
namespace {

// Convergence is quadratic, so after a relative step this small only rounding errors remain.
constexpr double kLastNewtonStep = 1e-9;
constexpr int kMaxNewtonSteps = 50;

// Along the line, Newton's method in temperature takes steps of at most this, halved each time the
// equilibrium at the new temperature cannot be found from the densities at the old one.
constexpr double kLargestTemperatureStep = 0.2;     // K
constexpr double kSmallestTemperatureStep = 1e-12;  // K
constexpr int kMaxLineSteps = 1000;

HelmholtzDerivatives state_at(double d, double T) {
  return unclamped_helmholtz(kMbwrCoefficients, d, T);
}

// The Helmholtz energy without its terms in temperature alone. They are the same in both phases,
// and so large that they would cost the difference three digits.
double configurational_energy(const HelmholtzDerivatives& f) {
  return f.R_s * f.T * (std::log(f.delta) + residual_part(kMbwrCoefficients, f.delta, f.tau).f);
}

// dp/dT along the line, by Clausius and Clapeyron.
double slope_of_line(const Site& site) {
  return (entropy(site.vap) - entropy(site.liq)) / (1 / site.vap.d - 1 / site.liq.d);
}

// The equilibrium of two distinct phases at T, if Newton's method finds it from the densities of
// `near`. Past the critical point it finds one phase, of equal densities.
std::optional<Site> neighbour_of(const Site& near, double T) {
  try {
    const Site site = equilibrium_at_temperature(T, near.liq.d, near.vap.d);
    if (site.liq.d > site.vap.d) return site;
  } catch (const std::runtime_error&) {
  }
  return std::nullopt;
}

}  // namespace

// Newton's method for equal pressure and equal Gibbs energy. On an isotherm dg = dp / d, so the
// linearized equations give the common pressure first, and from it the step of each density.
Site equilibrium_at_temperature(double T, double d_liq, double d_vap) {
  bool converged = false;
  for (int step = 0; step < kMaxNewtonSteps; ++step) {
    const HelmholtzDerivatives liq = state_at(d_liq, T);
    const HelmholtzDerivatives vap = state_at(d_vap, T);
    if (converged) return {pressure(vap), liq, vap};

    const double p =
        (configurational_energy(liq) - configurational_energy(vap)) / (1 / d_vap - 1 / d_liq);
    d_liq += (p - pressure(liq)) / dp_dd(liq);
    d_vap += (p - pressure(vap)) / dp_dd(vap);
    converged = std::abs(d_liq / liq.d - 1) < kLastNewtonStep &&
                std::abs(d_vap / vap.d - 1) < kLastNewtonStep;
  }
  throw std::runtime_error("no phase equilibrium at " + std::to_string(T) + " K");
}

Site equilibrium_at_pressure(double p) {
  Site site =
      equilibrium_at_temperature(kFirstSiteTemperature, kFirstLiquidDensity, kFirstVapourDensity);
  double largest_step = kLargestTemperatureStep;
  for (int step = 0; step < kMaxLineSteps && largest_step > kSmallestTemperatureStep; ++step) {
    const double dT = std::clamp((p - site.p) / slope_of_line(site), -largest_step, largest_step);
    const std::optional<Site> next = neighbour_of(site, site.liq.T + dT);
    if (!next) {
      largest_step = std::abs(dT) / 2;
      continue;
    }
    site = *next;
    if (std::abs(dT) < kSmallestTemperatureStep) return site;
  }
  throw std::runtime_error("no phase equilibrium at " + std::to_string(p) + " Pa");
}

}  // namespace tarnwick::hydrogen

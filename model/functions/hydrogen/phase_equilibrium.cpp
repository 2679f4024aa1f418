#include "model/functions/hydrogen/phase_equilibrium.h"

#include "model/functions/checks.h"
#include "model/functions/hydrogen/equation_of_state.h"
#include "model/functions/hydrogen/helmholtz_relations.h"

namespace tarnwick::hydrogen {
namespace {

constexpr CheckedMath kDensityMath{
    "Quellmark.Media.Naturals.HydrogenMbwr.EquationsOfState.PhaseEquilibrium.dofpt_internal"};
constexpr CheckedMath kMath{
    "Quellmark.Media.Naturals.HydrogenMbwr.EquationsOfState.PhaseEquilibrium.psat_t"};

constexpr int kMaxDensityPasses = 200;
constexpr double kDensityDamping = 0.7;
constexpr double kLowestTargetPressure = 7112.286;
constexpr double kHighestTargetPressure = 110000000.00000001;

// After a step across the critical density, the iteration starts again from the guess times these.
constexpr double kVapourRestart = 0.99;
constexpr double kLiquidRestart = 1.01;

constexpr int kMaxEquilibriumPasses = 1000;
constexpr double kSmallestVolumeGap = 1e-8;       // m3/kg
constexpr double kJustBelowCritical = 1314990.0;  // Pa

// Fractions of the critical pressure.
constexpr double kRefineDensitiesFrom = 0.85;
constexpr double kRefineDensitiesTo = 0.96;
constexpr double kNearCritical = 0.97;

// Replaces a density that is not positive, or that has crossed the critical one.
double on_side_of(double d_guess, double d) {
  if (d <= 0) d = kMinDensity;
  if (d > kCriticalDensity && d_guess <= kCriticalDensity) d = kVapourRestart * d_guess;
  if (d < kCriticalDensity && d_guess >= kCriticalDensity) d = kLiquidRestart * d_guess;
  return d;
}

// How far two phases at one temperature are from equilibrium.
struct Mismatch {
  double pressure;
  double gibbs;
};

Mismatch mismatch_of(const HelmholtzDerivatives& liq, const HelmholtzDerivatives& vap) {
  const double gl = kMath.divide(pressure(liq), liq.d, "pl / dli") + helmholtz_energy(liq);
  const double gv = kMath.divide(pressure(vap), vap.d, "pv / dvi") + helmholtz_energy(vap);
  const double scale =
      kMath.divide(liq.R_s * kCriticalTemperature, liq.T, "(fl.R_s * TCRIT / Tlim)");
  return {.pressure = rte_abs(1 - kMath.divide(pressure(vap), pressure(liq), "pv / pl")),
          .gibbs = kMath.divide(rte_abs(gl - gv), scale, "abs(gl - gv) / (fl.R_s * TCRIT / Tlim)")};
}

// Whether the densities are refined at the equilibrium pressure, by the ratio of the phases' mean
// pressure to the critical one.
bool refines_densities(double ratio) {
  return ratio > kRefineDensitiesFrom && ratio < kRefineDensitiesTo;
}

// (a_liq - a_vap) / (R T). Where the densities are refined at the pressure found from it, it is
// formed without the terms in temperature alone, which are large and the same in both phases, so
// that their rounding does not make those densities jump from one temperature to the next. That
// costs two evaluations of the residual part, spared elsewhere.
double helmholtz_gap(const MbwrCoefficients& eos, const HelmholtzDerivatives& liq,
                     const HelmholtzDerivatives& vap, bool refining) {
  if (!refining) return liq.f - vap.f;
  return configurational_part(eos, liq.delta, liq.tau) -
         configurational_part(eos, vap.delta, vap.tau);
}

// Maxwell's rule of equal areas: p (v_vap - v_liq) = a_liq - a_vap.
double equal_area_pressure(const MbwrCoefficients& eos, const HelmholtzDerivatives& liq,
                           const HelmholtzDerivatives& vap, bool refining) {
  if (vap.d == liq.d) return liq.T < kCriticalTemperature ? kJustBelowCritical : kCriticalPressure;
  const double v_vap = kMath.divide(1, vap.d, "1 / dvi");
  const double v_liq = kMath.divide(1, liq.d, "1 / dli");
  return kMath.divide(liq.R_s * liq.T * helmholtz_gap(eos, liq, vap, refining),
                      rte_max(v_vap - v_liq, kSmallestVolumeGap),
                      "fl.R_s * Tlim * (fl.f - fv.f) / max(1 / dvi - 1 / dli, 1.0E-8)");
}

// One Newton step of a phase's density towards the pressure p.
double density_towards(double p, const HelmholtzDerivatives& f, const char* text) {
  return f.d - kMath.divide(pressure(f) - p, dp_dd(f), text);
}

// dofpt_internal stops at a tolerance, so that the density it finds jumps where it needs one pass
// more or less. From there, two steps of Newton's method reach the root to rounding, in whichever
// pass that tolerance was met.
constexpr int kPolishingSteps = 2;

double polished(const MbwrCoefficients& eos, double p, double T, double d, const char* text) {
  for (int step = 0; step < kPolishingSteps; ++step) {
    d = density_towards(p, helmholtz_at(eos, d, T), text);
  }
  return d;
}

struct PressureIteration {
  double psat = 0.0;
  double e = 0.0;
  double ratio = 0.0;  // The phases' mean pressure in the last pass, over the critical one.
  int passes = 0;
};

PressureIteration iterate_pressure(const MbwrCoefficients& eos, double T, double dl, double dv,
                                   const Mismatch& tolerance) {
  PressureIteration result;
  bool converged = false;
  for (; !converged && result.passes < kMaxEquilibriumPasses; ++result.passes) {
    const HelmholtzDerivatives liq = helmholtz_at(eos, dl, T);
    const HelmholtzDerivatives vap = helmholtz_at(eos, dv, T);
    const Mismatch mismatch = mismatch_of(liq, vap);
    if (mismatch.pressure < tolerance.pressure && mismatch.gibbs < tolerance.gibbs) {
      converged = true;
      result.e =
          kMath.sqrt(square(mismatch.pressure) + square(mismatch.gibbs), "sqrt(dps ^ 2 + dgs ^ 2)");
    }

    double p = 0.5 * (pressure(liq) + pressure(vap));
    result.ratio = kMath.divide(p, kCriticalPressure, "0.5 * (pl + pv) / PCRIT");
    if (result.ratio > kNearCritical) {
      converged = true;  // The isotherm is too flat here for a Newton step.
    } else {
      p = equal_area_pressure(eos, liq, vap, refines_densities(result.ratio));
      dl = clamped(density_towards(p, liq, "(pl - psat) / dpd_l"), kCriticalDensity, kMaxDensity);
      dv = clamped(density_towards(p, vap, "(pv - psat) / dpd_v"), kMinDensity, kCriticalDensity);
    }
    result.psat = rte_min(p, kCriticalPressure);
  }
  return result;
}

}  // namespace

DensityResult dofpt_internal(const MbwrCoefficients& eos, double p, double T, double d_guess,
                             double tolerance) {
  const double target = clamped(p, kLowestTargetPressure, kHighestTargetPressure);
  double d = d_guess;
  for (int pass = 0; pass < kMaxDensityPasses; ++pass) {
    const HelmholtzDerivatives f = helmholtz_at(eos, d, T);
    const double excess = pressure(f) - target;
    const bool found = rte_abs(kDensityMath.divide(excess, target, "dp / plim")) <= tolerance;
    d = on_side_of(d_guess, d - kDensityDamping * kDensityMath.divide(excess, dp_dd(f), "dp / pd"));
    if (found) return {.d = d};
  }
  return {.d = d, .failed = true};
}

Equilibrium psat_t(const MbwrCoefficients& eos, double T, double dl_start, double dv_start,
                   double pressure_tolerance, double gibbs_tolerance) {
  // In this order of operands NaN becomes the critical temperature.
  T = rte_min(rte_max(kMinTemperature, T), kCriticalTemperature);
  const PressureIteration iteration =
      iterate_pressure(eos, T, dl_start, dv_start, {pressure_tolerance, gibbs_tolerance});

  Equilibrium result{.psat = iteration.psat, .dl = dl_start, .dv = dv_start, .e = iteration.e};
  if (refines_densities(iteration.ratio)) {
    const auto refine = [&](double start, const char* failure, const char* step_text) {
      const DensityResult density = dofpt_internal(eos, result.psat, T, start, pressure_tolerance);
      if (density.failed) fail_assertion(RTE_ASSERT_ERROR, "%s", failure);
      return polished(eos, result.psat, T, density.d, step_text);
    };
    result.dv = refine(dv_start, "error in vapor density iteration", "(pv - psat) / dpd_v");
    result.dl = refine(dl_start, "error in liquid density iteration", "(pl - psat) / dpd_l");
  }
  if (iteration.passes == kMaxEquilibriumPasses) {
    fail_assertion(RTE_ASSERT_ERROR, "too many iterations. Failure at T = %g", T);
  }
  return result;
}

}  // namespace tarnwick::hydrogen

#include "tests/end_to_end/parahydrogen.h"

#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

namespace tarnwick::test {
namespace {

using Real = long double;

// Units of the published form: density in mol/L, pressure in bar, temperature in K.
constexpr Real kGasConstant = 0.0831434L;  // L bar/(mol K)
constexpr Real kCriticalDensity = 14.94L;  // mol/L
// The factor exp(-gamma rho^2). Published as 0.0041 (L/mol)^2; the unit holds it in reduced
// density, gamma rho_c^2 = 0.915134758694525, which is 1.4e-9 smaller. At the liquid's density the
// exponential terms cancel to 1e-5 of their size, so that difference alone moves the saturation
// temperature by 4e-8 and the latent heat by 1.3e-7 at 14 K, more than the unit's splines err
// from its own equation of state. This evaluation takes the unit's factor, so that it measures
// the splines.
constexpr Real kGamma = 0.915134758694525L / (kCriticalDensity * kCriticalDensity);
constexpr Real kMolarMass = 2.01594L;  // g/mol
constexpr Real kJoulesPerLitreBar = 100;

constexpr Real kg_per_m3(Real mol_per_l) { return mol_per_l * kMolarMass; }
constexpr Real j_per_kg(Real l_bar_per_mol) {
  return l_bar_per_mol * kJoulesPerLitreBar / (kMolarMass / 1000);
}

// G(1) to G(32) of parahydrogen.
constexpr std::array<Real, 33> kG = {
    0,
    0.4675528393416e-03L,
    0.4289274251454e-01L,
    -0.5164085596504e+00L,
    0.2961790279801e+01L,
    -0.3027194968412e+02L,
    0.1908100320379e-04L,
    -0.1339776859288e-02L,
    0.3056473115421e+00L,
    0.5161197159532e+02L,
    0.1999981550224e-06L,
    0.2896367059356e-03L,
    -0.2257803939041e-01L,
    -0.2287392761826e-05L,
    0.2446261478645e-04L,
    -0.1718181601119e-02L,
    -0.5465142603459e-06L,
    0.4051941401315e-08L,
    0.1157595123961e-05L,
    -0.1269162728389e-07L,
    -0.4983023605519e+02L,
    -0.1606676092098e+03L,
    -0.1926799185310e+00L,
    0.9319894638928e+01L,
    -0.3222596554434e-03L,
    0.1206839307669e-02L,
    -0.3841588197470e-06L,
    -0.4036157453608e-04L,
    -0.1250868123513e-09L,
    0.1976107321888e-08L,
    -0.2411883474011e-12L,
    -0.4127551498251e-12L,
    0.8917972883610e-11L,
};

// The temperature functions a_1(T) .. a_15(T) of
//   p = sum_{n=1}^{9} a_n rho^n + exp(-gamma rho^2) sum_{n=10}^{15} a_n rho^(2n-17),
// or their derivatives by T, each a sum of G(k) T^e.
struct Term {
  int n;
  int k;
  Real e;
};
constexpr Term kTerms[] = {
    {2, 1, 1},    {2, 2, 0.5L}, {2, 3, 0},    {2, 4, -1},   {2, 5, -2},   {3, 6, 1},
    {3, 7, 0},    {3, 8, -1},   {3, 9, -2},   {4, 10, 1},   {4, 11, 0},   {4, 12, -1},
    {5, 13, 0},   {6, 14, -1},  {6, 15, -2},  {7, 16, -1},  {8, 17, -1},  {8, 18, -2},
    {9, 19, -2},  {10, 20, -2}, {10, 21, -3}, {11, 22, -2}, {11, 23, -4}, {12, 24, -2},
    {12, 25, -3}, {13, 26, -2}, {13, 27, -4}, {14, 28, -2}, {14, 29, -3}, {15, 30, -2},
    {15, 31, -3}, {15, 32, -4},
};

using Coefficients = std::array<Real, 16>;

Coefficients coefficients(Real T, bool by_T) {
  Coefficients a{};
  a[1] = by_T ? kGasConstant : kGasConstant * T;
  for (const Term& term : kTerms) {
    a[term.n] +=
        by_T ? kG[term.k] * term.e * std::pow(T, term.e - 1) : kG[term.k] * std::pow(T, term.e);
  }
  return a;
}

Real pressure(const Coefficients& a, Real rho) {
  Real p = 0;
  for (int n = 1; n <= 9; ++n) p += a[n] * std::pow(rho, n);
  const Real F = std::exp(-kGamma * rho * rho);
  for (int n = 10; n <= 15; ++n) p += F * a[n] * std::pow(rho, 2 * n - 17);
  return p;
}

Real pressure_by_density(const Coefficients& a, Real rho) {
  Real slope = 0;
  for (int n = 1; n <= 9; ++n) slope += n * a[n] * std::pow(rho, n - 1);
  const Real F = std::exp(-kGamma * rho * rho);
  for (int n = 10; n <= 15; ++n) {
    const int m = 2 * n - 17;
    slope += F * a[n] * (m * std::pow(rho, m - 1) - 2 * kGamma * std::pow(rho, m + 1));
  }
  return slope;
}

// The residual Helmholtz energy per mole, integral from 0 to rho of (p - rho R T) / rho^2, with
// the coefficients given (by_T for its derivative by T). Its exponential terms integrate by
//   I_k = integral_0^rho x^(2k+1) exp(-gamma x^2) dx,
//   I_0 = (1 - F) / (2 gamma),  I_k = (k I_(k-1) - rho^(2k) F / 2) / gamma.
Real residual_helmholtz(const Coefficients& a, Real rho) {
  Real A = 0;
  for (int n = 2; n <= 9; ++n) A += a[n] * std::pow(rho, n - 1) / (n - 1);
  const Real F = std::exp(-kGamma * rho * rho);
  Real I = (1 - F) / (2 * kGamma);
  for (int n = 10; n <= 15; ++n) {
    const int k = n - 10;
    if (k > 0) I = (k * I - std::pow(rho, 2 * k) * F / 2) / kGamma;
    A += a[n] * I;
  }
  return A;
}

struct Phase {
  Real rho;  // mol/L
  Real p;
  Real p_by_rho;
  Real gibbs;     // Less a function of T alone.
  Real enthalpy;  // Less a function of T alone.
};

Phase phase(Real T, Real rho) {
  const Coefficients a = coefficients(T, false);
  const Coefficients a_by_T = coefficients(T, true);
  const Real p = pressure(a, rho);
  const Real A = residual_helmholtz(a, rho);
  return {.rho = rho,
          .p = p,
          .p_by_rho = pressure_by_density(a, rho),
          .gibbs = A + kGasConstant * T * std::log(rho) + p / rho,
          .enthalpy = A - T * residual_helmholtz(a_by_T, rho) + p / rho};
}

struct Equilibrium {
  Real T;
  Phase liq;
  Phase vap;
};

// Newton's method on p_l = p_v and g_l = g_v, from densities near the solution. With
// dg/drho = (dp/drho) / rho at constant T, the Jacobian needs only the slopes of the isotherms.
// Nothing where the densities meet, in the one phase beyond the critical temperature.
std::optional<Equilibrium> equilibrium_at_temperature(Real T, Real rho_liq, Real rho_vap) {
  constexpr int kMaxSteps = 100;
  constexpr int kMaxHalvings = 20;
  // A relative step, after which the error is about its square: far below the roundings.
  constexpr Real kTolerance = 1e-12L;
  for (int step = 0; step < kMaxSteps; ++step) {
    const Phase liq = phase(T, rho_liq);
    const Phase vap = phase(T, rho_vap);
    const Real f1 = liq.p - vap.p;
    const Real f2 = liq.gibbs - vap.gibbs;
    const Real j11 = liq.p_by_rho;
    const Real j12 = -vap.p_by_rho;
    const Real j21 = liq.p_by_rho / rho_liq;
    const Real j22 = -vap.p_by_rho / rho_vap;
    const Real determinant = j11 * j22 - j12 * j21;
    Real d_liq = (f1 * j22 - f2 * j12) / determinant;
    Real d_vap = (j11 * f2 - j21 * f1) / determinant;
    // Halve a step that would leave the densities out of order or not positive. Densities that
    // meet have found the one phase, not two.
    for (int halving = 0; rho_vap - d_vap <= 0 || rho_liq - d_liq <= rho_vap - d_vap; ++halving) {
      if (halving == kMaxHalvings || !std::isfinite(d_liq + d_vap)) return std::nullopt;
      d_liq /= 2;
      d_vap /= 2;
    }
    rho_liq -= d_liq;
    rho_vap -= d_vap;
    if (std::abs(d_liq) <= kTolerance * rho_liq && std::abs(d_vap) <= kTolerance * rho_vap) {
      if (rho_liq - rho_vap <= kTolerance * rho_liq) return std::nullopt;
      return Equilibrium{T, phase(T, rho_liq), phase(T, rho_vap)};
    }
  }
  return std::nullopt;
}

// Clausius-Clapeyron: d ln p / dT = (h_v - h_l) / (T p (1/rho_v - 1/rho_l)).
Real log_pressure_slope(const Equilibrium& e) {
  return (e.vap.enthalpy - e.liq.enthalpy) / (e.T * e.liq.p * (1 / e.vap.rho - 1 / e.liq.rho));
}

}  // namespace

// Newton's method in T on ln p_sat(T) = ln p, from the equilibrium at 20 K, each step at most
// half a kelvin so that the densities of the last equilibrium start the next.
SaturatedHydrogen saturated_hydrogen(double p_in_pa) {
  constexpr Real kPascalPerBar = 1e5;
  constexpr Real kLargestStep = 0.5L;  // K
  constexpr Real kTolerance = 1e-11L;  // K, of a step, after which the error is about its square.
  constexpr int kMaxSteps = 100;
  constexpr int kMaxHalvings = 40;
  const auto not_found = [&] {
    return std::runtime_error("no phase equilibrium at " + std::to_string(p_in_pa) + " Pa");
  };
  const Real log_p = std::log(p_in_pa / kPascalPerBar);
  std::optional<Equilibrium> e = equilibrium_at_temperature(20, 35, 0.6L);
  for (int step = 0; e && step < kMaxSteps; ++step) {
    Real dT = (log_p - std::log(e->liq.p)) / log_pressure_slope(*e);
    if (std::abs(dT) < kTolerance) {
      e = equilibrium_at_temperature(e->T + dT, e->liq.rho, e->vap.rho);
      if (!e) break;
      return {.T = static_cast<double>(e->T),
              .d_liq = static_cast<double>(kg_per_m3(e->liq.rho)),
              .d_vap = static_cast<double>(kg_per_m3(e->vap.rho)),
              .latent_heat = static_cast<double>(j_per_kg(e->vap.enthalpy - e->liq.enthalpy))};
    }
    dT = std::max(-kLargestStep, std::min(kLargestStep, dT));
    // Close to the critical temperature the densities change fast: go more slowly.
    for (int halving = 0;; ++halving, dT /= 2) {
      if (halving == kMaxHalvings) throw not_found();
      if (const auto next = equilibrium_at_temperature(e->T + dT, e->liq.rho, e->vap.rho)) {
        e = next;
        break;
      }
    }
  }
  throw not_found();
}

}  // namespace tarnwick::test

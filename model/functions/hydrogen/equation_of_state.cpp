/*
 * Evaluates the reduced Helmholtz energy f with its first and second derivatives in delta = d / dc
 * and tau = Tc / T. Each residual term is a function of tau times a function of delta; both
 * factors are carried as a value with two derivatives, and their products are summed into one
 * record. The residual part is computed first and supplies R_s, delta and tau, then the ideal part
 * is added to it and the state filled in. aMBWR_dT and unclamped_helmholtz share this path and
 * differ in whether the state is first brought into the valid range.
 */
#include "model/functions/hydrogen/equation_of_state.h"

#include <array>

#include "model/functions/checks.h"

namespace tarnwick {

// clang-format off
constexpr MbwrCoefficients kMbwrCoefficients{
    .coefficients = {
        0.0840143585631993,    1.33783639499573,     -2.79581864667552,     0.483128453756852,
        -0.148778937504472,    0.025612066662522,    -0.0541836976270075,   0.372434148286676,
        1.89483811228274,      0.00267379894023941,  0.116667288563406,     -0.274015089372555,
        -0.0103240026763805,   0.0397597435499106,   -0.0841400004024668,   -0.0110588902491114,
        0.00104997029698057,   0.00903781180330307,  -0.00129533638604165,  -8.19267262050845,
        0.130546406738813,     -0.0115405175349229,  8.19267262050845,      -0.130546406738813,
        0.0115405175349229,    5.66797449547299,     -0.297190188218458,    0.0105611287295316,
        1.80402171781451,      -0.13598453559084,    0.0394972806885831,    0.353832009245806,
        -0.0193124484702163,   0.0120484448106788,   0.0417428685267267,    -0.00441837321764797,
        -0.000983058089958463, 0.00536042109192931,  0.000276393505262435,  -0.000179926125587368},
    .gamma = 0.915134758694525};
// clang-format on

namespace hydrogen {
namespace {

// Roots, logarithms and divisions are attributed to one of three functions: the residual part, the
// ideal part, or the step that forms tau.
constexpr CheckedMath kResidualMath{"Quellmark.Media.Naturals.HydrogenMbwr.EquationsOfState.ar"};
constexpr CheckedMath kIdealMath{"Quellmark.Media.Data.HydrogenYounglove1982.a0"};
constexpr CheckedMath kStateMath{"Quellmark.Media.Naturals.HydrogenMbwr.EquationsOfState.aMBWR_dT"};

// Keeps roots and logarithms of delta and tau finite.
constexpr double kSmallestReduced = 1e-6;

// The ideal part's only term in delta.
double log_of_reduced_density(double delta) {
  // The floor takes over below a density of about 3.0e-5 kg/m3, where the logarithm stays at
  // -13.8.
  return kIdealMath.log(rte_max(kSmallestReduced, delta), "log(max(1.0E-6, delta))");
}

// A function of one variable at one point, with its first two derivatives.
struct Jet {
  double value;
  double first;
  double second;
};

// Operands must belong to the same variable at the same point. A function of tau and one of delta
// are combined by add_product instead.
constexpr Jet operator+(const Jet& a, const Jet& b) {
  return {a.value + b.value, a.first + b.first, a.second + b.second};
}

constexpr Jet operator-(const Jet& a, const Jet& b) {
  return {a.value - b.value, a.first - b.first, a.second - b.second};
}

constexpr Jet operator*(double c, const Jet& a) { return {c * a.value, c * a.first, c * a.second}; }

// The product rule, applied twice. The damped polynomials need it, because both of their factors
// depend on delta.
constexpr Jet operator*(const Jet& a, const Jet& b) {
  return {a.value * b.value, a.first * b.value + a.value * b.first,
          a.second * b.value + 2 * a.first * b.first + a.value * b.second};
}

// x^e, given the powers e, e - 1 and e - 2 of x.
constexpr Jet power(double e, double x_e, double x_e1, double x_e2) {
  return {x_e, e * x_e1, e * (e - 1) * x_e2};
}

// x^0 to x^kHighest.
template <int kHighest>
std::array<Jet, kHighest + 1> whole_powers(double x) {
  std::array<Jet, kHighest + 1> powers;
  powers[0] = {1, 0, 0};
  powers[1] = {x, 1, 0};
#pragma GCC unroll 10
  for (int e = 2; e <= kHighest; ++e) {
    // The derivatives reuse the two powers before this one, so the loop must run upwards from the
    // two entries set above. For x = 3, e = 2 gives {9, 6, 2} and e = 3 gives {27, 27, 18}.
    powers[e] = power(e, powers[e - 1].value * x, powers[e - 1].value, powers[e - 2].value);
  }
  return powers;
}

// Adds a product of a function of tau and a function of delta.
inline void add_product(HelmholtzDerivatives& sum, const Jet& of_tau, const Jet& of_delta) {
  // Since the two factors depend on different variables, each derivative of the product
  // differentiates one factor at a time, and the mixed one is simply the product of the first
  // derivatives.
  sum.f += of_delta.value * of_tau.value;
  sum.fdelta += of_delta.first * of_tau.value;
  sum.fdeltadelta += of_delta.second * of_tau.value;
  sum.ftau += of_delta.value * of_tau.first;
  sum.ftautau += of_delta.value * of_tau.second;
  sum.fdeltatau += of_delta.first * of_tau.first;
}

Jet square_root(double tau) {
  const double root = kResidualMath.sqrt(rte_max(kSmallestReduced, tau), "sqrt(max(1.0E-6, tau))");
  // The powers are tau^0.5, tau^-0.5 and tau^-1.5. For tau = 4 they are 2, 0.5 and 0.125, which
  // gives {2, 0.25, -0.03125}.
  return power(0.5, root, kResidualMath.divide(1, root, "1 / o[3]"),
               kResidualMath.divide(1, tau * root, "1 / o[113]"));
}

// exp(-gamma delta^2)
Jet gaussian(double gamma, double delta) {
  const double value = kResidualMath.exp(-gamma * square(delta), "exp(o[58])");
  // The derivative of the exponent. Differentiating rate * value once more adds the derivative of
  // rate itself, -2 gamma, to its square.
  const double rate = -2 * gamma * delta;
  return {value, rate * value, (square(rate) - 2 * gamma) * value};
}

// The terms of the ideal part in ln tau, given 1 / tau and 1 / tau^2.
Jet ideal_logarithmic_terms(double tau, double m1, double m2) {
  const double log_tau = kIdealMath.log(rte_max(kSmallestReduced, tau), "log(max(1.0E-6, tau))");
  // The second bracket is tau (ln tau - 1), chosen because its derivatives are just ln tau and 1 /
  // tau.
  return 723.80209 * Jet{log_tau, m1, -m2} +
         236.779406447725 * Jet{tau * (log_tau - 1), log_tau, m1};
}

// All of its terms that are singular at tau = 0, given the powers t of tau.
Jet ideal_singular_terms(const std::array<Jet, 8>& t) {
  const auto inverse = [](double x, const char* text) { return kIdealMath.divide(1, x, text); };
  const double root = kIdealMath.sqrt(rte_max(0, t[1].value), "sqrt(max(0, tau))");

  // m2 is tau^-2, m25 is tau^-2.5, and so on.
  const double m1 = inverse(t[1].value, "1 / tau");
  // The inverse powers are computed once and shared: a term in tau^e also needs tau^(e - 1) and
  // tau^(e - 2) for its derivatives, which are often the values of its neighbours.
  const double m2 = inverse(t[2].value, "1 / o[1]");
  const double m3 = inverse(t[3].value, "1 / o[6]");
  const double m4 = inverse(t[4].value, "1 / o[2]");
  const double m5 = inverse(t[5].value, "1 / o[3]");
  const double m6 = inverse(t[6].value, "1 / o[17]");
  const double m15 = inverse(t[1].value * root, "1 / o[14]");
  const double m25 = inverse(t[2].value * root, "1 / o[11]");
  const double m35 = inverse(t[3].value * root, "1 / o[8]");
  const double m45 = inverse(t[4].value * root, "1 / o[22]");

  // Three terms each need one power that no other does, and divide by it directly.
  constexpr double kA5 = -8.90854323328856e-6;
  constexpr double kA35 = -0.0750915710127806;
  constexpr double kA05 = 1415.44313488432;
  // The factors are those of differentiating tau^-5 twice: -5, then -5 * -6 = 30. The second
  // derivative needs tau^-7, which is why the caller must supply powers up to the seventh.
  const Jet term5{kA5 * m5, -5 * kA5 * m6,
                  kIdealMath.divide(30 * kA5, t[7].value, "30.0 * c[15] / o[18]")};
  // Likewise -3.5, then -3.5 * -4.5 = 15.75, over tau^5.5, formed as tau^5 times the root.
  const Jet term35{
      kA35 * m35, -3.5 * kA35 * m45,
      kIdealMath.divide(15.75 * kA35, t[5].value * root, "15.75 * c[13] / (o[3] * o[7])")};
  const Jet term05{kIdealMath.divide(kA05, root, "c[7] / o[7]"), -0.5 * kA05 * m15,
                   0.75 * kA05 * m25};

  // The arguments of power must step down by exactly one in the exponent. The term in tau^-3, for
  // example, takes m3, m4 and m5.
  return term5                                            //
         + 0.00447790477536569 * power(-4, m4, m5, m6)    //
         + term35                                         //
         + 0.555748589400954 * power(-3, m3, m4, m5)      //
         - 1.73427829074332 * power(-2.5, m25, m35, m45)  //
         - 3.85609926735292 * power(-2, m2, m3, m4)       //
         + 66.5504025239962 * power(-1.5, m15, m25, m35)  //
         - 361.79672225 * power(-1, m1, m2, m3)           //
         + term05 + ideal_logarithmic_terms(t[1].value, m1, m2);
}

HelmholtzDerivatives both_parts(const MbwrCoefficients& eos, double d, double T, double tau) {
  const double delta = d / kCriticalDensity;
  // The sum is built on the residual record because the ideal one has no R_s.
  HelmholtzDerivatives f = residual_part(eos, delta, tau);
  const HelmholtzDerivatives ideal = ideal_part(delta, tau);
  f.d = d;
  f.T = T;
  // There is no line for fdeltatau: the ideal part is a sum of ln delta and a function of tau, so
  // its mixed derivative is zero.
  f.f += ideal.f;
  f.fdelta += ideal.fdelta;
  f.fdeltadelta += ideal.fdeltadelta;
  f.ftau += ideal.ftau;
  f.ftautau += ideal.ftautau;
  return f;
}

}  // namespace

HelmholtzDerivatives residual_part(const MbwrCoefficients& eos, double delta, double tau) {
  // Numbers the coefficients from 1, so k may run from 1 to 40.
  const auto c = [&](int k) { return eos.coefficients[k - 1]; };
  const Jet root_t = square_root(tau);
  const Jet damping = gaussian(eos.gamma, delta);
  const auto t = whole_powers<5>(tau);
  const auto d = whole_powers<10>(delta);

  // A constant and a damped polynomial in delta^2, which cancel at zero density. Their coefficients
  // are every third one from the k-th on.
  const auto damped = [&](int k) {
    // At delta = 0 the damping is 1 and only c(k) + c(k + 3) is left. For k = 20 that is
    // -8.19267262050845 + 8.19267262050845 = 0, so a changed coefficient must change its partner
    // too, or the residual energy no longer vanishes in a dilute gas.
    return Jet{c(k), 0, 0} + damping * (Jet{c(k + 3), 0, 0} + c(k + 6) * d[2] + c(k + 9) * d[4] +
                                        c(k + 12) * d[6] + c(k + 15) * d[8] + c(k + 18) * d[10]);
  };

  HelmholtzDerivatives f{.R_s = kGasConstant, .delta = delta, .tau = tau};
  // Terms are grouped by their power of tau, so each group's polynomial in delta is summed before
  // it is multiplied.
  add_product(f, t[0], c(1) * d[1] + c(6) * d[2] + c(10) * d[3]);
  add_product(f, root_t, c(2) * d[1]);
  add_product(f, t[1], c(3) * d[1] + c(7) * d[2] + c(11) * d[3] + c(13) * d[4]);
  add_product(
      f, t[2],
      c(4) * d[1] + c(8) * d[2] + c(12) * d[3] + c(14) * d[5] + c(16) * d[6] + c(17) * d[7]);
  add_product(f, t[3],
              c(5) * d[1] + c(9) * d[2] + c(15) * d[5] + c(18) * d[7] + c(19) * d[8] + damped(20));
  // The last group, damped(22), reaches c(40), the end of the table.
  add_product(f, t[4], damped(21));
  add_product(f, t[5], damped(22));
  return f;
}

HelmholtzDerivatives ideal_part(double delta, double tau) {
  const auto t = whole_powers<7>(tau);
  // With tau = Tc / T, the constant term merely shifts entropy by a constant, and the term linear
  // in tau does the same to enthalpy and internal energy. Both thus set reference points that the
  // offsets in data.h have to match.
  const Jet of_tau = ideal_singular_terms(t) - 727.272481319795 * t[0] + 755.265943770307 * t[1] -
                     40.0517658289791 * t[2] + 0.0176329049282778 * t[3] + 1.58538590602634 * t[4] -
                     0.538487818669533 * t[5] + 0.0907607323532267 * t[6] -
                     0.00652322844281191 * t[7];
  return {.delta = delta,
          .tau = tau,
          .f = log_of_reduced_density(delta) + of_tau.value,
          .fdelta = kIdealMath.divide(1, delta, "1 / delta"),
          .fdeltadelta = -kIdealMath.divide(1, square(delta), "1 / o[24]"),
          .ftau = of_tau.first,
          .ftautau = of_tau.second};
}

double configurational_part(const MbwrCoefficients& eos, double delta, double tau) {
  return log_of_reduced_density(delta) + residual_part(eos, delta, tau).f;
}

// Flattened, because this is the innermost step of every iteration on hydrogen.
[[gnu::flatten]] HelmholtzDerivatives aMBWR_dT(const MbwrCoefficients& eos, double d, double T) {
  // T is clamped before tau is formed, so that tau, delta and the stored state agree. A request
  // for 200 kg/m3 and 600 K is evaluated at 109.501 kg/m3 and 500 K, where tau is 0.06638.
  const double valid_T = clamped(T, kMinTemperature, kMaxTemperature);
  const double tau =
      kStateMath.divide(kCriticalTemperature, valid_T, "33.19 / min(max(T, 14.001), 500.0)");
  return both_parts(eos, clamped(d, kMinDensity, kMaxDensity), valid_T, tau);
}

HelmholtzDerivatives unclamped_helmholtz(const MbwrCoefficients& eos, double d, double T) {
  // Here tau follows T as given; the floors inside the logarithms and the root of tau still apply.
  return both_parts(eos, d, T, kStateMath.divide(kCriticalTemperature, T, "33.19 / f.T"));
}

}  // namespace hydrogen
}  // namespace tarnwick

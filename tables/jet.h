// Forward differentiation. Each interpolation formula is a template that is written once, and gives
// the value for doubles and the exact total derivatives for jets.
#pragma once

#include <limits>

namespace tarnwick::corvane {

// A quantity with its first and second derivative with respect to time. A double is a constant.
struct Jet {
  constexpr Jet(double value_ = 0, double der_ = 0, double der_der_ = 0)
      : value(value_), der(der_), der_der(der_der_) {}

  double value;
  double der;
  double der_der;
};

constexpr double value_of(double x) { return x; }
constexpr double value_of(const Jet& x) { return x.value; }

// `x` moved to another value, at the same rates.
constexpr double with_value(double /*x*/, double value) { return value; }
constexpr Jet with_value(const Jet& x, double value) { return {value, x.der, x.der_der}; }

constexpr Jet operator+(const Jet& a, const Jet& b) {
  return {a.value + b.value, a.der + b.der, a.der_der + b.der_der};
}

constexpr Jet operator-(const Jet& a, const Jet& b) {
  return {a.value - b.value, a.der - b.der, a.der_der - b.der_der};
}

constexpr Jet operator*(double a, const Jet& b) { return {a * b.value, a * b.der, a * b.der_der}; }
constexpr Jet operator*(const Jet& a, double b) { return b * a; }
constexpr Jet operator*(const Jet& a, const Jet& b) {
  return {a.value * b.value, a.der * b.value + a.value * b.der,
          a.der_der * b.value + 2 * a.der * b.der + a.value * b.der_der};
}

constexpr Jet operator/(const Jet& a, double b) { return {a.value / b, a.der / b, a.der_der / b}; }
constexpr Jet operator/(const Jet& a, const Jet& b) {
  const double value = a.value / b.value;
  const double der = (a.der - value * b.der) / b.value;
  return {value, der, (a.der_der - 2 * der * b.der - value * b.der_der) / b.value};
}

// NaN in the value and in every derivative.
template <class Real>
constexpr Real undefined(const Real& x) {
  return std::numeric_limits<double>::quiet_NaN() * x;
}

template <class Real>
constexpr Real magnitude(const Real& x) {
  return value_of(x) < 0 ? -1.0 * x : x;
}

}  // namespace tarnwick::corvane

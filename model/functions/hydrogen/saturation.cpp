/*
 * Evaluates the saturation line from splines in reduced variables and scales the results back to
 * SI units. Lookups by temperature take T over the critical one; lookups by pressure take the
 * pressure itself for the density slopes and its logarithm for the rest. A table's argument, its
 * stored form and the transform undone here must change together.
 */
#include "model/functions/hydrogen/saturation.h"

#include "model/functions/checks.h"

namespace tarnwick::hydrogen {
namespace {

// Keeps the logarithm of a pressure finite.
constexpr double kSmallestPressure = 1e-6;

// Turns the slope of a reduced enthalpy back into J/kg. It is 0.003 % below the enthalpy by which
// the splines are reduced; only slopes above 1183500 Pa feel the difference.
constexpr double kEnthalpyScale = 1.32352556015856E8;

double density_slope(const BSplineTable& table, double p) {
  // The table runs over the pressure itself, so its slope needs only the critical density as a
  // factor.
  return kCriticalDensity * bspline::slope_at(table, rte_min(p, kCriticalPressure));
}

double enthalpy_slope(const BSplineTable& table, double p, const CheckedMath& math,
                      const char* text) {
  const double log_p = math.log(rte_max(kSmallestPressure, p), "log(max(1.0E-6, p))");
  // The table runs over log p, and d(log p) / dp is 1 / p: a scaled slope of 3000 at 1000 Pa gives
  // 3 J/kg per Pa. The floor above guards the logarithm alone.
  return math.divide(kEnthalpyScale * bspline::slope_at(table, log_p), p, text);
}

}  // namespace

double saturation_temperature(const SaturationSplines& splines, double p) {
  static constexpr CheckedMath kMath{
      "Quellmark.Media.Naturals.HydrogenMbwr.EquationsOfState.saturationTemperature"};
  // In this order of operands NaN becomes the critical pressure.
  const double log_p = kMath.log(rte_min(rte_max(kSmallestPressure, p), kCriticalPressure),
                                 "log(min(max(1.0E-6, p), 1315000.0))");
  return kCriticalTemperature * bspline::value_at(splines[kTemperatureOfLogP], log_p);
}

double saturation_pressure(const SaturationSplines& splines, double T) {
  static constexpr CheckedMath kMath{
      "Quellmark.Media.Naturals.HydrogenMbwr.EquationsOfState.saturationPressure"};
  const double log_p =
      bspline::value_at(splines[kPressureOfT], rte_min(T / kCriticalTemperature, 1));
  return kMath.exp(log_p, "exp(temp_00000001[1])");
}

double bubble_density(const SaturationSplines& splines, double T) {
  static constexpr CheckedMath kMath{
      "Quellmark.Media.Naturals.HydrogenMbwr.EquationsOfState.bubbleDensity"};
  const double y = bspline::value_at(splines[kLiquidDensityOfT], T / kCriticalTemperature);
  // The table holds the square of d / dc - 1, so 0.25 gives 1.5 times the critical density. The
  // floor keeps a slightly negative spline value near the critical point out of the root.
  return kCriticalDensity * (1 + kMath.sqrt(rte_max(0, y), "sqrt(max(0, temp_00000001[1]))"));
}

double dew_density(const SaturationSplines& splines, double T) {
  static constexpr CheckedMath kMath{
      "Quellmark.Media.Naturals.HydrogenMbwr.EquationsOfState.dewDensity"};
  const double y = bspline::value_at(splines[kVapourDensityOfT], T / kCriticalTemperature);
  // The table holds log(d / dc): 0 gives the critical density, -1 about 0.37 of it.
  return kCriticalDensity * kMath.exp(y, "exp(temp_00000001[1])");
}

double bubble_density_slope(const SaturationSplines& splines, double p) {
  return density_slope(splines[kLiquidDensityOfP], p);
}

double dew_density_slope(const SaturationSplines& splines, double p) {
  return density_slope(splines[kVapourDensityOfP], p);
}

double bubble_enthalpy_slope(const SaturationSplines& splines, double p) {
  static constexpr CheckedMath kMath{
      "Quellmark.Media.Naturals.HydrogenMbwr.EquationsOfState.bubbleEnthalpy_pX_der"};
  return enthalpy_slope(splines[kLiquidEnthalpyOfLogP], p, kMath,
                        "1.32352556015856E8 * der_hln[1] / p");
}

double dew_enthalpy_slope(const SaturationSplines& splines, double p) {
  static constexpr CheckedMath kMath{
      "Quellmark.Media.Naturals.HydrogenMbwr.EquationsOfState.dewEnthalpy_pX_der"};
  return enthalpy_slope(splines[kVapourEnthalpyOfLogP], p, kMath,
                        "1.32352556015856E8 * der_hvn[1] / p");
}

}  // namespace tarnwick::hydrogen

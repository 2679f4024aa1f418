// The constants of hydrogen, the coefficients of its equation of state and its saturation curves.
#pragma once

#include <array>

#include "model/functions/bspline.h"

namespace tarnwick {
namespace hydrogen {

inline constexpr double kGasConstant = 4124.299334305584;  // J/(kg K)

// The nominal critical point.
inline constexpr double kCriticalTemperature = 33.19;   // K
inline constexpr double kCriticalDensity = 30.1181436;  // kg/m3
inline constexpr double kCriticalPressure = 1315000.0;  // Pa

// That of the equation of state, where an isotherm has a horizontal inflection: dp/dd and d2p/dd2
// vanish at 32.938 K and 31.36 kg/m3. Only below this pressure does it have two phases.
inline constexpr double kEosCriticalPressure = 1283787.8;  // Pa

// From here to the nominal critical pressure the equation of state has no two phases to iterate on.
inline constexpr double kEquilibriumPressureLimit = 1288700.0;

// Where the equation of state is valid.
inline constexpr double kMinDensity = 1e-6;
inline constexpr double kMaxDensity = 109.501;
inline constexpr double kMinTemperature = 14.001;
inline constexpr double kMaxTemperature = 500.0;

// Added to an enthalpy or entropy of the equation of state, these give the reported one.
inline constexpr double kEnthalpyOffset = -132045467.30391599;  // J/kg
inline constexpr double kEntropyOffset = -402625.669152628;     // J/(kg K)

// The curves of SaturationSplines. Tc, dc, hc and sc are the values at the nominal critical point,
// and enthalpies and entropies carry no offset. The angle 1 - arccos(T / Tc) spreads out the
// critical region.
enum SaturationCurve {
  kLiquidDensityOfT,       // (d_liq / dc - 1)^2 over T / Tc
  kVapourDensityOfT,       // ln(d_vap / dc) over T / Tc
  kLiquidEnthalpyOfAngle,  // h_liq / hc
  kVapourEnthalpyOfAngle,  // h_vap / hc
  kLiquidEntropyOfAngle,   // s_liq / sc
  kVapourDensityOfAngle,   // d_vap / sc
  kPressureOfT,            // ln p over T / Tc
  kTemperatureOfLogP,      // T / Tc
  kLiquidDensityOfP,       // d_liq / dc
  kVapourDensityOfP,       // d_vap / dc
  kLiquidEnthalpyOfLogP,   // h_liq / hc
  kVapourEnthalpyOfLogP,   // h_vap / hc
  kLiquidEntropyOfLogP,    // s_liq / sc
  kVapourDensityOfLogP,    // d_vap / sc
  kSaturationCurveCount,
};

}  // namespace hydrogen

struct MbwrCoefficients {
  std::array<double, 40> coefficients{};
  double gamma = 0.0;  // The last 18 terms carry the factor exp(-gamma delta^2).
};

using SaturationSplines = std::array<BSplineTable, hydrogen::kSaturationCurveCount>;

// All that the hydrogen functions read.
struct HydrogenData {
  const MbwrCoefficients& eos;
  const SaturationSplines& splines;
};

extern const MbwrCoefficients kMbwrCoefficients;
extern const SaturationSplines kSaturationSplines;
inline constexpr HydrogenData kHydrogen{kMbwrCoefficients, kSaturationSplines};

}  // namespace tarnwick

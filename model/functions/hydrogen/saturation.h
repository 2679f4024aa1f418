// The saturation line of hydrogen, looked up in splines. Beyond 14 K and the nominal critical point
// each function keeps the value or slope that it has there.
#pragma once

#include "model/functions/hydrogen/data.h"

namespace tarnwick::hydrogen {

double saturation_temperature(const SaturationSplines& splines, double p);
double saturation_pressure(const SaturationSplines& splines, double T);

// The saturated liquid lies on the bubble line, the saturated vapour on the dew line.
double bubble_density(const SaturationSplines& splines, double T);
double dew_density(const SaturationSplines& splines, double T);

// Derivatives by pressure along the line.
double bubble_density_slope(const SaturationSplines& splines, double p);
double dew_density_slope(const SaturationSplines& splines, double p);
double bubble_enthalpy_slope(const SaturationSplines& splines, double p);
double dew_enthalpy_slope(const SaturationSplines& splines, double p);

}  // namespace tarnwick::hydrogen

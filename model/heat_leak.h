// The steady flow of heat from the ambient air through the wall into the hydrogen.
#pragma once

#include "model/tank.h"

namespace tarnwick::model {

inline constexpr double kStefanBoltzmann = 5.6703744191844314e-8;  // W/(m2 K4)

void evaluate_air_properties(const Tank& tank);  // K_g, beta, alpha and nu.
void evaluate_thermal_resistance(const Layer& layer);

// At the current surface temperature.
void evaluate_rayleigh_number(const Tank& tank);
void evaluate_convection(const Tank& tank);  // Nu_UD and h.
void evaluate_conduction(const Tank& tank);  // Q_flow.

// Radiation and natural convection from the air, less conduction through the wall.
double surface_heat_balance(const Tank& tank);

void evaluate_outer_temperature(const Layer& layer);

}  // namespace tarnwick::model

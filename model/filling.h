// The hydrogen in a freshly filled tank: saturated liquid, under a given fraction of its vapour.
#pragma once

#include "model/tank.h"

namespace tarnwick::model {

// At the filling pressure.
void evaluate_saturated_densities(const Tank& tank);
void evaluate_saturated_enthalpies(const Tank& tank);
void evaluate_reduced_saturation_temperature(const Tank& tank);

void evaluate_mixture(const Tank& tank);  // x_start, h_fg and T_sat.
void evaluate_mean_enthalpy(const Tank& tank);
void evaluate_mean_density(const Tank& tank);

// The way back from the mean density and the saturation temperature, as a check for the user.
void evaluate_recomputed_state(const Tank& tank);  // state_start2.
void evaluate_recomputed_saturation(const Tank& tank);
void evaluate_recomputed_quality(const Tank& tank);
void evaluate_recomputed_vapour_fraction(const Tank& tank);

// The hydrogen that a given volume holds.
void evaluate_residual_mass(const Tank& tank);
void evaluate_total_mass(const Tank& tank);
void evaluate_available_mass(const Tank& tank);

// The volume that a given mass needs, with the current massHydRemaining: massHydTotal and V_inner.
void evaluate_required_volume(const Tank& tank);
// The vapour that fills that volume, less massHydRemaining.
double remaining_mass_balance(const Tank& tank);

}  // namespace tarnwick::model

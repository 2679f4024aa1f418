// The shape and mass of a tank: a cylinder closed by two hemispheres, with a wall of three layers.
//
// Here and in the other files of equations, an evaluate_ function assigns the variables that its
// comment or its name tells, from those in the store. The evaluation sequences put them in order.
#pragma once

#include "model/tank.h"

namespace tarnwick::model {

// What the inner radius and the length enclose, less the inner volume that they should.
double excess_volume(const Tank& tank);

// By how much a layer moves the next one outward: its thickness, unless that is neglected.
double radial_extent(const Layer& layer);

// With the outer radius given, the two outer layers follow from parameters alone.
inline bool has_parameter_radii(const Layer& layer) {
  return layer.tank().has_given_radius() && layer.id() != kPressureWall;
}

void evaluate_pressure_wall_thickness(const Tank& tank);

// A wall is stacked outward from a solved inner radius, or inward from a given outer one.
void evaluate_next_radius(const Layer& layer);
void evaluate_inner_radius(const Layer& layer);

void evaluate_outer_radius(const Layer& layer);
void evaluate_mean_radius(const Layer& layer);
void evaluate_area(const Layer& layer);
void evaluate_enclosed_volumes(const Layer& layer);  // V_outer and V_inner.
void evaluate_mass(const Layer& layer);              // V and m.
// The ratio_1450_V of a layer that has one. It is only reported.
void evaluate_volume_ratio(const Layer& layer);

void evaluate_mean_surface(const Tank& tank);  // r_mean and A.
void evaluate_outer_diameter(const Tank& tank);
void evaluate_outer_length(const Tank& tank);
void evaluate_dry_mass(const Tank& tank);
void evaluate_accessories_mass(const Tank& tank);

}  // namespace tarnwick::model

// The shape and mass of a tank.
#include "model/wall.h"

#include <numbers>

#include "model/relations.h"

namespace tarnwick::model {
namespace {

using std::numbers::pi;

// The wall of a cylinder is this much of what its hoop stress p r / t alone would need.
constexpr double kCylinderWallFactor = VariableRef("cylinderWallFactor")->start.of[kTankVl];

constexpr double kVolumeRatioNumerator = 1450;

// The two hemispheres make one full sphere, so `length` is that of the cylindrical part alone; at
// length 0 a sphere remains.
double volume(double r, double length) { return r * r * pi * length + 4 * pi / 3 * (r * r * r); }

double surface(double r, double length) { return 2 * pi * r * length + 4 * pi * (r * r); }

}  // namespace

// Zero means that radius, length and inner volume agree. For r = 1, L = 3 and V_inner = 4 pi it is
// 3 pi + 4 pi / 3 - 4 pi = pi / 3, so the radius or length is too large.
double excess_volume(const Tank& tank) {
  const double r = tank.r_inner();
  const double cylinder = r * r * pi * tank.L();
  const double hemispheres = r * r * r * (4 * pi) / 3;
  return cylinder + hemispheres - tank.V_inner();
}

// A neglected layer keeps its thickness for its volume and mass; only the stacking of radii sees
// 0.
double radial_extent(const Layer& layer) {
  return is_false(layer.neglectThickness()) ? layer.thickness() : 0;
}

void evaluate_pressure_wall_thickness(const Tank& tank) {
  double& thickness = tank.layer(kPressureWall).thickness();
  if (holds(tank, kLengthPositive)) {
    thickness =
        tank.divide(kCylinderWallFactor * tank.wall_p_max() * tank.r_inner() * tank.wall_sf(),
                    tank.sigma_yield(),
                    "0.86 * tank_vl.layer2.p_max * tank_vl.r_inner * tank_vl.layer1.sf / "
                    "tank_vl.layer1.material.sigma_yield"_text);
  } else {
    // Without a cylinder only the sphere's stress p r / (2 t) counts, so half the thickness of p r
    // / t is enough, and the cylinder factor has no part in it.
    thickness =
        tank.divide(tank.r_inner() * tank.wall_p_max() * tank.wall_sf(), 2 * tank.sigma_yield(),
                    "tank_vl.layer2.p_max * tank_vl.r_inner * tank_vl.layer1.sf / "
                    "(2 * tank_vl.layer1.material.sigma_yield)"_text);
  }
}

void evaluate_next_radius(const Layer& layer) {
  layer.r_next() = radial_extent(layer) + layer.r_inner();
}

// The inverse of evaluate_next_radius, so r_next must be known first. From r_next = 1.2 and a
// thickness of 0.2 it gives 1.0, or 1.2 if the thickness is neglected.
void evaluate_inner_radius(const Layer& layer) {
  layer.r_inner() = layer.r_next() - radial_extent(layer);
}

// This takes the full thickness even when it is neglected, so r_outer can then exceed r_next.
void evaluate_outer_radius(const Layer& layer) {
  layer.r_outer() = layer.thickness() + layer.r_inner();
}

void evaluate_mean_radius(const Layer& layer) {
  layer.r_mean() = (layer.r_next() + layer.r_inner()) / 2;
}

// Needs r_mean, which for a neglected layer equals r_inner.
void evaluate_area(const Layer& layer) { layer.A() = surface(layer.r_mean(), layer.tank().L()); }

void evaluate_enclosed_volumes(const Layer& layer) {
  layer.V_outer() = volume(layer.r_outer(), layer.tank().L());
  layer.V_inner() = volume(layer.r_inner(), layer.tank().L());
}

void evaluate_mass(const Layer& layer) {
  // The thin-wall form multiplies the mean surface by the thickness. For a sphere with r_inner = 1
  // and thickness 0.1 it gives about 1.3854, against 1.3865 for the difference of volumes.
  layer.V() = is_false(layer.thinWallVolume()) ? layer.V_outer() - layer.V_inner()
                                               : layer.A() * layer.thickness();
  layer.m() = layer.rho() * layer.V();
}

void evaluate_volume_ratio(const Layer& layer) {
  // The divisor is the V that evaluate_mass assigns, so that must run first. The pressure wall has
  // no such ratio and passes through without effect.
  const Tank& tank = layer.tank();
  if (layer.id() == kInsulation) {
    tank.value("layer2.ratio_1450_V") =
        tank.divide(kVolumeRatioNumerator, layer.V(), "1450 / tank_vl.layer2.V"_text);
  } else if (layer.id() == kOuterLayer) {
    tank.value("layer3.ratio_1450_V") =
        tank.divide(kVolumeRatioNumerator, layer.V(), "1450 / tank_vl.layer3.V"_text);
  }
}

void evaluate_mean_surface(const Tank& tank) {
  tank.r_mean() = (tank.r_outer() + tank.r_inner()) / 2;
  tank.A() = surface(tank.r_mean(), tank.L());
}

void evaluate_outer_diameter(const Tank& tank) { tank.D_outer() = 2 * tank.r_outer(); }

// Each hemisphere adds one outer radius: L = 3 and r_outer = 1 give 5.
void evaluate_outer_length(const Tank& tank) { tank.L_outer() = 2 * tank.r_outer() + tank.L(); }

void evaluate_dry_mass(const Tank& tank) {
  // The names bind by position, so they must follow the order of the layers in the tank.
  const auto [pressure_wall, insulation, outer_layer] = tank.layers();
  tank.massTankDry() = insulation.m() + pressure_wall.m() + outer_layer.m();
}

void evaluate_accessories_mass(const Tank& tank) {
  tank.massAccessories() = tank.V_inner() * tank.accessoriesPerVolume();
}

}  // namespace tarnwick::model

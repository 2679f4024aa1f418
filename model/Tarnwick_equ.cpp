// The simulation system: tank by tank, from its size over its wall to its heat leak and boil-off.
#include "model/blocks.h"
#include "model/boil_off.h"
#include "model/dormancy_table.h"
#include "model/heat_leak.h"
#include "model/relations.h"
#include "model/sequences.h"
#include "model/wall.h"

namespace tarnwick::model {
namespace {

// Tells each solve below to use the blocks of the simulation; the initialization has its own.
constexpr System kSystem = System::kSimulation;

// A given radius leads to one block for radius and length, and no thickness of the pressure wall
// is evaluated. Otherwise the inner radius is solved first. The results are joined with |, so a
// failure in one block is kept while the rest still run.
int solve_size(const Tank& tank) {
  int result = 0;
  if (tank.has_given_mass()) {
    result |= solve(kRemainingMass, tank, kSystem);
    evaluate_accessories_mass(tank);
  }
  if (tank.has_given_radius()) return result | solve(kRadiusAndLength, tank, kSystem);
  result |= solve(kInnerRadius, tank, kSystem);
  evaluate_pressure_wall_thickness(tank);
  return result;
}

// Works from the inside outwards: unless the radius is given, each layer passes a radius on to the
// next, so the steps cannot be split into separate loops as they stand. The dry mass waits until
// the layers have their masses.
void evaluate_wall(const Tank& tank) {
  for (const Layer& layer : tank.layers()) {
    if (!has_parameter_radii(layer)) evaluate_outer_radius(layer);
    evaluate_enclosed_volumes(layer);
    if (!tank.has_given_radius()) evaluate_next_radius(layer);
    if (!has_parameter_radii(layer)) evaluate_mean_radius(layer);
    evaluate_area(layer);
    evaluate_mass(layer);
  }
  evaluate_dry_mass(tank);
  if (!tank.has_given_radius()) evaluate_outer_diameter(tank);
  evaluate_mean_surface(tank);
}

int solve_heat_leak(const Tank& tank) {
  for (const Layer& layer : tank.layers()) evaluate_thermal_resistance(layer);
  // The switch has to be up to date before the surface temperature is solved.
  turn_switch_at_event(tank, kLengthNotNegative);
  return solve(kSurfaceTemperature, tank, kSystem);
}

void evaluate_results(const Tank& tank) {
  evaluate_boil_off_rate(tank);
  evaluate_dormancy(tank);
  evaluate_boil_off_mass(tank);
  evaluate_gravimetric_ratio(tank);
  evaluate_outer_length(tank);

  // Unpacks exactly three layers, so a change in their number stops the build here.
  const auto [pressure_wall, insulation, outer_layer] = tank.layers();
  evaluate_volume_ratio(insulation);
  evaluate_outer_temperature(pressure_wall);
  evaluate_volume_ratio(outer_layer);
  evaluate_outer_temperature(insulation);
  evaluate_outer_temperature(outer_layer);
}

}  // namespace

int model_ode_derivatives_base(rte_t* rte) {
  int result = 0;
  for (const Tank& tank : tanks_of(rte)) {
    result |= solve_size(tank);
    evaluate_wall(tank);
    result |= solve_heat_leak(tank);
    evaluate_results(tank);
  }
  // The table is checked during initialization alone, not at every evaluation.
  if (rte->atInitial != 0) {
    for (const Tank& tank : tanks_of(rte)) assert_table_has_data(tank);
  }
  return result;
}

int model_ode_derivatives(rte_t* rte) { return model_ode_derivatives_base(rte); }

// Writes one indicator for each relation, in their order: the length L of its tank, whose change
// of sign marks the event. The array must have room for N_relations values. The caller's pointer
// is not moved, as the loop advances a copy.
int model_ode_event_indicators(rte_t* rte, rte_real_t** res) {
  rte_real_t* indicator = *res;
  for (const Relation& relation : kRelations) *indicator++ = Tank(rte, relation.tank).L();
  return 0;
}

int model_ode_update_old(rte_t* /*rte*/) { return 0; }

}  // namespace tarnwick::model

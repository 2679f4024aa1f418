// The initialization system: the equations of the simulation system, ordered so that each block is
// solved as early as it can be. The totals of all tanks come last.
#include "model/blocks.h"
#include "model/boil_off.h"
#include "model/design_limits.h"
#include "model/dormancy_table.h"
#include "model/heat_leak.h"
#include "model/relations.h"
#include "model/sequences.h"
#include "model/wall.h"

namespace tarnwick::model {
namespace {

constexpr System kSystem = System::kInitialization;

// Unlike in the simulation, the radii are passed on through all layers at once, so that the heat
// leak can be solved before volumes and masses are known.
int solve_radii(const Tank& tank) {
  if (tank.has_given_radius()) return solve(kRadiusAndLength, tank, kSystem);
  const int result = solve(kInnerRadius, tank, kSystem);
  evaluate_pressure_wall_thickness(tank);
  for (const Layer& layer : tank.layers()) evaluate_next_radius(layer);
  return result;
}

// The mean radius of a layer comes before its area, and the area before its thermal resistance.
// Layers whose radii are parameters skip the first step.
int solve_heat_leak(const Tank& tank) {
  evaluate_mean_surface(tank);
  if (!tank.has_given_radius()) evaluate_outer_diameter(tank);
  for (const Layer& layer : tank.layers()) {
    if (!has_parameter_radii(layer)) evaluate_mean_radius(layer);
    evaluate_area(layer);
    evaluate_thermal_resistance(layer);
  }
  turn_switch_at_event(tank, kLengthNotNegative);
  return solve(kSurfaceTemperature, tank, kSystem);
}

void evaluate_boil_off(const Tank& tank) {
  evaluate_dormancy(tank);
  evaluate_boil_off_rate(tank);
  evaluate_boil_off_mass(tank);
}

// What the heat leak did not have to wait for, apart from the temperature, which follows from it.
void complete_layer(const Layer& layer) {
  if (!has_parameter_radii(layer)) evaluate_outer_radius(layer);
  evaluate_outer_temperature(layer);
  evaluate_enclosed_volumes(layer);
  evaluate_mass(layer);
}

// The accessories come before the dry mass, and the dry mass before the gravimetric ratio.
void evaluate_totals(const Tank& tank) {
  if (tank.has_given_mass()) evaluate_accessories_mass(tank);
  evaluate_dry_mass(tank);
  evaluate_gravimetric_ratio(tank);
  evaluate_outer_length(tank);
  evaluate_volume_ratio(tank.layer(kInsulation));
  evaluate_volume_ratio(tank.layer(kOuterLayer));
}

}  // namespace

// Each tank is solved in full before the next. A failed block does not end the loop; its code
// stays in the result, which is zero only if every solve succeeded.
int model_ode_initialize_base(rte_t* rte) {
  int result = 0;
  for (const Tank& tank : tanks_of(rte)) {
    if (tank.has_given_mass()) result |= solve(kRemainingMass, tank, kSystem);
    result |= solve_radii(tank);
    result |= solve_heat_leak(tank);
    evaluate_boil_off(tank);
    for (const Layer& layer : tank.layers()) complete_layer(layer);
  }
  for (const Tank& tank : tanks_of(rte)) evaluate_totals(tank);
  // The checks follow the totals, one kind at a time over all tanks, so their messages come out
  // grouped by kind.
  for (const Tank& tank : tanks_of(rte)) assert_table_has_data(tank);
  for (const Tank& tank : tanks_of(rte)) warn_of_reading_outside_table(tank);
  // A design that initializes has a heat leak and a finite value in every result.
  if (result == 0) {
    for (const Tank& tank : tanks_of(rte)) {
      assert_heat_leak_is_resolved(tank);
      assert_results_are_finite(tank);
    }
  }
  return result;
}

int model_ode_initialize(rte_t* rte) { return model_ode_initialize_base(rte); }

}  // namespace tarnwick::model

// The order in which the dependent parameters are evaluated. An error ends it where it occurs: what
// came before is new, and the rest is still that of the previous run. A design outside the limits
// of the model fails before any of them.
#include "model/design_limits.h"
#include "model/dormancy_table.h"
#include "model/filling.h"
#include "model/heat_leak.h"
#include "model/sequences.h"
#include "model/wall.h"

namespace tarnwick::model {
namespace {

// Evaluates the parameters that depend on other parameters for four tanks, in three stages that
// have to run in the order 0, 1, 2. Saturation data come first, then copies, mixture, radii, air
// and the workbook, and last the recomputed state, the masses and the dormancy look-ups. Assigning
// through a const Tank& writes to the instance, which is all that the stages share, so a step sees
// what earlier steps have stored there.
void copy_layer_options(const Tank& tank) {
  tank.wall_sf() = tank.sf();
  tank.layer(kOuterLayer).thickness() = tank.thickness_ext();
  for (const Layer& layer : tank.layers()) {
    layer.neglectThickness() = tank.neglectThickness();
    layer.thinWallVolume() = tank.thinWallVolume();
  }
}

// Two of the quantities that the equations relate are given, and so are parameters of this tank.
void copy_given_size(const Tank& tank) {
  // The quantity of each pair that is not copied is left to other steps: a tank with a given mass
  // gets massHydAvail here, but no V_inner.
  if (tank.has_given_mass()) {
    tank.massHydAvail() = tank.massHyd();
  } else {
    tank.V_inner() = tank.V();
  }
  if (tank.has_given_radius()) {
    tank.r_outer() = tank.radius();
  } else {
    tank.L() = tank.length();
  }
}

void copy_parameters(const Tank& tank) {
  tank.layer(kInsulation).thickness() = tank.thickness_ins();
  copy_given_size(tank);
  tank.T_amb() = tank.T_ambient();
  tank.state_start_p() = tank.p_filling();
  tank.p_ud_filling() = tank.p_filling();
  tank.p_ud_max() = tank.p_max();
  tank.wall_p_max() = tank.p_max();
  tank.wall_p_amb() = tank.p_amb();
  tank.layer(kPressureWall).T_inner() = tank.T();
}

// What follows a tank's saturated densities.
void complete_first_pass(const Tank& tank) {
  evaluate_saturated_enthalpies(tank);
  evaluate_reduced_saturation_temperature(tank);
  locate_workbook(tank);
  copy_layer_options(tank);
}

void first_pass(const Tank& tank) {
  evaluate_saturated_densities(tank);
  complete_first_pass(tank);
}

void prepare_lookups(const Tank& tank) {
  evaluate_mean_density(tank);
  copy_table_size(tank);
}

}  // namespace

int model_init_eval_dependent_parameters_0(rte_t* rte) {
  const auto [vl, vr, ml, mr] = tanks_of(rte);
  first_pass(vl);
  first_pass(vr);
  // The rest of this tank's first pass opens stage 1, so its saturated densities have to survive
  // between the two calls.
  evaluate_saturated_densities(ml);
  return 0;
}

int model_init_eval_dependent_parameters_1(rte_t* rte) {
  const PerTank<Tank> tanks = tanks_of(rte);
  const auto& [vl, vr, ml, mr] = tanks;
  complete_first_pass(ml);
  first_pass(mr);
  for (const Tank& tank : tanks) copy_parameters(tank);
  for (const Tank& tank : tanks) {
    evaluate_mixture(tank);
    // The workbook steps form a chain across the stages: locate, replace, read the table size,
    // copy it, replace the table, then look up dormancies.
    replace_workbook(tank);
  }
  for (const Tank& tank : {vl, vr}) {
    evaluate_accessories_mass(tank);
    evaluate_residual_mass(tank);
  }
  for (const Tank& tank : {vr, mr}) {
    evaluate_inner_radius(tank.layer(kOuterLayer));
    evaluate_outer_diameter(tank);
  }
  for (const Tank& tank : tanks) evaluate_air_properties(tank);
  for (const Tank& tank : tanks) {
    evaluate_mean_enthalpy(tank);
    read_table_size(tank);
  }
  // The layers go from the outside in: the inner radius of the outer layer, found above, precedes
  // that of the insulation, which stage 2 then completes.
  for (const Tank& tank : {vr, mr}) {
    evaluate_outer_radius(tank.layer(kOuterLayer));
    evaluate_mean_radius(tank.layer(kOuterLayer));
    evaluate_inner_radius(tank.layer(kInsulation));
  }
  for (const Tank& tank : {vl, vr, ml}) prepare_lookups(tank);
  return 0;
}

int model_init_eval_dependent_parameters_2(rte_t* rte) {
  const PerTank<Tank> tanks = tanks_of(rte);
  const auto& [vl, vr, ml, mr] = tanks;
  prepare_lookups(mr);
  for (const Tank& tank : {vr, mr}) {
    evaluate_outer_radius(tank.layer(kInsulation));
    evaluate_mean_radius(tank.layer(kInsulation));
  }
  for (const Tank& tank : tanks) {
    evaluate_recomputed_state(tank);
    // A given mass was copied in stage 1, so the mass steps serve only the other tanks, with the
    // total a loop ahead of the available mass.
    if (!tank.has_given_mass()) evaluate_total_mass(tank);
    replace_table(tank);
  }
  for (const Tank& tank : tanks) {
    evaluate_recomputed_saturation(tank);
    if (!tank.has_given_mass()) evaluate_available_mass(tank);
    look_up_unit_dormancies(tank);
  }
  for (const Tank& tank : tanks) evaluate_recomputed_quality(tank);
  for (const Tank& tank : tanks) evaluate_recomputed_vapour_fraction(tank);
  return 0;
}

int model_init_eval_dependent_parameters(rte_t* rte) {
  for (const Tank& tank : tanks_of(rte)) assert_within_limits(tank);
  // Every stage returns 0 when it reaches its end, so an error does not show in this result.
  int result = model_init_eval_dependent_parameters_0(rte);
  result |= model_init_eval_dependent_parameters_1(rte);
  result |= model_init_eval_dependent_parameters_2(rte);
  return result;
}

// No variable's start value depends on a parameter.
int model_init_eval_dependent_variables(rte_t* /*rte*/) { return 0; }

int model_init_eval_dependent(rte_t* rte) {
  model_init_eval_dependent_parameters(rte);
  model_init_eval_dependent_variables(rte);
  return 0;
}

}  // namespace tarnwick::model

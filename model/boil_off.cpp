// Dormancy, boil-off and the gravimetric ratio.
#include "model/boil_off.h"

#include "model/Tarnwick_funcs.h"

namespace tarnwick::model {
namespace {

constexpr double kJoulesPerWattHour = 3600;

// max(t, 0), with the corner rounded off below one second.
double smooth_positive_part(const Tank& tank, double t) {
  return func_Corvane_Math_Smoothing_maxApproximation_exp54(tank.rte(), t, /*limit=*/0, /*width=*/1,
                                                            /*smoothing=*/RTE_TRUE);
}

}  // namespace

void evaluate_boil_off_rate(const Tank& tank) {
  tank.divide_or_hold(tank.m_flow_boilOff(), tank.Q_flow(), tank.h_fg(),
                      "tank_vl.Q_flow / tank_vl.h_fg"_text);
}

// The energy that a cubic metre takes up between the two pressures, over the heat that it receives
// through the insulation alone.
void evaluate_dormancy(const Tank& tank) {
  const Layer insulation = tank.layer(kInsulation);
  const double area_per_volume =
      tank.divide(tank.A(), tank.V_inner(), "tank_vl.A / tank_vl.V_inner"_text);
  const double volume_per_watt = tank.divide(
      insulation.thickness(), (tank.T_surf() - tank.T()) * (insulation.lambda() * area_per_volume),
      "tank_vl.thickness_int / (tank_vl.A / tank_vl.V_inner * tank_vl.layer2.material.lambda * "
      "(tank_vl.T_surf - tank_vl.T))"_text);
  tank.t_dormancy() = (tank.ud_max() - tank.ud_filling()) * (kJoulesPerWattHour * volume_per_watt);
  tank.t_boilOff() = smooth_positive_part(tank, tank.t_hold() - tank.t_dormancy());
}

void evaluate_boil_off_mass(const Tank& tank) {
  tank.massHydBoilOff() = tank.t_boilOff() * tank.m_flow_boilOff();
}

void evaluate_gravimetric_ratio(const Tank& tank) {
  const double total =
      tank.massTankDry() + tank.massHydAvail() + tank.massHydBoilOff() + tank.massAccessories();
  tank.gravimetricRatio() =
      tank.divide(tank.massHydAvail(), total,
                  "tank_vl.massHydAvail / (tank_vl.massHydAvail + tank_vl.massTankDry + "
                  "tank_vl.massHydBoilOff + tank_vl.massAccessories)"_text);
}

}  // namespace tarnwick::model

// The unknowns and equations of each kind of block.
#include "model/block_families.h"

#include <numbers>

#include "model/filling.h"
#include "model/heat_leak.h"
#include "model/wall.h"
#include "rte/support/lapack.h"

namespace tarnwick::model {
namespace {

using std::numbers::pi;

// A parameter counts with its value, and a variable with its nominal or else as 1.
double magnitude(const Tank& tank, VariableRef variable) {
  if (variable->kind(tank.id()) == Kind::kAlgebraic) {
    return variable->attributes.nominal.value_or(1);
  }
  return rte_abs(tank.value(variable));
}

double excess_volume_magnitude(const Tank& tank) {
  return rte_max(magnitude(tank, "V_inner"), rte_max(4 * pi / 3, magnitude(tank, "L") * pi));
}

namespace remaining_mass {

constexpr std::array<VariableRef, 1> kUnknowns{"massHydRemaining"};
constexpr std::array<VariableRef, 2> kTorn{"massHydTotal", "V_inner"};

void evaluate_torn(const Tank& tank, bool /*turn_switches*/) { evaluate_required_volume(tank); }

void residuals(const Tank& tank, double* residuals) { residuals[0] = remaining_mass_balance(tank); }

void magnitudes(const Tank& tank, double* magnitudes) {
  magnitudes[0] = rte_max(1, magnitude(tank, "d_vap_residual"));
}

// With the residual F, the unknown x and the torn variables y, the chain rule gives
// -dF/dx = -(partial F / partial x) - Q2 Q1, where Q1 = -dy/dx and Q2 = -(partial F / partial y).
void negated_jacobian(const Tank& tank, rte_block_residual_t& block, double* matrix) {
  enum { kTotalMass, kVolume };
  block.Q1[kTotalMass] = is_true(tank.excludeResidual()) ? -1.0 : -0.0;
  block.Q1[kVolume] =
      tank.divide(1, tank.rho_computed(), "1.0 / tank_vl.rho_computed"_text) * block.Q1[kTotalMass];
  block.Q2[kTotalMass] = 0;
  block.Q2[kVolume] = -tank.d_vap_residual();

  const double minus_one = -1;
  const double one = 1;
  matrix[0] = 1;
  dgemm_("N", "N", &block.n, &block.n, &block.n_sr, &minus_one, block.Q2.data(), &block.n,
         block.Q1.data(), &block.n_sr, &one, matrix, &block.n);
}

}  // namespace remaining_mass

namespace inner_radius {

constexpr std::array<VariableRef, 1> kUnknowns{"r_inner"};

void evaluate_torn(const Tank& /*tank*/, bool /*turn_switches*/) {}

void residuals(const Tank& tank, double* residuals) { residuals[0] = excess_volume(tank); }

void magnitudes(const Tank& tank, double* magnitudes) {
  magnitudes[0] = excess_volume_magnitude(tank);
}

}  // namespace inner_radius

namespace radius_and_length {

constexpr std::array<VariableRef, 2> kUnknowns{"r_inner", "L"};
constexpr std::array<VariableRef, 1> kTorn{"layer1.thickness"};

void evaluate_torn(const Tank& tank, bool turn_switches) {
  if (turn_switches) turn_switch(tank, kLengthPositive);
  evaluate_pressure_wall_thickness(tank);
}

// The pressure wall must end where the insulation begins, and enclose the volume.
void residuals(const Tank& tank, double* residuals) {
  const Layer wall = tank.layer(kPressureWall);
  residuals[0] = radial_extent(wall) + wall.r_inner() - wall.r_next();
  residuals[1] = excess_volume(tank);
}

void magnitudes(const Tank& tank, double* magnitudes) {
  magnitudes[0] = rte_max(magnitude(tank, "layer2.r_inner"), 1);
  magnitudes[1] = excess_volume_magnitude(tank);
}

}  // namespace radius_and_length

namespace surface_temperature {

constexpr std::array<VariableRef, 1> kUnknowns{"T_surf"};
constexpr std::array<VariableRef, 4> kTorn{"R_ad", "Nu_UD", "h", "Q_flow"};

// The length is known by now, so its switch is not one that the solver has to iterate on.
void evaluate_torn(const Tank& tank, bool turn_switches) {
  evaluate_rayleigh_number(tank);
  if (turn_switches) turn_switch(tank, kLengthNotNegative);
  evaluate_convection(tank);
  evaluate_conduction(tank);
}

void residuals(const Tank& tank, double* residuals) { residuals[0] = surface_heat_balance(tank); }

void magnitudes(const Tank& tank, double* magnitudes) {
  const double convection = rte_max(magnitude(tank, "T_amb"), magnitude(tank, "T_surf"));
  const double radiation = kStefanBoltzmann * magnitude(tank, "emissivity");
  magnitudes[0] = rte_max(1, rte_max(convection, radiation));
}

}  // namespace surface_temperature

}  // namespace

constexpr BlockFamily kRemainingMass{
    .unknowns = remaining_mass::kUnknowns,
    .torn = remaining_mass::kTorn,
    .evaluate_torn = remaining_mass::evaluate_torn,
    .residuals = remaining_mass::residuals,
    .magnitudes = remaining_mass::magnitudes,
    .negated_jacobian = remaining_mass::negated_jacobian,
};

constexpr BlockFamily kInnerRadius{
    .unknowns = inner_radius::kUnknowns,
    .evaluate_torn = inner_radius::evaluate_torn,
    .residuals = inner_radius::residuals,
    .magnitudes = inner_radius::magnitudes,
};

constexpr BlockFamily kRadiusAndLength{
    .unknowns = radius_and_length::kUnknowns,
    .torn = radius_and_length::kTorn,
    .own_switch = kLengthPositive,
    .evaluate_torn = radius_and_length::evaluate_torn,
    .residuals = radius_and_length::residuals,
    .magnitudes = radius_and_length::magnitudes,
};

constexpr BlockFamily kSurfaceTemperature{
    .unknowns = surface_temperature::kUnknowns,
    .torn = surface_temperature::kTorn,
    .evaluate_torn = surface_temperature::evaluate_torn,
    .residuals = surface_temperature::residuals,
    .magnitudes = surface_temperature::magnitudes,
};

}  // namespace tarnwick::model

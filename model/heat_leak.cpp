// The steady flow of heat from the ambient air through the wall into the hydrogen.
#include "model/heat_leak.h"

#include "model/Tarnwick_funcs.h"
#include "model/functions/arrays.h"
#include "model/relations.h"

namespace tarnwick::model {
namespace {

constexpr double kGravity = 9.80665;       // m/s2
constexpr double kAirPressure = 101325.0;  // Pa
// Mass fractions of H2O, O2, N2 and Ar.
constexpr std::array<double, 4> kDryAir{0, 0.232, 0.755, 0.013};

// A property of air in m2/s, fitted over its temperature in K.
struct Quadratic {
  double a, b, c;

  double operator()(double T) const { return a * (T * T) + b * T + c; }
};

// At 300 K this gives 1.511e-5 + 1.062e-5 - 0.312e-5 = 2.26e-5 m2/s.
constexpr Quadratic kThermalDiffusivity{1.679e-10, 3.541e-08, -3.119e-06};
constexpr Quadratic kKinematicViscosity{1.077e-10, 2.777e-08, -2.079e-06};

// Correlations for natural convection share the term
//
//   factor Ra^exponent / (1 + (prandtl_scale / Pr)^(9/16))^prandtl_exponent.
struct ConvectionTerm {
  double factor, exponent, prandtl_scale, prandtl_exponent;
  // What value_of quotes when one of its steps leaves its domain. The texts spell out the
  // coefficients, so a changed number has to be changed in them too.
  SourceText ratio, ratio_power, denominator, rayleigh_power, quotient;
};

// Churchill and Chu (1975), horizontal cylinder: Nu = (0.6 + term)^2.
constexpr double kCylinderConductionRoot = 0.6;
constexpr ConvectionTerm kCylinderTerm{
    .factor = 0.387,
    .exponent = 1.0 / 6,
    .prandtl_scale = 0.559,
    .prandtl_exponent = 0.2962962962962963,  // 8/27
    .ratio = "(0.559 / tank_vl.Pr)"_text,
    .ratio_power = "(0.559 / tank_vl.Pr) ^ 0.5625"_text,
    .denominator = "(1 + (0.559 / tank_vl.Pr) ^ 0.5625) ^ 0.2962962962962963"_text,
    .rayleigh_power = "tank_vl.R_ad ^ 0.16666666666666666"_text,
    .quotient =
        "0.387 * tank_vl.R_ad ^ 0.16666666666666666 / "
        "(1 + (0.559 / tank_vl.Pr) ^ 0.5625) ^ 0.2962962962962963"_text};

// Churchill (1983), sphere: Nu = 2 + term.
constexpr double kSphereConduction = 2;
constexpr ConvectionTerm kSphereTerm{
    .factor = 0.589,
    .exponent = 0.25,
    .prandtl_scale = 0.469,
    .prandtl_exponent = 0.4444444444444444,  // 4/9
    .ratio = "(0.469 / tank_vl.Pr)"_text,
    .ratio_power = "(0.469 / tank_vl.Pr) ^ 0.5625"_text,
    .denominator = "(1 + (0.469 / tank_vl.Pr) ^ 0.5625) ^ 0.4444444444444444"_text,
    .rayleigh_power = "tank_vl.R_ad ^ 0.25"_text,
    .quotient =
        "0.589 * tank_vl.R_ad ^ 0.25 / "
        "(1 + (0.469 / tank_vl.Pr) ^ 0.5625) ^ 0.4444444444444444"_text};

struct LayerTexts {
  SourceText resistance, conductance, conductance_factor, temperature;
};

// Indexed by LayerId, so the rows stand from the inside out.
constexpr PerLayer<LayerTexts> kLayerTexts{{
    {"tank_vl.layer1.thickness / (tank_vl.layer1.material.lambda * tank_vl.layer1.A)"_text,
     "1.0 / tank_vl.layer1.R"_text, "(1.0 / tank_vl.layer1.R)"_text,
     "(- tank_vl.Q_flow + (- tank_vl.layer1.T_inner) * (1.0 / tank_vl.layer1.R)) / "
     "(- 1.0 / tank_vl.layer1.R)"_text},
    {"tank_vl.thickness_int / (tank_vl.layer2.material.lambda * tank_vl.layer2.A)"_text,
     "1.0 / tank_vl.layer2.R"_text, "(1.0 / tank_vl.layer2.R)"_text,
     "(- tank_vl.Q_flow + (- tank_vl.layer2.T_inner) * (1.0 / tank_vl.layer2.R)) / "
     "(- 1.0 / tank_vl.layer2.R)"_text},
    {"tank_vl.layer3.thickness / (tank_vl.layer3.material.lambda * tank_vl.layer3.A)"_text,
     "1.0 / tank_vl.layer3.R"_text, "(1.0 / tank_vl.layer3.R)"_text,
     "(- tank_vl.Q_flow + (- tank_vl.layer3.T_inner) * (1.0 / tank_vl.layer3.R)) / "
     "(- 1.0 / tank_vl.layer3.R)"_text},
}};

double pow3(double x) { return x * x * x; }
double pow4(double x) { return x * x * x * x; }

double value_of(const ConvectionTerm& term, const Tank& tank) {
  const double ratio = tank.divide(term.prandtl_scale, tank.Pr(), term.ratio);
  const double ratio_power = tank.pow(ratio, 9.0 / 16, term.ratio_power);
  const double denominator = tank.pow(ratio_power + 1, term.prandtl_exponent, term.denominator);
  const double rayleigh_power = tank.pow(tank.R_ad(), term.exponent, term.rayleigh_power);
  return tank.divide(rayleigh_power * term.factor, denominator, term.quotient);
}

double nusselt_number(const Tank& tank) {
  // A length of exactly 0 passes the test and takes the cylinder formula.
  if (!holds(tank, kLengthNotNegative)) return value_of(kSphereTerm, tank) + kSphereConduction;
  // As in the model's functions, each factor of a square is checked, and warns, by itself.
  const auto root = [&] { return kCylinderConductionRoot + value_of(kCylinderTerm, tank); };
  // With the term 3.21 this is 3.81^2 = 14.5. At equal air and surface temperatures the term
  // vanishes and 0.6^2 = 0.36 remains.
  return root() * root();
}

}  // namespace

// Needs T_amb. Everything is taken at the air's temperature and not at the surface's, so a new
// T_surf leaves these values valid.
void evaluate_air_properties(const Tank& tank) {
  FixedVector<4> composition(kDryAir);
  tank.K_g() =
      func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_thermalConductivity_pTX_exp34(
          tank.rte(), kAirPressure, tank.T_amb(), composition.get());
  // The expansion coefficient of an ideal gas, 1 / T: 0.00333 per K at 300 K.
  tank.beta() = tank.divide(1, tank.T_amb(), "1 / tank_vl.T_amb"_text);
  tank.alpha() = kThermalDiffusivity(tank.T_amb());
  tank.nu() = kKinematicViscosity(tank.T_amb());
}

// Needs the layer's thickness and area. A layer 0.05 m thick with 2 m2 and 0.01 W/(m K) has 0.05 /
// 0.02 = 2.5 K/W; one without thickness has 0.
void evaluate_thermal_resistance(const Layer& layer) {
  layer.R() = layer.tank().divide(layer.thickness(), layer.A() * layer.lambda(),
                                  kLayerTexts[layer.id()].resistance);
}

void evaluate_rayleigh_number(const Tank& tank) {
  // The absolute value keeps the Rayleigh number from turning negative when the surface is warmer
  // than the air, since value_of raises it to a fractional power.
  const double buoyancy = tank.beta() * kGravity * rte_abs(tank.T_amb() - tank.T_surf());
  tank.R_ad() = tank.divide(pow3(tank.D_outer()) * buoyancy, tank.nu() * tank.alpha(),
                            "9.80665 * tank_vl.beta * abs(tank_vl.T_amb - tank_vl.T_surf) * "
                            "tank_vl.D_outer ^ 3 / (tank_vl.nu * tank_vl.alpha)"_text);
}

// Reads R_ad and K_g, so evaluate_rayleigh_number has to run first for the same surface
// temperature, and evaluate_air_properties before that.
void evaluate_convection(const Tank& tank) {
  tank.Nu_UD() = nusselt_number(tank);
  tank.h() = tank.divide(tank.K_g() * tank.Nu_UD(), tank.D_outer(),
                         "tank_vl.Nu_UD * tank_vl.K_g / tank_vl.D_outer"_text);
}

// The layers lie in series, so one flow passes through all three and their resistances add up. It
// counts as positive inwards: from 290 K to 20 K across 2.7 K/W flow 100 W.
void evaluate_conduction(const Tank& tank) {
  const auto [pressure_wall, insulation, outer_layer] = tank.layers();
  const double resistance = pressure_wall.R() + insulation.R() + outer_layer.R();
  tank.Q_flow() = tank.divide(tank.T_surf() - tank.T(), resistance,
                              "(tank_vl.T_surf - tank_vl.T) / "
                              "(tank_vl.layer1.R + tank_vl.layer2.R + tank_vl.layer3.R)"_text);
}

// Zero when the surface passes on just the heat it receives, positive when it receives more.
// Nothing is recomputed here: h and Q_flow must already belong to the current T_surf, or the terms
// describe different states.
double surface_heat_balance(const Tank& tank) {
  // Both this and the convection change sign with T_amb - T_surf; at equal temperatures only
  // -Q_flow is left.
  const double radiation = kStefanBoltzmann * (tank.emissivity() * tank.A()) *
                           (pow4(tank.T_amb()) - pow4(tank.T_surf()));
  const double convection = tank.A() * tank.h() * (tank.T_amb() - tank.T_surf());
  return radiation + convection - tank.Q_flow();
}

// Solves Q_flow = (T_outer - T_inner) / R in terms of the conductance 1 / R, which occurs twice. A
// layer without thickness therefore warns and has no temperature.
void evaluate_outer_temperature(const Layer& layer) {
  const Tank& tank = layer.tank();
  const LayerTexts& texts = kLayerTexts[layer.id()];
  // The same quotient is taken twice because each occurrence has its own text to quote.
  const double divisor = tank.divide(1, layer.R(), texts.conductance);
  const double factor = tank.divide(1, layer.R(), texts.conductance_factor);
  // Amounts to T_inner + Q_flow * R. With T_inner = 20, R = 2.5 and Q_flow = 100 it is (0.4 * -20
  // - 100) / -0.4 = 270. T_outer is also the next layer's T_inner, so the layers must be evaluated
  // from the inside out, after Q_flow.
  tank.divide_or_hold(layer.T_outer(), factor * -layer.T_inner() - tank.Q_flow(), -divisor,
                      texts.temperature);
}

}  // namespace tarnwick::model

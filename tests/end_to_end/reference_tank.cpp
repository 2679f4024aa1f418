/*
 * Sizes a cylinder with hemispherical ends in one forward pass, apart from two root searches. The
 * volume comes first, given or derived from the hydrogen mass, then size_wall turns it into radii,
 * length, wall mass and thermal resistance. The surface temperature follows from equating
 * conduction through that wall with the heat taken from the air, and it sets boil-off, dormancy
 * and the mass ratio. Parameters are read by name through the caller's function.
 */
#include "tests/end_to_end/reference_tank.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tarnwick::test {
namespace {

using Given = std::function<double(const std::string&)>;
using std::numbers::pi;

double volume(double r, double L) { return pi * r * r * (L + 4 * r / 3); }
double area(double r, double L) { return 2 * pi * r * (L + 2 * r); }

// Bisection: f must increase and cross zero between low and high, which is not checked. If f is
// positive throughout, low comes back unchanged; if negative throughout, the result closes in on
// high.
double root_of_increasing(const std::function<double(double)>& f, double low, double high) {
  for (int i = 0; i < 100; ++i) {
    const double middle = (low + high) / 2;
    (f(middle) < 0 ? low : high) = middle;
  }
  return low;
}

struct Wall {
  double r_inner = 0;
  double r_outer = 0;
  double L = 0;
  std::array<double, 3> thickness{};
  double mass = 0;
  double resistance = 0;

  double mean_area() const { return area((r_inner + r_outer) / 2, L); }
};

Wall size_wall(const Given& given, double V, bool length_is_given) {
  const double stacked = 1 - given("neglectThickness");  // Whether a layer moves the next outward.
  const double thickness_per_radius =
      0.86 * given("p_max") * given("sf") / given("layer1.material.sigma_yield");
  Wall wall{.thickness = {0, given("thickness_ins"), given("thickness_ext")}};
  if (length_is_given) {
    wall.L = given("length");
    wall.r_inner = root_of_increasing([&](double r) { return volume(r, wall.L) - V; }, 0, 100);
  } else {
    // The given radius is the outer one, r_inner * (1 + thickness_per_radius) + both other layers,
    // solved here for r_inner. With thickness neglected, stacked is 0 and the given radius is
    // r_inner itself.
    wall.r_inner = (given("radius") - stacked * (wall.thickness[1] + wall.thickness[2])) /
                   (1 + stacked * thickness_per_radius);
    wall.L = (V - volume(wall.r_inner, 0)) / (pi * wall.r_inner * wall.r_inner);
  }
  wall.thickness[0] = thickness_per_radius * wall.r_inner;

  wall.r_outer = wall.r_inner;
  for (int k = 0; k < 3; ++k) {
    const std::string material = "layer" + std::to_string(k + 1) + ".material.";
    const double r = wall.r_outer;
    const double t = wall.thickness[k];
    // The conduction area lies at mid-layer, or at r_inner for each layer when thickness is
    // neglected, since r then never moves outward.
    const double A = area(r + stacked * t / 2, wall.L);
    const double shell = volume(r + t, wall.L) - volume(r, wall.L);
    wall.mass += given(material + "rho") * (given("thinWallVolume") != 0 ? A * t : shell);
    wall.resistance += t / (given(material + "lambda") * A);
    wall.r_outer += stacked * t;
  }
  return wall;
}

// Radiation, and natural convection around a horizontal cylinder after Churchill and Chu.
double heat_from_air(const Given& given, const Wall& wall, double T_surf) {
  const double T_air = given("T_ambient");
  const double D = 2 * wall.r_outer;
  const double rayleigh =
      9.80665 * (T_air - T_surf) / T_air * std::pow(D, 3) / (given("nu") * given("alpha"));
  const double prandtl_term = std::pow(1 + std::pow(0.559 / given("Pr"), 9.0 / 16), 8.0 / 27);
  const double nusselt = std::pow(0.6 + 0.387 * std::pow(rayleigh, 1.0 / 6) / prandtl_term, 2);
  const double radiation =
      5.670374419e-8 * given("emissivity") * (std::pow(T_air, 4) - std::pow(T_surf, 4));
  return wall.mean_area() * (radiation + nusselt * given("K_g") / D * (T_air - T_surf));
}

}  // namespace

std::map<std::string, double> reference_results(const std::string& tank, const Given& given) {
  const double usable_density =
      given("rho_computed") - given("excludeResidual") * given("d_vap_start");
  // The name selects the inputs: "tank_v" takes V, others divide massHyd by the usable density; a
  // final 'l' means the length is given, otherwise the radius.
  const double V = tank.starts_with("tank_v") ? given("V") : given("massHyd") / usable_density;
  const Wall wall = size_wall(given, V, tank.ends_with('l'));

  const auto conduction = [&](double T_surf) { return (T_surf - given("T")) / wall.resistance; };
  // With T below T_ambient the root is bracketed: at T conduction is zero while the air gives
  // heat, at T_ambient the reverse.
  const double T_surf =
      root_of_increasing([&](double T) { return conduction(T) - heat_from_air(given, wall, T); },
                         given("T"), given("T_ambient"));
  const double boil_off_rate = conduction(T_surf) / given("h_fg");

  // Takes the whole temperature drop across the insulation alone, so it differs from
  // conduction(T_surf). Zero insulation makes it infinite and the dormancy zero.
  const double heat_through_insulation = given("layer2.material.lambda") * wall.mean_area() *
                                         (T_surf - given("T")) / wall.thickness[1];
  const double dormancy =
      3600 * (given("ud_max") - given("ud_filling")) * V / heat_through_insulation;
  // Venting starts only after the dormancy: held 172800 s with a dormancy of 107270 s, a tank
  // losing 0.0039015 kg/s boils off about 255.67 kg.
  const double boiled_off = boil_off_rate * std::max(0.0, given("t_hold") - dormancy);
  const double hydrogen = usable_density * V;
  const double total = hydrogen + wall.mass + boiled_off + given("accessoriesPerVolume") * V;

  return {{"V_inner", V},
          {"r_inner", wall.r_inner},
          {"r_outer", wall.r_outer},
          {"L", wall.L},
          {"L_outer", wall.L + 2 * wall.r_outer},
          {"layer1.thickness", wall.thickness[0]},
          {"massTankDry", wall.mass},
          {"T_surf", T_surf},
          {"Q_flow", conduction(T_surf)},
          {"m_flow_boilOff", boil_off_rate},
          {"t_dormancy", dormancy},
          {"massHydBoilOff", boiled_off},
          {"gravimetricRatio", hydrogen / total}};
}

}  // namespace tarnwick::test

#include "tests/end_to_end/air.h"

#include <array>
#include <cmath>

namespace tarnwick::test {
namespace {

constexpr double kGasConstant = 8.314462618;  // J/(mol K)

// Critical constants, acentric factors (Poling, Prausnitz and O'Connell, The Properties of Gases
// and Liquids, 5th ed., appendix A) and the characteristic temperature h c nu / k of the
// fundamental vibration, from its band centre (Herzberg): 1556.4 cm^-1 in O2, 2329.9 cm^-1 in N2.
struct Species {
  double mass_fraction;
  double M;         // g/mol
  double Tc;        // K
  double pc;        // bar
  double Vc;        // cm3/mol
  double omega;     // acentric factor
  double theta;     // K, of the vibration; 0 for an atom
  double rotation;  // rotational degrees of freedom
};
constexpr std::array<Species, 3> kDryAir = {{
    {0.232, 31.9988, 154.58, 50.43, 73.37, 0.022, 2239.3, 2},
    {0.755, 28.0134, 126.2, 33.98, 90.10, 0.037, 3352.2, 2},
    {0.013, 39.948, 150.86, 48.98, 74.57, -0.002, 0, 0},
}};

// The unit evaluates the viscosities no lower than this.
constexpr double kLowestViscosityTemperature = 100;  // K

// Chung, Ajlan, Lee and Starling (1988) at low pressure, with the collision integral of Neufeld,
// Janzen and Aziz (1972), for molecules without a dipole: Pa s.
double viscosity(const Species& s, double T) {
  const double T_star = 1.2593 * T / s.Tc;
  const double omega_v = 1.16145 * std::pow(T_star, -0.14874) +
                         0.52487 * std::exp(-0.77320 * T_star) +
                         2.16178 * std::exp(-2.43787 * T_star);
  const double Fc = 1 - 0.2756 * s.omega;
  constexpr double kPascalSecondsPerMicropoise = 1e-7;
  return kPascalSecondsPerMicropoise * 40.785 * Fc * std::sqrt(s.M * T) /
         (std::pow(s.Vc, 2.0 / 3) * omega_v);
}

// Translation, rotation and a harmonic vibration: J/(mol K).
double isochoric_heat_capacity(const Species& s, double T) {
  double cv = (3 + s.rotation) / 2;
  if (s.theta > 0) {
    const double x = s.theta / T;
    cv += x * x * std::exp(x) / std::pow(std::expm1(x), 2);
  }
  return cv * kGasConstant;
}

// Eucken: lambda = eta (cv + 9 R / 4) / M.
double conductivity(const Species& s, double T) {
  constexpr double kKilogramsPerGram = 1e-3;
  return viscosity(s, std::max(kLowestViscosityTemperature, T)) *
         (isochoric_heat_capacity(s, T) + 2.25 * kGasConstant) / (s.M * kKilogramsPerGram);
}

// Roy and Thodos: the translational conductivity is proportional to
// (exp(0.0464 Tr) - exp(-0.2412 Tr)) / Gamma, with Gamma = 210 (Tc M^3 / pc^4)^(1/6).
double translational_conductivity(const Species& s, double T) {
  const double Tr = T / s.Tc;
  const double Gamma = 210 * std::pow(s.Tc * std::pow(s.M, 3) / std::pow(s.pc, 4), 1.0 / 6);
  return (std::exp(0.0464 * Tr) - std::exp(-0.2412 * Tr)) / Gamma;
}

}  // namespace

// Wassiljewa's mixing rule with the coefficients of Mason and Saxena:
//   lambda = sum_i y_i lambda_i / sum_j y_j A_ij,
//   A_ij = (1 + (L_i / L_j)^(1/2) (M_i / M_j)^(1/4))^2 / (8 (1 + M_i / M_j))^(1/2),
// L the translational conductivities.
double dry_air_conductivity(double T) {
  double moles = 0;
  for (const Species& s : kDryAir) moles += s.mass_fraction / s.M;
  std::array<double, kDryAir.size()> y{};
  for (std::size_t i = 0; i < kDryAir.size(); ++i) {
    y[i] = kDryAir[i].mass_fraction / kDryAir[i].M / moles;
  }

  double lambda = 0;
  for (std::size_t i = 0; i < kDryAir.size(); ++i) {
    const Species& a = kDryAir[i];
    double denominator = 0;
    for (std::size_t j = 0; j < kDryAir.size(); ++j) {
      const Species& b = kDryAir[j];
      const double ratio = translational_conductivity(a, T) / translational_conductivity(b, T);
      const double A = std::pow(1 + std::sqrt(ratio) * std::pow(a.M / b.M, 0.25), 2) /
                       std::sqrt(8 * (1 + a.M / b.M));
      denominator += y[j] * A;
    }
    lambda += y[i] * conductivity(a, T) / denominator;
  }
  return lambda;
}

}  // namespace tarnwick::test

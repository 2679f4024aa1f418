/*
 * Estimates the thermal conductivity of humid air from the constants of its species. For each
 * species a viscosity and a heat capacity are found first and joined by Eucken's correlation into
 * the conductivity of the pure gas. The mass fractions then become mole fractions, and a pairwise
 * mixing rule weighs the pure conductivities against each other. Nothing is kept between calls.
 * Divisions, powers, roots and exponentials go through CheckedMath objects, each constructed with
 * a function's name and given the text of the expression, so a changed formula needs its text
 * changed too.
 */
#include "model/functions/air/transport.h"

#include "model/functions/checks.h"

namespace tarnwick::air {
namespace {

constexpr CheckedMath kHeatCapacityMath{
    "Corvane.Media.PreDefined.IdealGases.NasaAirMixture.TransportProperties.cp_T"};
constexpr CheckedMath kViscosityMath{
    "Corvane.Media.PreDefined.IdealGases.NasaAirMixture.TransportProperties."
    "dynamicViscosityLowPressure"};
constexpr CheckedMath kMixtureMath{
    "Corvane.Media.PreDefined.IdealGases.NasaAirMixture.TransportProperties."
    "lowPressureThermalConductivity"};
constexpr CheckedMath kFractionMath{"Corvane.Media.Functions.massToMoleFractions"};

constexpr double kLowestViscosityTemperature = 100.0;
// An absolute floor, reached when T is close to 0 and the translational term vanishes.
constexpr double kSmallestTranslationalTerm = 1e-12;

constexpr double cube(double x) { return x * x * x; }
constexpr double pow4(double x) { return x * cube(x); }

// Neufeld's fit to the collision integral of the Lennard-Jones potential.
double collision_integral(double T_star) {
  const CheckedMath& math = kViscosityMath;
  return 1.16145 * math.pow(T_star, -0.14874, "Tstar ^ -0.14874") +
         0.52487 * math.exp(-0.7732 * T_star, "exp(-0.7732 * Tstar)") +
         2.16178 * math.exp(-2.43787 * T_star, "exp(-2.43787 * Tstar)");
}

// Chung's correction for the shape and the polarity of a molecule.
double shape_factor(const SpeciesFluidConstants& species, double association) {
  const CheckedMath& math = kViscosityMath;
  // Only polar species are affected by the dipole term. Water has 0.1313 * 1.8 / 0.1903 = 1.242,
  // whose fourth power adds 0.14 to 0.905, giving 1.046; for the other three species the term is
  // 0.
  const double scale =
      math.sqrt(species.critical_molar_volume * species.critical_temperature, "sqrt(Vc * Tc)");
  const double reduced_dipole =
      math.divide(0.1313 * species.dipole_moment, scale, "Const2_SI * mu / sqrt(Vc * Tc)");
  return 0.059035 * pow4(reduced_dipole) + (1 - 0.2756 * species.acentric_factor) + association;
}

// Roy and Thodos: gamma times the translational conductivity, up to a constant.
double translational_term(double Tr, const char* rising_text, const char* falling_text) {
  // Zero at Tr = 0 and rising from there, so it is positive for any real temperature.
  const double rising = kMixtureMath.exp(0.0464 * Tr, rising_text);
  return rising - kMixtureMath.exp(-0.2412 * Tr, falling_text);
}

// The source text of the ratio of two translational conductivities, which three others contain.
#define TRANSLATIONAL_RATIO                                     \
  "(gamma[j] * (exp(0.0464 * Tr[i]) - exp(-0.2412 * Tr[i])) / " \
  "max(1.0E-12, gamma[i] * (exp(0.0464 * Tr[j]) - exp(-0.2412 * Tr[j]))))"

// 1 + (lambda_i / lambda_j)^(1/2) (M_i / M_j)^(1/4), with the translational conductivities.
double mason_saxena_bracket(const Component& i, const Component& j) {
  const CheckedMath& math = kMixtureMath;
  // Conductivity is the term divided by gamma, so in the ratio of i to j the gammas change places:
  // gamma of i goes with the term of j, below the line.
  const double of_j =
      i.gamma * translational_term(j.Tr, "exp(0.0464 * Tr[j])", "exp(-0.2412 * Tr[j])");
  const double of_i =
      j.gamma * translational_term(i.Tr, "exp(0.0464 * Tr[i])", "exp(-0.2412 * Tr[i])");
  const double ratio =
      math.divide(of_i, rte_max(kSmallestTranslationalTerm, of_j), TRANSLATIONAL_RATIO);
  const double root = math.pow(ratio, 0.5, TRANSLATIONAL_RATIO " ^ (1 / 2)");
  const double mass_ratio = math.divide(i.M, j.M, "(M[i] / M[j])");
  return 1 + root * math.pow(mass_ratio, 0.25, "(M[i] / M[j]) ^ (1 / 4)");
}

// A species paired with itself gets 1: the bracket is 1 + 1 = 2, and 2 * 2 / sqrt(8 * 2) = 1.
double mason_saxena_coefficient(const Component& i, const Component& j) {
  const CheckedMath& math = kMixtureMath;
  const double mass_ratio = math.divide(i.M, j.M, "M[i] / M[j]");
  const double scale = math.pow(8 * (1 + mass_ratio), 0.5, "(8 * (1 + M[i] / M[j])) ^ (1 / 2)");
  // Each factor of the square reports its own domain warnings.
  return math.divide(mason_saxena_bracket(i, j) * mason_saxena_bracket(i, j), scale,
                     "(1 + " TRANSLATIONAL_RATIO
                     " ^ (1 / 2) * (M[i] / M[j]) ^ (1 / 4)) ^ 2 / "
                     "(8 * (1 + M[i] / M[j])) ^ (1 / 2)");
}

#undef TRANSLATIONAL_RATIO

}  // namespace

double heat_capacity(const NasaSpeciesData& species, double T) {
  const auto& a =
      T < species.switch_temperature ? species.low_coefficients : species.high_coefficients;
  // Horner's scheme for cp / R times T^2, since the coefficients begin at T^-2. For argon at 300 K
  // it gives 2.5 * 90000, which the factor below brings back to 2.5, so cp is 520 J/(kg K). The
  // floor of 1 there keeps T = 0 from dividing by zero.
  const double polynomial =
      a[0] + T * (a[1] + T * (a[2] + T * (a[3] + T * (a[4] + T * (a[5] + T * a[6])))));
  return kHeatCapacityMath.divide(1, rte_max(1, T * T), "1 / max(1, T * T)") * polynomial *
         species.gas_constant;
}

double low_pressure_viscosity(const SpeciesFluidConstants& species, double T, double association) {
  const CheckedMath& math = kViscosityMath;
  // Chung's formula counts in g/mol, cm3/mol and micropoise. From SI inputs the factors are 10^1.5
  // for the root of M, 10^-4 for Vc^(2/3) and 10^-7 for the result: 10^-9.5 together.
  const double to_si = math.pow(10, -9.5, "10 ^ -9.5");
  const double Fc = shape_factor(species, association);
  // Raised before both uses below, so the collision integral and the root see the same
  // temperature. Nitrogen at 300 K comes to about 1.77e-5 Pa s.
  T = rte_max(kLowestViscosityTemperature, T);
  const double omega = collision_integral(
      math.divide(1.2593 * T, species.critical_temperature, "1.2593 * max(100, T) / Tc"));
  const double momentum = math.sqrt(T * species.molar_mass, "sqrt(M * max(100, T))");
  const double cross_section = math.pow(species.critical_molar_volume, 2.0 / 3, "Vc ^ (2 / 3)");
  return math.divide(to_si * 40.785 * Fc * momentum, cross_section * omega,
                     "Const1_SI * Fc * sqrt(M * max(100, T)) / (Vc ^ (2 / 3) * Ov)");
}

void mass_to_mole_fractions(std::span<const double> X, std::span<const double> molar_masses,
                            std::span<double> y) {
  // Moles in a kilogram of mixture. For 0.23 O2 and 0.77 N2 that is 7.19 + 27.49 = 34.67, so O2
  // has the mole fraction 0.207. The y add up to 1 even if the X do not. The other spans must be
  // at least as long as X.
  double moles_per_kg = 0.0;
  for (std::size_t i = 0; i < X.size(); ++i) {
    moles_per_kg += X[i] * kFractionMath.divide(1, molar_masses[i], "1 / MMX[i]");
  }
  const double mean_molar_mass = kFractionMath.divide(1, moles_per_kg, "1 / temp_00000001");
  for (std::size_t i = 0; i < X.size(); ++i) {
    y[i] = kFractionMath.divide(mean_molar_mass * X[i], molar_masses[i], "Mmix * X[i] / MMX[i]");
  }
}

Component component(double y, double Tc, double Pc, double M, double lambda, double T) {
  const CheckedMath& math = kMixtureMath;
  // Only ratios of gamma enter the mixing rule, so its unit cancels there; the floor of 1e-12 does
  // not scale with it.
  const double group = math.divide(cube(M) * Tc, pow4(Pc), "(Tc[i] * M[i] ^ 3 / Pc[i] ^ 4)");
  return {.y = y,
          .M = M,
          .lambda = lambda,
          .gamma = 210 * math.pow(group, 1.0 / 6, "(Tc[i] * M[i] ^ 3 / Pc[i] ^ 4) ^ (1 / 6)"),
          .Tr = math.divide(T, Tc, "T / Tc[i]")};
}

double mixture_conductivity(std::span<const Component> components) {
  double conductivity = 0.0;
  for (const Component& i : components) {
    double hindrance = 0.0;
    // The sum includes i itself, with coefficient 1. A pure gas therefore has a hindrance of 1 and
    // keeps its own lambda.
    for (const Component& j : components) hindrance += j.y * mason_saxena_coefficient(i, j);
    conductivity +=
        kMixtureMath.divide(i.y * i.lambda, hindrance, "y[i] * lambda[i] / temp_00000001");
  }
  return conductivity;
}

double thermal_conductivity(const AirData& air, double T, const PerSpecies<double>& X) {
  PerSpecies<double> lambda{};
  PerSpecies<double> molar_masses{};
  for (int i = 0; i < kAirSpeciesCount; ++i) {
    const SpeciesFluidConstants& species = air.fluid_constants[i];
    // Asked of every species before X is read, so one with a mass fraction of 0 needs its data
    // too.
    if (!species.has_critical_data) {
      fail_assertion(RTE_ASSERT_ERROR,
                     "Critical data for %s not known. Can not compute thermal conductivity.",
                     species.chemical_formula);
    }
    // No association correction for any species; water's polarity enters through its dipole moment
    // alone. The 100 K floor acts on eta only: the heat capacity and Tr use T as given.
    const double eta = low_pressure_viscosity(species, T, 0.0);
    lambda[i] = species_conductivity(eta, heat_capacity(air.nasa_data[i], T), air.gas_constants[i]);
    molar_masses[i] = species.molar_mass;
  }

  // Each mole fraction depends on the molar masses of all species, hence a second loop.
  PerSpecies<double> y{};
  mass_to_mole_fractions(X, molar_masses, y);
  PerSpecies<Component> components{};
  for (int i = 0; i < kAirSpeciesCount; ++i) {
    const SpeciesFluidConstants& species = air.fluid_constants[i];
    components[i] = component(y[i], species.critical_temperature, species.critical_pressure,
                              species.molar_mass, lambda[i], T);
  }
  return mixture_conductivity(components);
}

}  // namespace tarnwick::air

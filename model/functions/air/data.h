// The data of the four species of air, always in the order H2O, O2, N2, Ar.
#pragma once

#include <array>

namespace tarnwick {

inline constexpr int kAirSpeciesCount = 4;

struct SpeciesFluidConstants {
  const char* cas_number = "";
  const char* chemical_formula = "";
  double molar_mass = 0.0;             // kg/mol
  double critical_temperature = 0.0;   // K
  double critical_pressure = 0.0;      // Pa
  double critical_molar_volume = 0.0;  // m3/mol
  double acentric_factor = 0.0;
  double melting_point = 0.0;         // K
  double normal_boiling_point = 0.0;  // K
  double dipole_moment = 0.0;         // debye
  bool has_critical_data = false;
};

// The ideal-gas polynomials of McBride, Zehe and Gordon (NASA/TP-2002-211556). The coefficients are
// those of T^-2 to T^4 in cp / R; the constants are those of its two integrals.
struct NasaSpeciesData {
  const char* name = "";
  double molar_mass = 0.0;          // kg/mol
  double formation_enthalpy = 0.0;  // J/kg
  double reference_enthalpy = 0.0;  // J/kg
  double switch_temperature = 0.0;  // K; the high range begins here.
  std::array<double, 7> low_coefficients{};
  std::array<double, 2> low_constants{};
  std::array<double, 7> high_coefficients{};
  std::array<double, 2> high_constants{};
  double gas_constant = 0.0;  // J/(kg K)
};

template <class T>
using PerSpecies = std::array<T, kAirSpeciesCount>;

// All that the air functions read.
struct AirData {
  const PerSpecies<SpeciesFluidConstants>& fluid_constants;
  const PerSpecies<double>& gas_constants;
  const PerSpecies<NasaSpeciesData>& nasa_data;
};

extern const PerSpecies<SpeciesFluidConstants> kAirFluidConstants;
extern const PerSpecies<double> kAirGasConstants;
extern const PerSpecies<NasaSpeciesData> kAirNasaData;
inline constexpr AirData kAir{kAirFluidConstants, kAirGasConstants, kAirNasaData};

struct NasaAirState {
  double p = 0.0;
  double T = 0.0;
  PerSpecies<double> X{};  // Mass fractions.
};

}  // namespace tarnwick

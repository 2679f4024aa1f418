// The thermal conductivity of air at low pressure, estimated from corresponding states. The methods
// are those of Poling, Prausnitz and O'Connell, The Properties of Gases and Liquids, chapters 9
// and 10.
#pragma once

#include <span>

#include "model/functions/air/data.h"

namespace tarnwick::air {

// In W/(m K), for the mass fractions X. A species without critical data fails an assertion.
double thermal_conductivity(const AirData& air, double T, const PerSpecies<double>& X);

// The ideal gas's cp in J/(kg K).
double heat_capacity(const NasaSpeciesData& species, double T);

// In Pa s, by the method of Chung. `association` corrects for strongly polar molecules. Below 100 K
// the viscosity is that at 100 K.
double low_pressure_viscosity(const SpeciesFluidConstants& species, double T, double association);

// Eucken's correlation, from a species' viscosity, heat capacity and gas constant.
constexpr double species_conductivity(double eta, double cp, double R) {
  return eta * ((cp - R) + 2.25 * R);
}

void mass_to_mole_fractions(std::span<const double> X, std::span<const double> molar_masses,
                            std::span<double> y);

// One species as the mixing rule sees it.
struct Component {
  double y;       // Mole fraction.
  double M;       // Molar mass.
  double lambda;  // Conductivity of the pure gas.
  double gamma;   // The reduced inverse conductivity of Roy and Thodos.
  double Tr;      // T / Tc
};

Component component(double y, double Tc, double Pc, double M, double lambda, double T);

// Wassiljewa's equation with the coefficients of Mason and Saxena.
double mixture_conductivity(std::span<const Component> components);

}  // namespace tarnwick::air

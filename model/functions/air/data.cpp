/*
 * Defines the constant tables from which the air functions take their species data, and which kAir
 * bundles by reference. The tables are parallel: one index must mean the same species in each,
 * because thermal_conductivity reads all three with a single loop counter. The NASA table copies
 * its molar masses and gas constants from the two tables before it, so each value is written once
 * and those tables have to be defined first. The header's extern declarations give the constexpr
 * definitions external linkage; without that include they would be local to this translation unit.
 */
#include "model/functions/air/data.h"

namespace tarnwick {

// clang-format off
constexpr PerSpecies<SpeciesFluidConstants> kAirFluidConstants{{
  // CAS        formula M           Tc      pc        Vc         omega   melts   boils   dipole
  {"7732-18-5", "H2O",  0.01801528, 647.14, 22064000, 5.595e-05, 0.344,  273.15, 373.15, 1.8, true},
  {"7782-44-7", "O2",   0.0319988,  154.58, 5043000,  7.337e-05, 0.022,  54.36,  90.17,  0.0, true},
  {"7727-37-9", "N2",   0.0280134,  126.2,  3398000,  9.01e-05,  0.037,  63.15,  77.35,  0.0, true},
  {"7440-37-1", "Ar",   0.039948,   150.86, 4898000,  7.457e-05, -0.002, 83.8,   87.27,  0.0, true},
}};
// clang-format on

constexpr PerSpecies<double> kAirGasConstants{461.5233290850878, 259.8369938872708,
                                              296.8033869505308, 208.1323720837088};

constexpr PerSpecies<NasaSpeciesData> kAirNasaData{{
    {.name = "H2O",
     .molar_mass = kAirFluidConstants[0].molar_mass,
     .formation_enthalpy = -13423382.81725291,
     .reference_enthalpy = 549760.6476280135,
     .switch_temperature = 1000,
     .low_coefficients = {-39479.6083, 575.573102, 0.931782653, 0.00722271286, -7.34255737e-06,
                          4.95504349e-09, -1.336933246e-12},
     .low_constants = {-33039.7431, 17.24205775},
     .high_coefficients = {1034972.096, -2412.698562, 4.64611078, 0.002291998307,
                           -6.836830479999999e-07, 9.426468930000001e-11, -4.82238053e-15},
     .high_constants = {-13842.86509, -7.97814851},
     .gas_constant = kAirGasConstants[0]},
    {.name = "O2",
     .molar_mass = kAirFluidConstants[1].molar_mass,
     .reference_enthalpy = 271263.4223783392,
     .switch_temperature = 1000,
     .low_coefficients = {-34255.6342, 484.700097, 1.119010961, 0.00429388924, -6.83630052e-07,
                          -2.0233727e-09, 1.039040018e-12},
     .low_constants = {-3391.45487, 18.4969947},
     .high_coefficients = {-1037939.022, 2344.830282, 1.819732036, 0.001267847582, -2.188067988e-07,
                           2.053719572e-11, -8.193467050000001e-16},
     .high_constants = {-16890.10929, 17.38716506},
     .gas_constant = kAirGasConstants[1]},
    {.name = "N2",
     .molar_mass = kAirFluidConstants[2].molar_mass,
     .reference_enthalpy = 309498.4543111511,
     .switch_temperature = 1000,
     .low_coefficients = {22103.71497, -381.846182, 6.08273836, -0.00853091441, 1.384646189e-05,
                          -9.62579362e-09, 2.519705809e-12},
     .low_constants = {710.846086, -10.76003744},
     .high_coefficients = {587712.406, -2239.249073, 6.06694922, -0.00061396855, 1.491806679e-07,
                           -1.923105485e-11, 1.061954386e-15},
     .high_constants = {12832.10415, -15.86640027},
     .gas_constant = kAirGasConstants[2]},
    {.name = "Ar",
     .molar_mass = kAirFluidConstants[3].molar_mass,
     .reference_enthalpy = 155137.3785921698,
     .switch_temperature = 1000,
     .low_coefficients = {0, 0, 2.5, 0, 0, 0, 0},
     .low_constants = {-745.375, 4.37967491},
     .high_coefficients = {20.10538475, -0.05992661069999999, 2.500069401, -3.99214116e-08,
                           1.20527214e-11, -1.819015576e-15, 1.078576636e-19},
     .high_constants = {-744.993961, 4.37918011},
     .gas_constant = kAirGasConstants[3]},
}};

}  // namespace tarnwick

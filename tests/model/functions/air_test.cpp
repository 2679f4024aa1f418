/*
 * Checks the viscosity, heat capacity and thermal conductivity of a four-species gas mixture,
 * first against reference numbers and then against rules the results must obey. Conductivity takes
 * mass fractions and converts them to mole fractions on the way, so an error in that conversion
 * also shows in the conductivity tests. The last test feeds in bad sizes, empty mixtures and
 * incomplete species data and reads the outcome from the log.
 */
#include "tests/model/functions/function_fixture.h"

namespace tarnwick::test {
namespace {

constexpr auto conductivity =
    func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_thermalConductivity_pTX_exp34;
constexpr auto cp =
    func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_cp_T_exp40;
constexpr auto viscosity =
    func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_dynamicViscosityLowPressure_exp38;
constexpr auto mixing_rule =
    func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_lowPressureThermalConductivity_exp41;

class Air : public ModelFunction {
 protected:
  // Mass fractions, which sum to 1. Nitrogen sits at index 2 here, but functions that take a
  // species number count from 1 and call it 3.
  Array dry{0, 0.232, 0.755, 0.013};
};

TEST_F(Air, ConductivityOfDryAirAndOfNitrogen) {
  const double cases[][2] = {
      {250, 0.0216500}, {288.15, 0.0242595}, {300, 0.0250424}, {1200, 0.0733890}};
  run_quietly([&] {
    for (const auto& [T, lambda] : cases) {
      EXPECT_NEAR(conductivity(rte, 101325, T, dry), lambda, 5e-8);
    }
    EXPECT_NEAR(conductivity(rte, 1, 288.15, Array{0, 0, 1, 0}), 0.0242109, 5e-8);
  });

  // The route through a state record must give the same 0.0250424 as the direct call at 300 K,
  // although the pressure is now 1e5 instead of 101325.
  NasaAirState state;
  func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_setState_pTX_def43(rte, 1e5, 300, dry,
                                                                             &state);
  EXPECT_NEAR(func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_thermalConductivity_exp35(
                  rte, &state),
              0.0250424, 5e-8);
}

TEST_F(Air, PropertiesOfNitrogen) {
  const auto eta = [&](double T) {
    return viscosity(rte, T, 126.2, 0.0280134, 9.01e-5, 0.037, 0, 0);
  };
  EXPECT_NEAR(cp(rte, 288.15, 3), 1039.51, 0.005);
  EXPECT_NEAR(eta(288.15), 1.71646e-5, 5e-11);
  // Exact equality is meant: the viscosity at 50 K has to be the very value of 100 K, not an
  // extrapolation.
  EXPECT_EQ(eta(50), eta(100));
}

TEST_F(Air, HeatCapacitiesMatchTheJanafTablesAndJoinAtTheSwitch) {
  const PerSpecies<double> molar_cp_at_298{33.59, 29.38, 29.12, 20.79};
  for (int i = 0; i < kAirSpeciesCount; ++i) {
    const NasaSpeciesData& species = kAirNasaData[i];
    SCOPED_TRACE(species.name);
    // The function returns J/(kg K), so the molar mass brings it to the tabulated J/(mol K): for
    // nitrogen about 1039.5 * 0.0280134 = 29.12.
    EXPECT_NEAR(cp(rte, 298.15, i + 1) * species.molar_mass, molar_cp_at_298[i], 0.01);
    EXPECT_THAT(cp(rte, 1000, i + 1), Near(cp(rte, 1000 - 1e-9, i + 1), 1e-7));
  }
}

TEST_F(Air, MixingRuleServesAnyNumberOfSpecies) {
  Array y{0, 0};
  // Moles per kilogram are 0.5 / 1 and 0.5 / 3, and dividing by their sum 2/3 gives 0.75 and 0.25.
  func_Corvane_Media_Functions_massToMoleFractions_def42(rte, Array{0.5, 0.5}, Array{1, 3}, y);
  EXPECT_THAT(y.values, Pointwise(DoubleNear(1e-15), {0.75, 0.25}));
  // Between molecules that are alike every coefficient is 1, which leaves the mean by moles.
  run_quietly([&] {
    // The mean by moles is 0.75 * 1 + 0.25 * 5 = 2.
    EXPECT_DOUBLE_EQ(
        mixing_rule(rte, y, Array{126, 126}, Array{3e6, 3e6}, Array{0.03, 0.03}, Array{1, 5}, 300),
        2);
  });
}

TEST_F(Air, ReportsWhatItCannotCompute) {
  EXPECT_THAT(
      error_of([&] {
        conductivity(rte, 1e5, 300, Array{0.2, 0.7, 0.1});
      }),
      HasSubstr("Mismatching sizes in "
                "Corvane.Media.PreDefined.IdealGases.NasaAirMixture.thermalConductivity_pTX"));
  // With no mass at all the conversion divides zero by zero, which is logged but is no error: the
  // call returns NaN.
  EXPECT_THAT(log_of([&] {
                EXPECT_TRUE(std::isnan(conductivity(rte, 1e5, 300, Array{0, 0, 0, 0})));
              }),
              HasSubstr("Corvane.Media.Functions.massToMoleFractions"));

  PerSpecies<SpeciesFluidConstants> incomplete = kAirFluidConstants;
  incomplete[1].has_critical_data = false;
  // The fixture builds new globals for each test, so the redirected pointer does not reach other
  // tests.
  globals_of(rte).air_fluid_constants = &incomplete;
  EXPECT_THAT(error_of([&] { conductivity(rte, 1e5, 300, dry); }),
              HasSubstr("Critical data for O2 not known. Can not compute thermal conductivity."));
}

}  // namespace
}  // namespace tarnwick::test

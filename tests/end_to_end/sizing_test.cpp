// Sizes tanks through the built archive, as an importer does.
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>

#include "host/readable_log.h"
#include "tests/end_to_end/air.h"
#include "tests/end_to_end/reference_tank.h"
#include "tests/harness/temporary_directory.h"

namespace tarnwick::test {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using Settings = std::map<std::string, double>;

std::string shortest_text(double value) {
  std::array<char, 32> text{};
  return {text.data(), std::to_chars(text.data(), text.data() + text.size(), value).ptr};
}

constexpr std::array<const char*, 4> kTanks = {"tank_vl", "tank_vr", "tank_ml", "tank_mr"};
constexpr double kTolerance = 1e-7;
constexpr double kWorkbookTolerance = 1e-6;  // For results that depend on the dormancy table.

class Sizing : public testing::Test {
 protected:
  void set_in_every_tank(const Settings& settings) {
    for (const std::string tank : kTanks) {
      for (const auto& [name, value] : settings) {
        ASSERT_EQ(instance.set(tank + '.' + name, value), fmi2OK) << name;
      }
    }
  }

  void expect_near(const std::string& name, double expected, double tolerance = kTolerance) {
    EXPECT_NEAR(instance.get(name), expected, tolerance * std::abs(expected)) << name;
  }

  void expect_row(const std::string& name, const std::array<double, 4>& expected,
                  double tolerance = kTolerance) {
    for (std::size_t k = 0; k < kTanks.size(); ++k) {
      expect_near(kTanks[k] + ('.' + name), expected[k], tolerance);
    }
  }

  void expect_default_results() {
    expect_row("r_inner", {2.0001163, 1.8856845, 1.9545572, 1.8856845});
    expect_row("L", {5.29, 6.4375890, 5.29, 5.9691561});
    expect_row("V_inner", {100, 100, 94.767186, 94.767186});
    expect_row("layer1.thickness", {0.0037288412, 0.0035155046, 0.0036439049, 0.0035155046});
    expect_row("massTankDry", {3160.9080, 3205.3197, 3036.0136, 3061.5300});
    expect_row("T_surf", {282.52297, 282.52933, 282.52540, 282.52928});
    expect_row("Q_flow", {1698.6484, 1762.2178, 1646.9505, 1683.7944});
    expect_row("m_flow_boilOff", {0.0039015375, 0.0040475466, 0.0037827952, 0.0038674199});
    expect_row("gravimetricRatio", {0.64656530, 0.64364610, 0.64375506, 0.64199745});
    expect_row("t_dormancy", {107270.11, 103394.20, 104846.69, 102548.64}, kWorkbookTolerance);
  }

  void expect_reference_results(const Settings& design) {
    SCOPED_TRACE(testing::PrintToString(design));
    ASSERT_EQ(instance.reset(), fmi2OK);
    set_in_every_tank(design);
    ASSERT_EQ(instance.initialize(), fmi2OK) << testing::PrintToString(problems(instance));
    for (const std::string tank : kTanks) {
      const auto given = [&](const std::string& name) { return instance.get(tank + '.' + name); };
      for (const auto& [name, expected] : reference_results(tank, given)) {
        expect_near(tank + '.' + name, expected);
      }
    }
  }

  // Sizes the default design with one parameter changed, and expects it to fail for this reason.
  void expect_failure(const std::string& name, double value, const std::string& reason) {
    SCOPED_TRACE(testing::Message() << name << " = " << value);
    ASSERT_EQ(instance.reset(), fmi2OK);
    ASSERT_EQ(instance.set(name, value), fmi2OK);
    EXPECT_EQ(instance.initialize(), fmi2Error);
    EXPECT_THAT(problems(instance), Contains(HasSubstr(reason)));
  }

  std::vector<std::string> problems(const host::Instance& of) const {
    return host::problems_in(of.log(), unit.description());
  }

  host::Unit unit{TARNWICK_ARCHIVE};
  host::Instance instance{unit};
};

TEST_F(Sizing, TheDefaultDesignGivesTheWorkedFiguresAndNoComplaint) {
  ASSERT_EQ(instance.initialize(), fmi2OK);
  expect_default_results();
  expect_near("tank_vl.ud_filling", 366.26659);
  expect_near("tank_vl.ud_max", 871.92015);

  const host::FmiFunctions& fmi = unit.fmi();
  for (const double time : {1.0, 0.5}) {
    fmi2Boolean enter_event_mode = fmi2True;
    fmi2Boolean terminate = fmi2True;
    EXPECT_EQ(fmi.SetTime(instance.component(), time), fmi2OK);
    EXPECT_EQ(fmi.GetDerivatives(instance.component(), nullptr, 0), fmi2OK);
    EXPECT_EQ(
        fmi.CompletedIntegratorStep(instance.component(), fmi2True, &enter_event_mode, &terminate),
        fmi2OK);
    EXPECT_FALSE(enter_event_mode || terminate);
    expect_default_results();
  }
  EXPECT_EQ(fmi.Terminate(instance.component()), fmi2OK);
  EXPECT_THAT(problems(instance), testing::IsEmpty());
}

TEST_F(Sizing, ATankHeldBeyondItsDormancyLosesHydrogen) {
  set_in_every_tank({{"t_hold", 172800}});
  ASSERT_EQ(instance.initialize(), fmi2OK);
  expect_row("massHydBoilOff", {255.66731, 280.92320, 257.05347, 271.69150}, kWorkbookTolerance);
  expect_row("gravimetricRatio", {0.63011351, 0.62577467, 0.62647688, 0.62386126},
             kWorkbookTolerance);
}

TEST_F(Sizing, OtherSizesAndPressuresSatisfyTheEquations) {
  for (const double V : {1.0, 10.0, 100.0, 1000.0}) {
    for (const double p : {20e3, 101325.0, 350e3, 800e3}) {
      const double scale = std::cbrt(V);
      expect_reference_results({{"V", V},
                                {"massHyd", 55 * V},
                                {"length", scale},
                                {"radius", 0.31 + 0.4 * scale},
                                {"p_filling", p},
                                {"p_max", p + 200e3},
                                {"t_hold", 172800}});
    }
  }
}

TEST_F(Sizing, EveryCombinationOfOptionsSatisfiesTheEquations) {
  constexpr std::array kOptions = {"excludeResidual", "neglectThickness", "thinWallVolume",
                                   "useRange40to75"};
  for (unsigned bits = 0; bits < 1U << kOptions.size(); ++bits) {
    Settings design = {{"t_hold", 172800}, {"T_ambient", 300}, {"thickness_ins", 0.2}};
    for (std::size_t i = 0; i < kOptions.size(); ++i) design[kOptions[i]] = (bits >> i) & 1;
    expect_reference_results(design);
  }
}

// In two phases the internal energy per volume is linear in the density, so at a tabulated pressure
// interpolation is exact. Only the second workbook reaches down to a tank that is mostly vapour.
TEST_F(Sizing, EitherWorkbookHoldsTheInternalEnergyOfTheFilling) {
  for (const auto& [use_40_to_75, V_i] : {std::pair(1.0, 0.1), std::pair(0.0, 0.8)}) {
    for (const double p : {25e3, 200e3, 800e3}) {
      ASSERT_EQ(instance.reset(), fmi2OK);
      set_in_every_tank(
          {{"useRange40to75", use_40_to_75}, {"V_i", V_i}, {"p_filling", p}, {"p_max", 1e6}});
      ASSERT_EQ(instance.initialize(), fmi2OK);
      const double rho_h = instance.get("tank_mr.rho_computed") * instance.get("tank_mr.h_start");
      expect_near("tank_mr.ud_filling", (rho_h - p) / 3600, kWorkbookTolerance);
    }
  }
}

// Full of vapour, the default tank_vl has a mean density of 2.07 kg/m3, below both workbooks.
TEST_F(Sizing, ADormancyReadOutsideItsTableWarnsNamingTheTankAndTheRange) {
  for (const auto& [use_40_to_75, densities] :
       {std::pair(1.0, "40 to 75 kg/m3"), std::pair(0.0, "5 to 70 kg/m3")}) {
    ASSERT_EQ(instance.reset(), fmi2OK);
    ASSERT_EQ(instance.set("tank_vl.V_i", 1), fmi2OK);
    ASSERT_EQ(instance.set("tank_vl.useRange40to75", use_40_to_75), fmi2OK);
    ASSERT_EQ(instance.initialize(), fmi2OK);
    EXPECT_THAT(problems(instance),
                ElementsAre(AllOf(HasSubstr("tank_vl reads its dormancy table at the mean "
                                            "density 2.07"),
                                  HasSubstr(std::string(densities) + " and 10000 to 2e+06 Pa"))));
  }
}

// The estimate here takes the heat capacities of a rigid rotor with a harmonic vibration, which
// lie below the tabulated ones by up to 1.3e-3 in oxygen and 3.4e-4 in nitrogen at ambient
// temperatures: that moves the conductivity by about 3e-4. The unit's heat capacities are
// polynomials fitted from 200 K up; below, they stray from the tabulated ones.
TEST_F(Sizing, TheAirConductsAsItsPublishedCorrelationsEstimate) {
  constexpr double kHeatCapacityModel = 5e-4;
  for (const double T_ambient : {200.0, 250.0, 288.15, 300.0, 350.0}) {
    SCOPED_TRACE(T_ambient);
    ASSERT_EQ(instance.reset(), fmi2OK);
    set_in_every_tank({{"T_ambient", T_ambient}});
    ASSERT_EQ(instance.initialize(), fmi2OK);
    expect_row("K_g",
               {dry_air_conductivity(T_ambient), dry_air_conductivity(T_ambient),
                dry_air_conductivity(T_ambient), dry_air_conductivity(T_ambient)},
               kHeatCapacityModel);
  }
}

// The property functions take no pressure below 7902.54 Pa. The filling state's pressure, computed
// back from its density and saturation temperature, comes out a relative 1.3e-9 lower, so the
// lowest filling pressure lies just above that limit.
TEST_F(Sizing, TheLowestFillingPressureSizesEveryTank) {
  constexpr double kPropertyLimit = 7902.54;
  constexpr double kLowestFillingPressure = 7902.541;
  for (const double V_i : {0.0, 0.05, 0.5}) {
    SCOPED_TRACE(V_i);
    ASSERT_EQ(instance.reset(), fmi2OK);
    set_in_every_tank({{"p_filling", kLowestFillingPressure}, {"V_i", V_i}});
    ASSERT_EQ(instance.initialize(), fmi2OK) << testing::PrintToString(problems(instance));
    for (const std::string tank : kTanks) {
      EXPECT_GT(instance.get(tank + ".state_start2.p"), kPropertyLimit);
      expect_near(tank + ".state_start2.p", kLowestFillingPressure, 2e-9);
    }
  }
  ASSERT_EQ(instance.reset(), fmi2OK);
  set_in_every_tank({{"p_filling", std::nextafter(kLowestFillingPressure, 0)}});
  EXPECT_EQ(instance.initialize(), fmi2Error);
  EXPECT_THAT(problems(instance),
              Contains(HasSubstr("tank_vl.p_filling = 7902.540999999999 Pa, but it must be at "
                                 "least 7902.541 Pa")));
}

// Before it failed so, each of the first six designs initialized with meaningless results, or
// failed with only a solver's complaint. Each limit is missed by the least it can be.
TEST_F(Sizing, ADesignBeyondALimitFailsNamingTheParameterItsValueAndTheLimit) {
  const double below_zero = -std::numeric_limits<double>::denorm_min();
  const std::tuple<const char*, double, const char*> cases[] = {
      {"tank_vl.p_filling", 2e6,
       "tank_vl.p_filling = 2e+06 Pa, but it must be below 1283787.8 Pa, the critical pressure of "
       "the equation of state"},
      {"tank_vl.p_filling", 1.3e6, "tank_vl.p_filling = 1300000 Pa, but it must be below"},
      {"tank_vl.V_i", 1.5, "tank_vl.V_i = 1.5, but it must be at most 1"},
      {"tank_vl.p_max", 100000,
       "tank_vl.p_max = 1e+05 Pa, but it must be at least tank_vl.p_filling = 163500 Pa"},
      {"tank_vl.thickness_ins", -0.1,
       "tank_vl.thickness_ins = -0.1 m, but it must be at least 0 m"},
      {"tank_vl.V", -1, "tank_vl.V = -1 m3, but it must be above 0 m3"},
      {"tank_vr.V", NAN, "tank_vr.V = nan m3, but it must be above 0 m3"},
      {"tank_ml.massHyd", 0, "tank_ml.massHyd = 0 kg, but it must be above 0 kg"},
      {"tank_ml.length", -1e-9, "tank_ml.length = -1e-09 m, but it must be at least 0 m"},
      {"tank_mr.radius", 0, "tank_mr.radius = 0 m, but it must be above 0 m"},
      {"tank_vr.p_filling", std::nextafter(1283787.8, 2e6),
       "tank_vr.p_filling = 1283787.8000000003 Pa, but it must be below 1283787.8 Pa"},
      {"tank_ml.V_i", -0.01, "tank_ml.V_i = -0.01, but it must be at least 0"},
      {"tank_mr.t_hold", -1, "tank_mr.t_hold = -1 s, but it must be at least 0 s"},
      {"tank_vr.accessoriesPerVolume", -3, "accessoriesPerVolume = -3 kg/m3, but it must be at"},
      // The larger root of the fitted thermal diffusivity, 1.679e-10 T^2 + 3.541e-08 T - 3.119e-06
      // m2/s, is 66.876086141872412 K.
      {"tank_ml.T_ambient", 66.876086,
       "tank_ml.T_ambient = 66.876086 K, but it must be above 66.8760861418724"},
      {"tank_vr.T_ambient", 60, "tank_vr.T_ambient = 60 K, but it must be above"},
      {"tank_mr.T", 0, "tank_mr.T = 0 K, but it must be above 0 K"},
      {"tank_vl.T", 288.15,
       "tank_vl.T = 288.15 K, but it must be below tank_vl.T_ambient = 288.15"},
      {"tank_vr.Pr", 0, "tank_vr.Pr = 0, but it must be above 0"},
      {"tank_ml.emissivity", 1.5, "tank_ml.emissivity = 1.5, but it must be at most 1"},
      {"tank_vr.emissivity", below_zero, "tank_vr.emissivity = -5e-324, but it must be at least 0"},
      {"tank_mr.sf", 0, "tank_mr.sf = 0, but it must be above 0"},
      {"tank_vl.layer1.material.sigma_yield", -1, "sigma_yield = -1 Pa, but it must be above 0 Pa"},
      {"tank_vr.thickness_ext", -1e-3, "tank_vr.thickness_ext = -0.001 m, but it must be at least"},
      {"tank_ml.layer3.material.rho", -1, "tank_ml.layer3.material.rho = -1 kg/m3, but it must"},
      {"tank_mr.layer1.material.rho", below_zero,
       "tank_mr.layer1.material.rho = -5e-324 kg/m3, but it must be at least 0 kg/m3"},
      {"tank_vl.layer2.material.rho", below_zero,
       "tank_vl.layer2.material.rho = -5e-324 kg/m3, but it must be at least 0 kg/m3"},
      {"tank_mr.layer2.material.lambda", 0, "layer2.material.lambda = 0 W/(m.K), but it must be"},
      {"tank_vr.layer1.material.lambda", 0,
       "tank_vr.layer1.material.lambda = 0 W/(m.K), but it must be above 0 W/(m.K)"},
      {"tank_ml.layer3.material.lambda", 0,
       "tank_ml.layer3.material.lambda = 0 W/(m.K), but it must be above 0 W/(m.K)"},
      {"tank_vl.tableScaleRow", 0, "tank_vl.tableScaleRow = 0, but it must be above 0"},
      {"tank_ml.tableScaleColumn", 0, "tank_ml.tableScaleColumn = 0, but it must be above 0"},
      {"tank_vr.tableScaleData", -1, "tank_vr.tableScaleData = -1, but it must be above 0"},
  };
  for (const auto& [name, value, reason] : cases) expect_failure(name, value, reason);
}

// Within the limits, a product can still overflow.
TEST_F(Sizing, ADesignWithAResultThatIsNotFiniteFailsNamingIt) {
  const std::tuple<const char*, double, const char*> cases[] = {
      {"tank_vl.layer2.material.rho", 1e308,
       "tank_vl.massTankDry = inf kg, but the result of a design must be finite"},
      {"tank_ml.accessoriesPerVolume", 1e308,
       "tank_ml.massAccessories = inf kg, but the result of a design must be finite"},
  };
  for (const auto& [name, value, reason] : cases) expect_failure(name, value, reason);
}

// Walls at an air barely warmer than the hydrogen. With T one ulp below T_ambient, the surface
// temperature can only round to one or the other: to T, the tank receives no heat and its dormancy
// is infinite, or 0 / 0 without insulation; to T_ambient, the heat leak is an ulp over the
// resistance of the wall alone. A bare metal wall takes up less than an ulp of T even of 1e-8 K.
// A kelvin apart, the same walls size as the reference computes them.
TEST_F(Sizing, AHeatLeakLostInRoundingFailsNamingTheTankAndTheTemperatures) {
  const Settings thin_wall = {{"p_filling", 8806.13},
                              {"p_max", 84329.86},
                              {"Pr", 0.06},
                              {"sf", 0.79},
                              {"thickness_ins", 0},
                              {"thickness_ext", 0},
                              {"layer1.material.lambda", 101.63}};
  const Settings thick_wall = {
      {"thickness_ins", 0.004}, {"layer2.material.lambda", 0.00095}, {"V", 7000}};
  const Settings bare_wall = {{"thickness_ins", 0}, {"thickness_ext", 0}};
  const std::tuple<const char*, Settings, double, double, const char*> walls[] = {
      {"tank_ml", thin_wall, 66.87608614187243, 66.87608614187242,
       "tank_ml.T = 66.87608614187242 K lies 1.4210854715202004e-14 K below tank_ml.T_ambient = "
       "66.87608614187243 K"},
      {"tank_vl", thick_wall, 70, 69.99999999999999,
       "tank_vl.T = 69.99999999999999 K lies 1.4210854715202004e-14 K below tank_vl.T_ambient = "
       "70 K"},
      {"tank_vr",
       {},
       288.15,
       288.1499999999999,
       "tank_vr.T = 288.1499999999999 K lies 5.684341886080802e-14 K below tank_vr.T_ambient = "
       "288.15 K"},
      {"tank_mr", bare_wall, 70, 69.99999999, "tank_mr.T = 69.99999999 K lies 9.9999"},
  };
  for (const auto& [tank, wall, T_ambient, T, temperatures] : walls) {
    SCOPED_TRACE(tank);
    ASSERT_EQ(instance.reset(), fmi2OK);
    for (const auto& [name, value] : wall) instance.set(tank + ('.' + name), value);
    instance.set(tank + std::string(".T_ambient"), T_ambient);
    instance.set(tank + std::string(".T"), T);
    EXPECT_EQ(instance.initialize(), fmi2Error);
    EXPECT_THAT(
        problems(instance),
        Contains(AllOf(HasSubstr(temperatures), HasSubstr("the heat leak of " + std::string(tank) +
                                                          " has no significant digit"))));

    Settings apart = wall;
    apart["T_ambient"] = T_ambient;
    apart["T"] = T_ambient - 1;
    expect_reference_results(apart);
  }
}

// A tank that does not read a parameter is not held to its limits.
TEST_F(Sizing, ALimitHoldsOnlyInTheTanksThatReadTheParameter) {
  for (const auto& [name, value] : {std::pair("tank_vl.massHyd", -1.0),
                                    {"tank_ml.V", -1.0},
                                    {"tank_mr.length", -1.0},
                                    {"tank_vl.radius", 0.0}}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(instance.reset(), fmi2OK);
    ASSERT_EQ(instance.set(name, value), fmi2OK);
    ASSERT_EQ(instance.initialize(), fmi2OK) << testing::PrintToString(problems(instance));
    expect_default_results();
  }
}

// The edges of the limits that a design may reach, and a filling just below the critical pressure.
TEST_F(Sizing, ADesignAtTheEdgeOfItsLimitsSatisfiesTheEquations) {
  const Settings designs[] = {
      {{"V_i", 0}},
      {{"V_i", 1}, {"excludeResidual", 0}},
      {{"p_max", 163500}},
      {{"thickness_ins", 0}, {"thickness_ext", 0}},
      {{"emissivity", 0}, {"accessoriesPerVolume", 0}, {"t_hold", 0}},
      {{"emissivity", 1}, {"layer2.material.rho", 0}, {"layer3.material.rho", 0}},
      {{"layer1.material.rho", 0}, {"layer1.material.lambda", 1e-9}},
      {{"layer3.material.lambda", 1e-9}, {"tableScaleColumn", 1e-3}},
      {{"p_filling", 1283787.7}, {"p_max", 1283787.7}},
      {{"T_ambient",
        66.8761}},  // Where the fitted thermal diffusivity of the air is just positive.
  };
  for (const Settings& design : designs) expect_reference_results(design);
}

// Nearly all hydrogen in a narrow tank: the length grows to some 1e7 times its nominal, and the
// volume's terms with it, so that its equation is met to the rounding of the volume.
TEST_F(Sizing, ALongTankSizesWithItsLengthFarBeyondItsNominal) {
  const std::pair<const char*, Settings> designs[] = {
      {"tank_mr", {{"tank_mr.V_i", 0.999999}, {"tank_mr.massHyd", 6000}, {"tank_mr.radius", 1.5}}},
      {"tank_mr",
       {{"_nle_solver_default_tol", 1e-12},
        {"tank_mr.V_i", 0.9999},
        {"tank_mr.massHyd", 6000},
        {"tank_mr.radius", 0.4}}},
      {"tank_vr", {{"tank_vr.thickness_ins", 0}, {"tank_vr.V_i", 0.999999}}},
  };
  for (const auto& [tank, design] : designs) {
    SCOPED_TRACE(testing::PrintToString(design));
    ASSERT_EQ(instance.reset(), fmi2OK);
    for (const auto& [name, value] : design) ASSERT_EQ(instance.set(name, value), fmi2OK) << name;
    ASSERT_EQ(instance.initialize(), fmi2OK) << testing::PrintToString(problems(instance));
    const std::string prefix = std::string(tank) + '.';
    const auto given = [&](const std::string& name) { return instance.get(prefix + name); };
    for (const auto& [name, expected] : reference_results(tank, given)) {
      expect_near(prefix + name, expected);
    }
    const double r = given("r_inner");
    EXPECT_NEAR(std::numbers::pi * r * r * (given("L") + 4 * r / 3), given("V_inner"),
                1e-12 * given("V_inner"));
  }
}

TEST_F(Sizing, AnImpossibleDesignFailsWithAReasonAndAResetRecovers) {
  const std::tuple<const char*, double, const char*> cases[] = {
      {"tank_vr.radius", 3.3, "tank_vr"}, {"tank_vr.radius", 0.3, "tank_vr"},
      {"tank_vl.V", -1, "tank_vl"},       {"tank_vr.V", -1, "tank_vr"},
      {"tank_vl.V", NAN, "tank_vl"},      {"tank_ml.p_filling", 1000, "tank_ml.p_filling"},
  };
  for (const double start_time : {0.0, 200.0}) {
    for (const auto& [name, value, reason] : cases) {
      SCOPED_TRACE(testing::Message() << name << " = " << value << " at time " << start_time);
      ASSERT_EQ(instance.reset(), fmi2OK);
      ASSERT_EQ(instance.set(name, value), fmi2OK);
      EXPECT_EQ(instance.initialize(start_time), fmi2Error);
      EXPECT_THAT(problems(instance), Contains(HasSubstr(reason)));

      ASSERT_EQ(instance.reset(), fmi2OK);
      ASSERT_EQ(instance.initialize(start_time), fmi2OK);
      expect_default_results();
    }
  }
}

TEST_F(Sizing, AMissingOrDamagedWorkbookFailsWithAReasonUntilItIsBack) {
  namespace fs = std::filesystem;
  const fs::path workbook = unit.resources() / "0/UnitDormancy-40to75.xlsx";
  const TemporaryDirectory backup;
  fs::copy_file(workbook, backup.path_of("sound"));
  const std::string sound = backup.read("sound");
  const std::string changed = std::string(sound).replace(sound.size() / 2, 4, "oops");

  for (const double start_time : {0.0, 200.0}) {
    for (const std::string& content : {std::string(), sound.substr(0, sound.size() / 2), changed}) {
      fs::remove(workbook);
      if (!content.empty()) fs::copy_file(backup.write("damaged", content), workbook);
      ASSERT_EQ(instance.reset(), fmi2OK);
      EXPECT_EQ(instance.initialize(start_time), fmi2Error);
      EXPECT_THAT(problems(instance), Contains(HasSubstr(workbook.filename())));
    }
  }
  fs::copy_file(backup.path_of("sound"), workbook, fs::copy_options::overwrite_existing);
  ASSERT_EQ(instance.reset(), fmi2OK);
  ASSERT_EQ(instance.initialize(), fmi2OK);
  expect_default_results();
}

// Only a new instance or a reset computes a new design, so a parameter that changes later is stored
// and named in a warning, and the calculated parameters keep their values. Setting a value again
// changes nothing and is quiet, and so is a change of a runtime option or one after a reset.
TEST_F(Sizing, AParameterChangedOnceTheDesignIsComputedIsStoredWithAWarning) {
  // Numbers as the shortest text that reads back as the same number.
  const auto calculated_parameters = [&] {
    std::map<std::string, std::string> values;
    for (const host::Variable& variable : unit.description().variables()) {
      if (variable.causality != "calculatedParameter") continue;
      values[variable.name] = variable.type == host::VariableType::kString
                                  ? instance.get_string(variable.name)
                                  : shortest_text(instance.get(variable.name));
    }
    return values;
  };
  const auto warnings = [&] {
    return std::ranges::count(instance.log(), fmi2Warning, &host::LogLine::status);
  };
  ASSERT_EQ(instance.initialize(), fmi2OK);
  const std::map<std::string, std::string> calculated = calculated_parameters();
  const std::ptrdiff_t first_warnings = warnings();

  std::ptrdiff_t changes = 0;
  for (const host::Variable& variable : unit.description().variables()) {
    if (!variable.is_parameter() || variable.name.starts_with('_')) continue;
    SCOPED_TRACE(variable.name);
    for (const bool again : {false, true}) {
      if (variable.type == host::VariableType::kString) {
        const std::string value = again ? instance.get_string(variable.name) : "changed";
        EXPECT_EQ(instance.set_string(variable.name, value), fmi2OK);
        EXPECT_EQ(instance.get_string(variable.name), value);
      } else {
        const double start = *host::parse_value(variable.type, *variable.start);
        const double value = variable.type == host::VariableType::kBoolean ? 1 - start : start + 1;
        EXPECT_EQ(instance.set(variable.name, value), fmi2OK);
        EXPECT_EQ(instance.get(variable.name), value);
      }
      if (!again) ++changes;
      ASSERT_EQ(warnings(), first_warnings + changes);
      EXPECT_THAT(host::readable(instance.log().back().text, unit.description()),
                  AllOf(HasSubstr(variable.name + " changed after initialization"),
                        HasSubstr("until fmi2Reset")));
    }
  }
  EXPECT_GT(changes, 200);
  EXPECT_EQ(calculated_parameters(), calculated);

  EXPECT_EQ(instance.set("_log_level", 6), fmi2OK);
  EXPECT_EQ(warnings(), first_warnings + changes);
  ASSERT_EQ(instance.reset(), fmi2OK);
  EXPECT_EQ(instance.set("tank_vl.V", 50), fmi2OK);
  EXPECT_EQ(warnings(), 0);
}

// What initialization computed stays until a reset, but an equation that reads the changed
// parameter itself uses the new value at once. Each change here is large enough to show in the
// results: a hold well beyond the dormancy, for one.
TEST_F(Sizing, ALateChangeReachesOnlyTheEquationsThatReadTheParameter) {
  const std::set<std::string> read_by_equations = {
      "T",
      "t_hold",
      "Pr",
      "emissivity",
      "layer1.material.rho",
      "layer1.material.lambda",
      "layer1.material.sigma_yield",
      "layer2.material.rho",
      "layer2.material.lambda",
      "layer3.material.rho",
      "layer3.material.lambda",
  };
  // A given volume fixes these two before any equation is solved.
  const std::set<std::string> read_by_equations_of_a_given_mass = {"excludeResidual",
                                                                   "accessoriesPerVolume"};
  const auto outputs = [&] {
    std::vector<double> values;
    for (const host::Variable& variable : unit.description().variables()) {
      if (variable.causality == "output") values.push_back(instance.get(variable.name));
    }
    return values;
  };
  ASSERT_EQ(instance.initialize(), fmi2OK);
  const std::vector<double> sized = outputs();
  for (const host::Variable& variable : unit.description().variables()) {
    if (!variable.is_parameter() || variable.name.starts_with('_') ||
        variable.type == host::VariableType::kString) {
      continue;
    }
    SCOPED_TRACE(variable.name);
    const std::string name = variable.name.substr(variable.name.find('.') + 1);
    const bool is_given_mass = variable.name.starts_with("tank_m");
    const bool takes_effect = read_by_equations.contains(name) ||
                              (is_given_mass && read_by_equations_of_a_given_mass.contains(name));
    const double start = *host::parse_value(variable.type, *variable.start);
    const double value = variable.type == host::VariableType::kReal      ? 10 * start + 1
                         : variable.type == host::VariableType::kBoolean ? 1 - start
                                                                         : start + 1;
    ASSERT_EQ(instance.set(variable.name, value), fmi2OK);
    EXPECT_EQ(outputs() != sized, takes_effect);
    ASSERT_EQ(instance.set(variable.name, start), fmi2OK);
  }
}

TEST_F(Sizing, TheDescribedStartValuesAreThoseOfTheBinary) {
  int compared = 0;
  for (const host::Variable& variable : unit.description().variables()) {
    EXPECT_TRUE(variable.start || !variable.is_parameter()) << variable.name;
    if (!variable.start) continue;
    ++compared;
    if (variable.type == host::VariableType::kString) {
      EXPECT_EQ(instance.get_string(variable.name), variable.start) << variable.name;
    } else {
      EXPECT_EQ(instance.get(variable.name), host::parse_value(variable.type, *variable.start))
          << variable.name;
    }
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace tarnwick::test

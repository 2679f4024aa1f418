// The two evaluation sequences.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "model/sequences.h"
#include "model/variable_table.h"
#include "tests/harness/allocation_counter.h"
#include "tests/model/tank_unit.h"

namespace tarnwick::test {
namespace {

using model::model_ode_derivatives;
using model::model_ode_initialize;
using std::numbers::pi;
using testing::ElementsAre;
using testing::HasSubstr;

TEST(Equations, SizeTheDefaultTanks) {
  TankUnit unit;
  ASSERT_EQ(unit.initialize(), fmi2OK) << unit.log;
  // Each row gives the values of tank_vl, tank_vr, tank_ml and tank_mr in this order. The length
  // 5.29 is an input in tank_vl and tank_ml and a result in the other two; the volume 100 is an
  // input in the first two and follows from the hydrogen mass in the last two.
  const std::pair<std::string, model::PerTank<double>> results[] = {
      {"r_inner", {2.0001163, 1.8856845, 1.9545572, 1.8856845}},
      {"L", {5.29, 6.4375890, 5.29, 5.9691561}},
      {"V_inner", {100, 100, 94.767186, 94.767186}},
      {"layer1.thickness", {0.0037288412, 0.0035155046, 0.0036439049, 0.0035155046}},
      {"massTankDry", {3160.9080, 3205.3197, 3036.0136, 3061.5300}},
      {"T_surf", {282.52297, 282.52933, 282.52540, 282.52928}},
      {"layer3.T_outer", {282.52297, 282.52933, 282.52540, 282.52928}},
      {"Q_flow", {1698.6484, 1762.2178, 1646.9505, 1683.7944}},
      {"m_flow_boilOff", {0.0039015375, 0.0040475466, 0.0037827952, 0.0038674199}},
      {"gravimetricRatio", {0.64656530, 0.64364610, 0.64375506, 0.64199745}}};
  for (const auto& [name, values] : results) {
    for (const model::TankId tank : model::kTankIds) {
      const std::string full_name = model::kTankNames[tank] + ('.' + name);
      // The ratio makes the tolerance relative, so one bound serves masses in the thousands and
      // flows of a few thousandths.
      EXPECT_NEAR(unit[full_name] / values[tank], 1, 1e-7) << full_name;
    }
  }

  // One indicator for each switch, in the order of the switches. The two switches of a tank watch
  // the same length, so each length comes twice.
  std::array<double, 4> indicators{};
  double* result = indicators.data();
  EXPECT_EQ(model::model_ode_event_indicators(unit.rte(), &result), 0);
  EXPECT_THAT(indicators, ElementsAre(unit["tank_vr.L"], unit["tank_vr.L"], unit["tank_mr.L"],
                                      unit["tank_mr.L"]));
}

// Whatever a sequence left out, or read before assigning it, would show as NaN.
TEST(Equations, BothSequencesComputeEveryVariableAlikeUnderEveryOption) {
  // Each bit of the counter is one option: 5, binary 101, sets neglectThickness and
  // excludeResidual and leaves thinWallVolume off.
  for (int options = 0; options < 8; ++options) {
    TankUnit unit;
    unit.set_in_all_tanks("neglectThickness", options & 1);
    unit.set_in_all_tanks("thinWallVolume", options >> 1 & 1);
    unit.set_in_all_tanks("excludeResidual", options >> 2 & 1);
    unit.set_in_all_tanks("t_hold", 172800);
    ASSERT_EQ(unit.initialize(), fmi2OK) << unit.log;
    // A copy, because the sequences below overwrite z.
    const std::vector<double> solution = unit.rte()->z;

    for (const auto sequence : {model_ode_initialize, model_ode_derivatives}) {
      model::for_each_variable([&](const model::Variable& variable, model::TankId tank) {
        // A variable with a minimum is an unknown of a block. It keeps its value because the
        // solvers start from it, and a NaN there would spoil the start instead of revealing a
        // missing assignment.
        const bool is_unknown = variable.attributes.min.has_value();
        if (variable.kind(tank) == model::Kind::kAlgebraic && !is_unknown) {
          unit.rte()->z[variable.index.of[tank]] = NAN;
        }
      });
      ASSERT_EQ(unit.run(sequence), 0) << unit.log;
      for (int i = 484; i < 674; ++i) {
        // A NaN fails this comparison, whatever the tolerance. So would a solution of 0, as 0 / 0
        // is NaN too, so the variables in this range have to be nonzero.
        EXPECT_NEAR(unit.rte()->z[i] / solution[i], 1, 1e-9) << i << " with options " << options;
      }
    }
  }
}

TEST(Equations, ASphereWithThinWallsHasAClosedForm) {
  TankUnit unit;
  unit["tank_vl.length"] = 0;
  // The volume of a sphere with radius 2, whose area is 16 pi and whose outer length is the
  // diameter 4. With thin walls and no thickness, all layers share this radius.
  unit["tank_vl.V"] = 4 * pi / 3 * 8;
  unit["tank_vl.neglectThickness"] = RTE_TRUE;
  unit["tank_vl.thinWallVolume"] = RTE_TRUE;
  // Longer than the dormancy, so that there is some boil-off to compare.
  unit["tank_vl.t_hold"] = 1e6;
  ASSERT_EQ(unit.initialize(), fmi2OK) << unit.log;

  // The wall of a sphere is half of 404000 * 2.2 / 410e6 per metre of radius. With a radius of 2
  // the two factors cancel, which leaves about 2.17 mm.
  const double wall = 404000 * 2.2 / 410e6;
  EXPECT_NEAR(unit["tank_vl.L_outer"], 4, 1e-9);
  EXPECT_NEAR(unit["tank_vl.layer1.thickness"], wall, 1e-12);
  // The area times thickness and density of each layer: the inner and outer walls share the
  // density 2800, and the insulation has 40.
  EXPECT_NEAR(unit["tank_vl.massTankDry"], 16 * pi * (2800 * (wall + 0.0008) + 40 * 0.31), 1e-6);
  EXPECT_NEAR(unit["tank_vl.layer2.ratio_1450_V"], 1450 / (16 * pi * 0.31), 1e-7);

  // The density is given as 0 because its share cancels in the difference between the two
  // pressures.
  const double joules_per_m3 = 3600 * (unit_dormancy(404000, 0) - unit_dormancy(163500, 0));
  // A sphere has 3 / r of area per volume, 1.5 for a radius of 2. The rest is the conductivity
  // over the thickness of the insulation, times the temperature difference across it.
  const double watts_per_m3 = 1.5 * 0.015 / 0.31 * (unit["tank_vl.T_surf"] - 13.15);
  const double dormancy = joules_per_m3 / watts_per_m3;
  EXPECT_NEAR(unit["tank_vl.t_dormancy"], dormancy, 1e-4);
  // Hydrogen boils off only in the time that is left once the dormancy is over.
  EXPECT_NEAR(unit["tank_vl.massHydBoilOff"], (1e6 - dormancy) * unit["tank_vl.m_flow_boilOff"],
              1e-6);
}

// Of a tank filled with V_i of saturated vapour and the rest of saturated liquid, all but the
// vapour that fills the whole tank at the filling pressure is available: (1 - V_i) (d_liq - d_vap)
// V.
TEST(Equations, MakeAvailableAllButTheResidualVapour) {
  for (const double p_filling : {7902.541, 163500.0, 1e6}) {
    for (const double V_i : {1.0, 0.999, 0.5}) {
      SCOPED_TRACE(testing::Message() << p_filling << " Pa, V_i " << V_i);
      TankUnit unit;
      unit.set_in_all_tanks("p_filling", p_filling);
      // The maximum pressure has to be raised along with the filling pressure, as 1e6 is above the
      // usual 404000.
      unit.set_in_all_tanks("p_max", std::max(p_filling, 404000.0));
      // Only these two tanks have a given volume. The others are sized by their hydrogen mass, and
      // a tank_ml full of vapour has no solution.
      for (const char* tank : {"tank_vl", "tank_vr"}) unit[tank + std::string(".V_i")] = V_i;
      ASSERT_EQ(unit.initialize(), fmi2OK) << unit.log;
      for (const std::string tank : {"tank_vl", "tank_vr"}) {
        // The factor 100 is the volume. At a V_i of 0.5, half of it times the difference in
        // density is available.
        const double available =
            (1 - V_i) * 100 * (unit[tank + ".d_liq_start"] - unit[tank + ".d_vap_start"]);
        const double avail = unit[tank + ".massHydAvail"];
        // At a V_i of 1 nothing is available. The ratio below would divide by 0, and the result
        // should be exactly 0 anyway.
        if (available == 0) {
          EXPECT_EQ(avail, 0) << tank;
          EXPECT_EQ(unit[tank + ".gravimetricRatio"], 0) << tank;
        } else {
          EXPECT_NEAR(avail / available, 1, 1e-8) << tank;
          EXPECT_GT(unit[tank + ".gravimetricRatio"], 0) << tank;
        }
      }
    }
  }
}

// The test's tables hold 5 to 80 kg/m3 and 1e4 to 2e6 Pa, where the unit dormancy is linear, so
// that the table continues it exactly beyond them.
TEST(Equations, WarnOfADormancyReadOutsideItsTable) {
  // Each case leaves the table on one side: a tank full of vapour is below 5 kg/m3, 3e6 Pa is
  // above the highest pressure and 9000 Pa below the lowest.
  const std::tuple<const char*, double, const char*> outside[] = {
      {"tank_vl.V_i", 1, "tank_vl reads its dormancy table at the mean density 2.07077 kg/m3"},
      {"tank_vr.p_max", 3e6, "tank_vr reads its dormancy table at the mean density 65.3"},
      {"tank_ml.p_filling", 9000, "tank_ml reads its dormancy table at the mean density 7"},
  };
  for (const auto& [name, value, warning] : outside) {
    SCOPED_TRACE(name);
    TankUnit unit;
    unit[name] = value;
    // The first eight characters are the tank with its dot, "tank_vr.". For the pressure cases
    // this keeps p_max at or above the value just set; for V_i it changes nothing.
    unit[std::string(name, 8) + "p_max"] = std::max(value, unit[std::string(name, 8) + "p_max"]);
    ASSERT_EQ(unit.initialize(), fmi2OK) << unit.log;
    EXPECT_THAT(unit.log, HasSubstr(warning));
    EXPECT_THAT(unit.log, HasSubstr("but the table holds 5 to 80 kg/m3 and 10000 to 2e+06 Pa"));
    // The first and last place found are the same, so the warning comes once and not again with
    // each evaluation.
    EXPECT_EQ(unit.log.find("reads its dormancy"), unit.log.rfind("reads its dormancy"));
    const std::string tank(name, 7);
    EXPECT_NEAR(unit[tank + ".ud_max"],
                unit_dormancy(unit[tank + ".p_max"], unit[tank + ".rho_computed"]), 1e-9);
  }

  // 2e6 and 1e4 Pa are the very edges of the table and still count as inside.
  const std::pair<const char*, double> within[] = {
      {"tank_vl.V_i", 0.05}, {"tank_vr.p_max", 2e6}, {"tank_ml.p_filling", 1e4}};
  for (const auto& [name, value] : within) {
    SCOPED_TRACE(name);
    TankUnit unit;
    unit[name] = value;
    ASSERT_EQ(unit.initialize(), fmi2OK) << unit.log;
    EXPECT_THAT(unit.log, testing::Not(HasSubstr("dormancy table"))) << unit.log;
  }
}

TEST(Equations, AllocateNothingWhenEvaluatedAgain) {
  TankUnit unit;
  ASSERT_EQ(unit.initialize(), fmi2OK) << unit.log;
  // A reference into z, so the addition below changes the unit's own variable.
  double& ambient = unit["tank_vr.T_amb"];
  const double heat_leak = unit["tank_vr.Q_flow"];
  // Looked up beforehand, so that only the two calls are measured.
  const fmi2ValueReference reference =
      model::VariableRef("Q_flow")->value_reference(model::kTankVr);
  double new_heat_leak = 0;
  ambient += 5;  // Behind the setters' back, so that the solvers have work to do.
  EXPECT_EQ(allocations_in([&] {
              EXPECT_EQ(fmi2SetTime(unit.c(), 1.0), fmi2OK);
              EXPECT_EQ(fmi2GetReal(unit.c(), &reference, 1, &new_heat_leak), fmi2OK);
            }),
            0u);
  // Shows that the heat leak was really computed again. Had the old value been returned, the
  // absence of allocations would mean nothing.
  EXPECT_GT(new_heat_leak, heat_leak);
}

TEST(Equations, GoOnAfterABlockHasFailed) {
  TankUnit unit;
  unit["tank_vr.radius"] = 3.3;  // Its inner sphere alone holds more than its volume.
  EXPECT_EQ(unit.initialize(), fmi2Error);
  // The block that fails is the one for the radius and length of tank_vr. Blocks after it still
  // run, so tank_mr must reach its usual result.
  EXPECT_THAT(unit.log, HasSubstr("(init)3"));
  EXPECT_NEAR(unit["tank_mr.gravimetricRatio"], 0.64199745, 1e-7);
}

// The temperature at the outer face of such a layer is NaN, and so is every one outside it.
TEST(Equations, WarnOfALayerWithoutThicknessAndStillSizeTheTank) {
  TankUnit unit;
  unit["tank_ml.thickness_ext"] = 0;
  unit["tank_vr.thickness_ins"] = 0;
  ASSERT_EQ(unit.initialize(), fmi2OK) << unit.log;
  EXPECT_THAT(unit.log, HasSubstr("1450 / tank_ml.layer3.V"));
  EXPECT_THAT(unit.log, HasSubstr("(1.0 / tank_ml.layer3.R)"));
  // A layer without thickness has no volume, so its ratio is 1450 / 0. Its inner temperature comes
  // from the layers inside it and remains finite.
  EXPECT_TRUE(std::isinf(unit["tank_ml.layer3.ratio_1450_V"]));
  EXPECT_TRUE(std::isfinite(unit["tank_ml.layer3.T_inner"]));
  EXPECT_TRUE(std::isnan(unit["tank_ml.layer3.T_outer"]));
  // The outer wall hardly hinders the heat, so the leak stays close to its usual 1646.95.
  EXPECT_NEAR(unit["tank_ml.Q_flow"], 1647, 1);

  EXPECT_THAT(unit.log, HasSubstr("1450 / tank_vr.layer2.V"));
  EXPECT_THAT(unit.log, HasSubstr("(1.0 / tank_vr.layer2.R)"));
  EXPECT_TRUE(std::isinf(unit["tank_vr.layer2.ratio_1450_V"]));
  EXPECT_TRUE(std::isfinite(unit["tank_vr.layer2.T_inner"]));
  // Here the middle layer is missing, so both faces of the third one lie outside it and are NaN.
  EXPECT_TRUE(std::isnan(unit["tank_vr.layer3.T_inner"]));
  EXPECT_TRUE(std::isnan(unit["tank_vr.layer3.T_outer"]));
  for (const char* zero :
       {"tank_vr.layer2.V", "tank_vr.layer2.m", "tank_vr.layer2.R", "tank_vr.t_dormancy"}) {
    EXPECT_EQ(unit[zero], 0) << zero;
  }
}

TEST(Equations, TurnTheConvectionSwitchOnlyAtAnEvent) {
  TankUnit unit;
  ASSERT_EQ(unit.initialize(), fmi2OK) << unit.log;
  double& is_cylinder = unit.rte()->z[678];
  // Contradicts the positive length of tank_mr on purpose. An ordinary evaluation has to leave it
  // so, and one at an event has to correct it.
  is_cylinder = RTE_FALSE;
  ASSERT_EQ(unit.run(model_ode_derivatives), 0) << unit.log;
  EXPECT_EQ(is_cylinder, RTE_FALSE);
  unit.rte()->atEvent = RTE_TRUE;
  ASSERT_EQ(unit.run(model_ode_derivatives), 0) << unit.log;
  EXPECT_EQ(is_cylinder, RTE_TRUE);
}

TEST(Equations, RefuseAnEmptyTableOnlyAtTheStart) {
  TankUnit unit;
  ASSERT_EQ(unit.initialize(), fmi2OK) << unit.log;
  // Emptied only after a successful start. The ordinary evaluation still succeeds because it does
  // not check the size of the table again.
  unit["tank_ml.tud_hr.dims[1]"] = 0;
  EXPECT_EQ(unit.run(model_ode_derivatives), 0);
  EXPECT_EQ(unit.run(model_ode_initialize), -1);
  EXPECT_THAT(unit.log, HasSubstr("Unable to get/generate data from Ferrix object!"));
  EXPECT_THAT(unit.log, HasSubstr("tank_ml.tud_hr.dims[1]"));
  // The check depends on this flag and not on the sequence: with it set, the sequence that has
  // just succeeded refuses the table as well.
  unit.rte()->atInitial = RTE_TRUE;
  EXPECT_EQ(unit.run(model_ode_derivatives), -1);
}

}  // namespace
}  // namespace tarnwick::test

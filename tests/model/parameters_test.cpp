// The dependent parameters and the external objects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "model/variable_table.h"
#include "tests/model/tank_unit.h"

namespace tarnwick::test {
namespace {

using testing::Each;
using testing::HasSubstr;
using testing::IsNull;
using testing::NotNull;

TEST(DependentParameters, DescribeTheDefaultFillingInEveryTank) {
  TankUnit unit;
  ASSERT_EQ(unit.evaluate_parameters(), 0) << unit.log;
  const std::pair<std::string, double> figures[] = {
      {"d_liq_start", 68.716},  {"d_vap_start", 2.0708},    {"d_vap_residual", 2.0708},
      {"h_liq_start", 21999.0}, {"h_fg", 435379},           {"T_sat", 22.0085},
      {"x_start", 0.0015835},   {"h_start", 22688.5},       {"rho_computed", 65.384},
      {"beta", 0.0034704},      {"alpha", 2.1025e-05},      {"nu", 1.4865e-05},
      {"V_i_computed", 0.05},   {"state_start2.p", 163500}, {"x_computed", 0.0015835}};
  for (const std::string tank : model::kTankNames) {
    for (const auto& [name, value] : figures) {
      EXPECT_NEAR(unit[tank + '.' + name] / value, 1, 5e-5) << tank << '.' << name;
    }
  }
  EXPECT_NEAR(unit["tank_vr.massHydTotal"], 6538.4, 0.05);
  EXPECT_NEAR(unit["tank_vr.massHydResidual"], 207.08, 0.005);
  // The available mass is the total less the residual: 6538.4 - 207.08 = 6331.3.
  EXPECT_NEAR(unit["tank_vr.massHydAvail"], 6331.3, 0.05);
}

TEST(DependentParameters, AreAllAssignedAnewAndUseNoneBeforeItIsAssigned) {
  TankUnit unit;
  ASSERT_EQ(unit.evaluate_parameters(), 0) << unit.log;
  const std::vector<double> first = unit.rte()->z;
  // NaN in the numeric dependent parameters exposes two mistakes in the second evaluation: one
  // that is not assigned stays NaN, and one that is read too early passes NaN on. Either way the
  // vectors differ, since NaN is not equal to itself.
  model::for_each_variable([&](const model::Variable& variable, model::TankId tank) {
    if (variable.kind(tank) == model::Kind::kDependent && variable.type.base != RTE_STRING) {
      unit[variable.full_name(tank)] = NAN;
    }
  });
  ASSERT_EQ(unit.evaluate_parameters(), 0) << unit.log;
  EXPECT_EQ(unit.rte()->z, first);
}

TEST(DependentParameters, StackTheWallInwardFromAGivenRadius) {
  TankUnit unit;
  unit["tank_mr.neglectThickness"] = RTE_TRUE;
  ASSERT_EQ(unit.evaluate_parameters(), 0) << unit.log;
  // From the radius 2.2 inward, layer 3 takes 0.0008 and ends at 2.1992, then layer 2 takes 0.31
  // and ends at 1.8892. The means lie halfway through each layer.
  EXPECT_DOUBLE_EQ(unit["tank_vr.layer3.r_mean"], 2.1996);
  EXPECT_DOUBLE_EQ(unit["tank_vr.layer2.r_inner"], 1.8892);
  EXPECT_DOUBLE_EQ(unit["tank_vr.layer2.r_mean"], 2.0442);
  // With the thickness neglected the layers are not stacked: each starts from 2.2 and adds only
  // its own thickness, giving 2.51 and 2.2008.
  EXPECT_EQ(unit["tank_mr.layer2.r_inner"], 2.2);
  EXPECT_DOUBLE_EQ(unit["tank_mr.layer2.r_outer"], 2.51);
  EXPECT_DOUBLE_EQ(unit["tank_mr.layer3.r_outer"], 2.2008);
}

TEST(DependentParameters, CoverATankWithoutVapourAndOneWithoutLiquid) {
  TankUnit unit;
  unit["tank_vl.V_i"] = 0;
  unit["tank_vr.V_i"] = 1;
  // In a tank holding only vapour the residual equals the total, so excluding it would leave
  // nothing available.
  unit["tank_vr.excludeResidual"] = RTE_FALSE;
  ASSERT_EQ(unit.evaluate_parameters(), 0) << unit.log;
  EXPECT_EQ(unit["tank_vl.h_start"], unit["tank_vl.h_liq_start"]);
  EXPECT_NEAR(unit["tank_vl.V_i_computed"], 0, 1e-6);
  EXPECT_NEAR(unit["tank_vr.V_i_computed"], 1, 1e-6);
  EXPECT_NEAR(unit["tank_vr.massHydAvail"], 207.08, 0.005);
}

TEST(ExternalObjects, FollowEachTanksChoiceOfWorkbookAndScales) {
  TankUnit unit;
  unit["tank_vr.useRange40to75"] = RTE_FALSE;
  unit["tank_ml.tableScaleColumn"] = 10;
  unit["tank_mr.tableScaleRow"] = 2;
  unit["tank_mr.tableScaleData"] = 3;
  ASSERT_EQ(unit.evaluate_parameters(), 0) << unit.log;

  const double rho = unit["tank_vl.rho_computed"];
  EXPECT_NEAR(unit["tank_vl.ud_filling"], unit_dormancy(163500, rho), 1e-9);
  EXPECT_NEAR(unit["tank_vl.ud_max"], unit_dormancy(404000, rho), 1e-9);
  // The wide workbook holds doubled values, which shows that this tank read that file. The scales
  // act on the axes and the data: the column scale divides the pressure, 404000 / 10 = 40400, the
  // row scale divides the density, and the data scale multiplies the result.
  EXPECT_NEAR(unit["tank_vr.ud_max"], 2 * unit_dormancy(404000, rho), 1e-9);
  EXPECT_NEAR(unit["tank_ml.ud_max"], unit_dormancy(40400, rho), 1e-9);
  EXPECT_NEAR(unit["tank_mr.ud_max"], 3 * unit_dormancy(404000, rho / 2), 1e-9);
  // Three pressures and two densities, each with one more for the header row or column.
  EXPECT_EQ(unit["tank_mr.tud_hr.dims[1]"], 4);
  EXPECT_EQ(unit["tank_mr.tud_hr.dims[2]"], 3);
  EXPECT_EQ(unit.rte()->z_t.strings.values[14], unit.resources.path_of(kWideWorkbook));

  EXPECT_THAT(unit.rte()->ext_objs, Each(NotNull()));
  EXPECT_EQ(unit.run(model_destruct_external_objects), 0);
  EXPECT_THAT(unit.rte()->ext_objs, Each(IsNull()));
}

TEST(ExternalObjects, AMissingWorkbookEndsTheRunAndALaterOneRecovers) {
  TankUnit unit;
  std::filesystem::remove(unit.resources.path() / kWideWorkbook);
  unit["tank_vr.useRange40to75"] = RTE_FALSE;
  EXPECT_EQ(unit.evaluate_parameters(), -1);
  EXPECT_THAT(unit.log, HasSubstr("Cannot open file"));
  EXPECT_EQ(unit["tank_vl.tableSize[1]"], 4);
  EXPECT_EQ(unit["tank_ml.h_start"], 0);
  // Evaluation stops at the first object that needs the removed file: the four slots before it are
  // filled, the rest are still null.
  for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(unit.rte()->ext_objs[slot] != nullptr, slot < 4);

  // The same instance must recover, starting from slots that are only partly filled.
  unit["tank_vr.useRange40to75"] = RTE_TRUE;
  EXPECT_EQ(unit.evaluate_parameters(), 0);
}

TEST(ExternalObjects, ARefusedTableLeavesItsSlotEmpty) {
  TankUnit unit;
  ASSERT_EQ(unit.evaluate_parameters(), 0) << unit.log;
  unit["tank_ml.tud_hr.smoothness"] = 9;
  EXPECT_EQ(unit.evaluate_parameters(), -1);
  // Slot 6 held an object after the first evaluation. The refused one must leave null there and
  // not the old pointer, while the other slots, including the later slot 7, remain filled.
  for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(unit.rte()->ext_objs[slot] == nullptr, slot == 6);
}

}  // namespace
}  // namespace tarnwick::test

// The blocks as their solvers see them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <vector>

#include "rte/blocks/bridge/block_residual.h"
#include "tests/harness/recorded_log.h"
#include "tests/model/tank_unit.h"

namespace tarnwick::test {
namespace {

using std::numbers::pi;
using testing::DoubleEq;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Pointwise;
using Values = std::vector<double>;

// Evaluates with the values already stored in the unit and brings the switches up to date. The x
// passed along is not read.
constexpr int kUpdate = RTE_BLOCK_MODE_RESIDUAL | RTE_BLOCK_MODE_UPDATE_SWITCHES;
// Marks the elements that a request did not write. It must differ from every real answer, since
// `answer` drops all elements equal to it.
constexpr double kUntouched = -7;

// Every test starts from an initialized unit with an empty log, so messages it counts are its own.
class Blocks : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(unit.initialize(), fmi2OK) << unit.log;
    unit.log.clear();
  }

  // The index starts at 0 and the labels at 1: block(2) is the block labelled "3".
  rte_block_residual_t& block(int index) { return *unit.rte()->dae_block_residuals[index]; }

  // A plain residual request also stores x in the unit's variables, and tests read them there
  // afterwards. With kUpdate, x only sets the size of the result.
  Values residuals(int index, Values x, int mode = RTE_BLOCK_MODE_RESIDUAL) {
    Values result(x.size());
    EXPECT_EQ(rte_block_residual(&block(index), x.data(), result.data(), mode), 0);
    return result;
  }

  // What a request writes, in whichever of the two arrays it uses.
  static Values answer(rte_block_residual_t& asked, int mode) {
    // Eight elements are more than enough for the longest answer expected here, four torn
    // variables.
    Values result(8, kUntouched);
    // These three requests write to the residual array, the others to the array of unknowns. The
    // array not in use is passed as null.
    const bool about_equations = mode == RTE_BLOCK_MODE_EVALUATE_JACOBIAN ||
                                 mode == RTE_BLOCK_MODE_EQUATION_NOMINAL ||
                                 mode == RTE_BLOCK_MODE_EQUATION_NOMINAL_AUTO;
    EXPECT_EQ(rte_block_residual(&asked, about_equations ? nullptr : result.data(),
                                 about_equations ? result.data() : nullptr, mode),
              0);
    std::erase(result, kUntouched);
    return result;
  }

  TankUnit unit;
};

TEST_F(Blocks, AnswerExactlyTheseRequestsInBothSystems) {
  struct Expected {
    Values unknowns, torn, start, nominal, switches, magnitudes;
  };
  // Variables are given by their index in z, so the lists change whenever the variables are
  // renumbered. Only the third and ninth block, which solve for a radius and a length, have a
  // switch.
  const Expected blocks[] = {{{489}, {}, {1}, {}, {}, {100}},
                             {{497}, {499, 498, 496, 532}, {288.15}, {300}, {}, {300}},
                             {{536, 537}, {553}, {1, 0.1}, {}, {677}, {1.8892, 100}},
                             {{545}, {547, 546, 544, 574}, {288.15}, {300}, {}, {300}},
                             {{577}, {576, 583}, {}, {}, {}, {unit["tank_ml.d_vap_residual"]}},
                             {{584}, {}, {1}, {}, {}, {5.29 * pi}},
                             {{592}, {594, 593, 591, 627}, {288.15}, {300}, {}, {300}},
                             {{630}, {629, 634}, {}, {}, {}, {unit["tank_mr.d_vap_residual"]}},
                             {{635, 636}, {652}, {1, 0.1}, {}, {679}, {1.8892, 4.1887902047863905}},
                             {{644}, {646, 645, 643, 673}, {288.15}, {300}, {}, {300}}};
  for (int index = 0; index < 10; ++index) {
    const Expected& expected = blocks[index];
    const bool is_linear = index == 4 || index == 7;
    // A mode without an entry here is looked up as an empty list below, so the blocks must also
    // leave every other request unanswered.
    std::map<int, Values> answers{{RTE_BLOCK_MODE_VALUE_REFERENCE, expected.unknowns},
                                  {RTE_BLOCK_MODE_SOLVED_REAL_VALUE_REFERENCE, expected.torn},
                                  {RTE_BLOCK_MODE_START, expected.start},
                                  {RTE_BLOCK_MODE_START_SET, Values(expected.start.size(), 1)},
                                  {RTE_BLOCK_MODE_MIN, Values(expected.unknowns.size(), 0)},
                                  {RTE_BLOCK_MODE_NOMINAL, expected.nominal},
                                  {RTE_BLOCK_MODE_ACTIVE_SWITCH_INDEX, expected.switches},
                                  {RTE_BLOCK_MODE_DIRECTLY_ACTIVE_SWITCH_INDEX, expected.switches},
                                  {RTE_BLOCK_MODE_EQUATION_NOMINAL_AUTO, expected.magnitudes}};
    if (is_linear) {
      // Only the two linear blocks give a Jacobian. The values of tank_ml serve for both, as
      // tank_mr is expected to give the same slope by default.
      answers[RTE_BLOCK_MODE_EVALUATE_JACOBIAN] = {1 - unit["tank_ml.d_vap_residual"] /
                                                           unit["tank_ml.rho_computed"]};
    }
    // A solver starts from the value that each unknown has at the moment.
    for (const double unknown : expected.unknowns) {
      answers[RTE_BLOCK_MODE_INITIALIZE].push_back(unit.rte()->z[to_int(unknown)]);
    }

    // Each block has a twin for initialization at the same index, labelled "(init)3" for block
    // "3", and both must answer alike.
    rte_block_residual_t& twin = *unit.rte()->dae_init_block_residuals[index];
    EXPECT_EQ(block(index).label, std::to_string(index + 1));
    EXPECT_EQ(twin.label, "(init)" + block(index).label);
    for (rte_block_residual_t* asked : {&block(index), &twin}) {
      EXPECT_EQ(asked->n_sw, std::ssize(expected.switches));
      EXPECT_EQ(asked->Q1.size(), is_linear ? 2u : 0u);
      // Each mode is a single bit, so doubling visits them one by one. The two that are skipped
      // take x as input, and would be given the filler as a solution.
      for (int mode = 1; mode <= RTE_BLOCK_MODE_UNBOUNDED; mode *= 2) {
        if (mode == RTE_BLOCK_MODE_RESIDUAL || mode == RTE_BLOCK_MODE_WRITE_SOLUTION) continue;
        EXPECT_THAT(answer(*asked, mode), Pointwise(DoubleEq(), answers[mode]))
            << "block " << asked->label << ", mode " << mode;
      }
    }
  }
}

TEST_F(Blocks, ReportAValueBelowItsBoundButStoreIt) {
  // The length -1 would be out of bounds, but it is neither stored nor reported: tank_vr.L keeps
  // its solution of about 6.44.
  residuals(2, {1.5, -1}, kUpdate);
  EXPECT_GT(unit["tank_vr.L"], 6) << "an update of the switches does not read x";
  EXPECT_EQ(unit.log, "");

  residuals(2, {1.5, -1});
  EXPECT_EQ(occurrences(unit.log, "Out of bounds for variable"), 1);
  EXPECT_THAT(unit.log, HasSubstr("Out of bounds for variable tank_vr.L"));

  unit.rte()->rte_callbacks.log_options.log_level = kLogLevelInfo;
  // The solver is offered the bound 0 in place of -1, while the variable itself keeps -1.
  EXPECT_THAT(answer(block(2), RTE_BLOCK_MODE_INITIALIZE), ElementsAre(1.5, 0));
  EXPECT_THAT(unit.log, HasSubstr("Resetting initial value for variable tank_vr.L"));
  EXPECT_EQ(unit["tank_vr.L"], -1);

  unit.log.clear();
  // Negative zero is not below 0, and a comparison with NaN is false, so neither counts as out of
  // bounds.
  residuals(2, {-0.0, NAN});
  unit.rte()->options.block_solver_options.enforce_bounds_flag = 0;
  // Without enforcement, -1 is neither reported nor replaced by the bound.
  residuals(2, {1.5, -1});
  EXPECT_THAT(answer(block(2), RTE_BLOCK_MODE_INITIALIZE), ElementsAre(1.5, -1));
  EXPECT_EQ(unit.log, "");
}

TEST_F(Blocks, KeepTheWallFormulaUntilTheirSwitchIsUpdated) {
  const double hoop = 404000 * 2.2 / 410e6;  // Per metre of radius.
  // The length is now 0, but the switch still says cylinder, so the wall keeps the factor 0.86.
  // The volume has no such switch and is already that of a sphere with radius 1.
  EXPECT_THAT(residuals(8, {1, 0}),
              ElementsAre(DoubleEq(0.86 * hoop + 1 - unit["tank_mr.layer2.r_inner"]),
                          DoubleEq(4 * pi / 3 - unit["tank_mr.V_inner"])));
  // The radius is still 1, as this x is not read. The switch turns off at length 0, and the wall
  // becomes that of a sphere, hoop / 2.
  residuals(8, {0, 0}, kUpdate);
  EXPECT_DOUBLE_EQ(unit["tank_mr.layer1.thickness"], hoop / 2);
  // The range covers indices 676 to 679. Only the last one, the switch of this block, may have
  // changed.
  EXPECT_EQ(Values(&unit.rte()->z[676], &unit.rte()->z[680]), (Values{1, 1, 1, 0}));

  unit["tank_mr.layer1.neglectThickness"] = RTE_TRUE;
  // Without a wall, the first equation compares the radius 2 directly with the inner radius of the
  // next layer.
  EXPECT_EQ(residuals(8, {2, 1})[0], 2 - unit["tank_mr.layer2.r_inner"]);
}

TEST_F(Blocks, ChooseTheConvectionCorrelationByLengthOrSwitch) {
  // At a Prandtl number of 0.71.
  const auto sphere = [](double Ra) { return 2 + 0.4545 * std::pow(Ra, 0.25); };
  const auto cylinder = [](double Ra) { return std::pow(0.6 + 0.3213 * std::pow(Ra, 1 / 6.0), 2); };

  // The block of tank_vl looks at the length itself on each evaluation. A negative one selects the
  // sphere, and 0 already selects the cylinder.
  unit["tank_vl.L"] = -1;
  residuals(1, {280});
  EXPECT_NEAR(unit["tank_vl.Nu_UD"] / sphere(unit["tank_vl.R_ad"]), 1, 5e-4);
  unit["tank_vl.L"] = 0;
  residuals(1, {280});
  EXPECT_NEAR(unit["tank_vl.Nu_UD"] / cylinder(unit["tank_vl.R_ad"]), 1, 5e-4);

  // The block of tank_vr goes by the stored switch instead: its positive length has no effect
  // until an update turns the switch on again.
  unit.rte()->z[676] = RTE_FALSE;
  residuals(3, {280});
  EXPECT_NEAR(unit["tank_vr.Nu_UD"] / sphere(unit["tank_vr.R_ad"]), 1, 5e-4);
  residuals(3, {0}, kUpdate);
  EXPECT_NEAR(unit["tank_vr.Nu_UD"] / cylinder(unit["tank_vr.R_ad"]), 1, 5e-4);
}

TEST_F(Blocks, QuoteTheirOwnTankInADomainWarning) {
  unit["tank_mr.Pr"] = 0;
  double x = 280;
  EXPECT_EQ(rte_block_residual(&block(9), &x, nullptr, RTE_BLOCK_MODE_WRITE_SOLUTION), 0);
  // Dividing by a Prandtl number of 0 is only warned of, and the request still succeeds. Blocks of
  // the same form exist for each tank, so the quoted expression must name tank_mr.
  EXPECT_EQ(occurrences(unit.log, "<DivideByZero"), 2) << unit.log;
  EXPECT_THAT(unit.log, HasSubstr("(0.559 / tank_mr.Pr)"));
}

TEST_F(Blocks, GiveTheSlopeOfTheMassBalanceAsItsJacobian) {
  unit["tank_ml.rho_computed"] = 70;
  unit["tank_ml.d_vap_residual"] = 1.4;
  // With the residual vapour excluded the slope is 1 - 1.4 / 70 = 0.98, otherwise it is 1.
  for (const auto& [exclude, slope] : {std::pair{RTE_TRUE, 0.98}, {RTE_FALSE, 1.0}}) {
    unit["tank_ml.excludeResidual"] = exclude;
    EXPECT_THAT(answer(block(4), RTE_BLOCK_MODE_EVALUATE_JACOBIAN), ElementsAre(DoubleEq(slope)));
    // The block is linear, so a step from 0 to 1 gives the slope exactly but for rounding. The
    // residual falls as the unknown grows, which is why the value at 1 is subtracted from that at
    // 0.
    EXPECT_NEAR(residuals(4, {0})[0] - residuals(4, {1})[0], slope, 1e-12);
  }
}

}  // namespace
}  // namespace tarnwick::test

/*
 * Exercises the bridge between the block functions of a model and the solvers. A block function is
 * called with a mode that tells it to name its variables, give residuals or update its discrete
 * values. At an event the bridge alternates between solving and updating until the discrete values
 * settle; between events, or inside another solve, they stay frozen. Further tests cover recovery
 * from model errors, what is kept from one solve to the next, and directional derivatives, which
 * pass their seeds and results through `dz`.
 */
#include "rte/blocks/bridge/block_residual.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "rte/blocks/bridge/discrete_iteration.h"
#include "rte/instance/try_point.h"
#include "rte/support/value_reference.h"
#include "tests/harness/allocation_counter.h"
#include "tests/harness/recorded_log.h"
#include "tests/rte/blocks/unit_with_blocks.h"

namespace tarnwick::test {
namespace {

using ::testing::AllOf;
using ::testing::ContainsRegex;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Puts the saturation on its upper branch.
void start_saturated(const UnitWithBlocks& unit, double wanted) {
  // The solver starts from this value and this switch, so both must be set before the solve.
  algebraics(unit.rte())[0] = 5;
  rte_get_sw(unit.rte())[0] = RTE_TRUE;
  input(unit.rte()) = wanted;
}

TEST(DiscreteIteration, FindsTheBranchThatHoldsTheSolutionAtEveryLogLevel) {
  // Debug logging adds a trace, which must not alter the path to the solution.
  for (const int level : {kLogLevelWarning, kLogLevelDebug}) {
    for (const auto& [wanted, solution] : {std::pair{1.2, 3.0}, {-1.2, -3.0}, {0.5, 0.5}}) {
      const UnitWithBlocks unit({kSaturation}, level);
      start_saturated(unit, wanted);
      ASSERT_EQ(unit.solve_at_event(), 0) << unit.log;
      EXPECT_NEAR(algebraics(unit.rte())[0], solution, 1e-12);
      if (level == kLogLevelWarning) continue;
      // Only 0.5, whose solution lies on the middle branch, needs the enhanced iteration. For 1.2
      // the initial branch is already right, so no switch is logged as changing.
      EXPECT_EQ(occurrences(unit.log, "using enhanced fixed point iteration"), wanted == 0.5);
      EXPECT_EQ(occurrences(unit.log, "x &gt; 0") > 0, wanted != 1.2) << unit.log;
    }
  }
}

TEST(DiscreteIteration, DoesNotRunBetweenEventsOrInsideAnotherSolve) {
  const UnitWithBlocks unit({kSaturation});
  start_saturated(unit, 0.5);
  EXPECT_EQ(unit.solve(), 0);
  // With the switches frozen on the upper branch, the equation gives x = 10 * 0.5 - 9 = -4, a
  // point that does not belong to that branch.
  EXPECT_NEAR(algebraics(unit.rte())[0], -4, 1e-12);

  // A level above 0 marks a solve in progress. The inner one must leave the discrete variables
  // alone and restore the level it found.
  unit.rte()->block_level = 1;
  EXPECT_EQ(unit.solve_at_event(), 0);
  EXPECT_NEAR(algebraics(unit.rte())[0], -4, 1e-12);
  EXPECT_EQ(unit.rte()->block_level, 1);
}

TEST(DiscreteIteration, ChecksATrialPointWithoutATrace) {
  const UnitWithBlocks unit({kSaturation});
  start_saturated(unit, 1.2);
  ASSERT_EQ(unit.solve(), 0);
  // The check has to put the trial value into the store to update the switches, so the whole store
  // is compared afterwards.
  const std::vector<double> before = unit.rte()->z;
  for (auto [x, change] : {std::pair{2.0, kNothingChanges}, {0.0, kSwitchesChange}}) {
    EXPECT_EQ(rte_block_check_discrete_variables_change(unit.block(), &x), change);
    EXPECT_EQ(unit.rte()->z, before);
  }
}

// An integer that follows from its previous value, and a discrete real that is half of it.
template <double (*Next)(double)>
int recurrence(rte_t* rte, rte_real_t* x, rte_real_t*, int mode) {
  // In the query modes `x` is no vector of unknowns but the place for the answer, one reference
  // per discrete variable.
  if (mode == RTE_BLOCK_MODE_NON_REAL_VALUE_REFERENCE) {
    x[0] = rte_get_value_ref_from_index(rte->offs_integer_d, RTE_INTEGER);
  }
  if (mode == RTE_BLOCK_MODE_DISCRETE_REAL_VALUE_REFERENCE) x[0] = rte->offs_real_d;
  // The update is a flag that may be combined with another mode, so it is tested as a bit. The new
  // value depends on the previous one, so each round moves it on by one step.
  if ((mode & RTE_BLOCK_MODE_UPDATE_SWITCHES) != 0) {
    *rte_get_integer_d(rte) = Next(rte->z[rte->offs_pre_integer_d]);
    *rte_get_real_d(rte) = *rte_get_integer_d(rte) / 2;
  }
  return 0;
}

double count_to_five(double i) { return std::min(i + 1, 5.0); }
double count_forever(double i) { return i + 1; }
double toggle(double i) { return 1 - i; }

// The integer rises by one per round until it stays at 5. Stopping as soon as the equations hold
// would be too early; the previous values must equal the current ones.
TEST(DiscreteIteration, GoesOnUntilThePreviousValuesHaveCaughtUp) {
  const UnitWithBlocks unit({{.F = recurrence<count_to_five>, .n_dr = 1, .n_nr = 1}},
                            kLogLevelInfo);
  ASSERT_EQ(unit.solve_at_event(), 0);
  EXPECT_EQ(unit.rte()->z[unit.rte()->offs_pre_integer_d], 5);
  EXPECT_EQ(unit.rte()->z[unit.rte()->offs_pre_real_d], 2.5);
  EXPECT_EQ(occurrences(unit.log, "name=\"discrete_real\""), 5);
  EXPECT_EQ(occurrences(unit.log, "name=\"integer\""), 10);
}

// Both blocks fail, for different reasons. The counter never repeats a state, so only the limit
// stops it, while the toggle returns to an earlier state and is caught at iteration 3.
TEST(DiscreteIteration, GivesUpAtItsLimitOrAsSoonAsItSeesALoop) {
  const UnitWithBlocks unit({{.F = recurrence<count_forever>, .n_dr = 1, .n_nr = 1},
                             {.F = recurrence<toggle>, .n_dr = 1, .n_nr = 1}},
                            kLogLevelInfo);
  EXPECT_EQ(unit.solve_at_event(0), 1);
  EXPECT_EQ(*rte_get_integer_d(unit.rte()), 31);
  EXPECT_THAT(unit.log,
              AllOf(HasSubstr("TooManyEventIterations"), Not(HasSubstr("infinite loop"))));

  EXPECT_EQ(unit.solve_at_event(1), 1);
  EXPECT_THAT(unit.log, ContainsRegex("Detected infinite loop[^0-9]*3[^0-9]"));
}

// x = 1, or 2 once a string says that x is positive.
int worded(rte_t* rte, rte_real_t* x, rte_real_t* residual, int mode) {
  const int index = static_cast<int>(rte->z_t.strings.offs.w);
  rte_string_t& sign = rte_get_string_z(rte)[index];
  exchange_variables(rte, x, 1, mode);
  if (mode == RTE_BLOCK_MODE_STRING_VALUE_REFERENCE) {
    x[0] = rte_get_value_ref_from_index(index, RTE_STRING);
  }
  if ((mode & RTE_BLOCK_MODE_UPDATE_SWITCHES) != 0) sign = algebraics(rte)[0] > 0 ? "positive" : "";
  // For residuals b - A x the block supplies A, so the entry is +1 although the residual falls
  // with x.
  if (mode == RTE_BLOCK_MODE_EVALUATE_JACOBIAN) residual[0] = 1;
  if (mode == RTE_BLOCK_MODE_RESIDUAL) residual[0] = (sign.empty() ? 1 : 2) - x[0];
  return 0;
}

// The first solve gives x = 1 with an empty string, and the update then sets it to "positive". If
// strings were left out of the comparison, the iteration would stop at 1 instead of 2.
TEST(DiscreteIteration, SolvesAgainWhenOnlyAStringHasChanged) {
  const UnitWithBlocks unit({{.F = worded, .n = 1, .n_str = 1}});
  ASSERT_EQ(unit.solve_at_event(), 0);
  EXPECT_EQ(algebraics(unit.rte())[0], 2);
  EXPECT_EQ(rte_get_string_z(unit.rte())[unit.rte()->z_t.strings.offs.wp], "positive");
}

// Raises an error in the mode that the last algebraic variable names.
int fragile(rte_t* rte, rte_real_t* x, rte_real_t* residual, int mode) {
  // The third algebraic variable is no unknown of this block, so the test can use it to choose
  // where the error occurs.
  if (mode == algebraics(rte)[2]) rte_throw();
  return saturation(rte, x, residual, mode);
}

TEST(BlockBridge, TurnsAnErrorOfTheModelIntoAFailedSolveAndRecovers) {
  for (const int mode : {RTE_BLOCK_MODE_ACTIVE_SWITCH_INDEX, RTE_BLOCK_MODE_RESIDUAL,
                         RTE_BLOCK_MODE_RESIDUAL | RTE_BLOCK_MODE_UPDATE_SWITCHES}) {
    const UnitWithBlocks unit({{.F = fragile, .n = 1, .n_sw = 2}});
    start_saturated(unit, -1.2);
    algebraics(unit.rte())[2] = mode;
    EXPECT_NE(unit.solve_at_event(), 0) << mode;
    // If the error left the level raised, the next solve would count as nested and skip the
    // discrete iteration that it needs to reach -3.
    EXPECT_EQ(unit.rte()->block_level, 0);

    algebraics(unit.rte())[2] = 0;
    EXPECT_EQ(unit.solve_at_event(), 0) << mode;
    EXPECT_NEAR(algebraics(unit.rte())[0], -3, 1e-12);
  }
}

TEST(BlockBridge, CountsTheDirectBooleansAfreshWhenAFirstSolveIsRepeated) {
  const auto flag = [](rte_t* rte, rte_real_t* x, rte_real_t*, int mode) {
    // The boolean is reported in both queries, as a discrete variable and as a direct one.
    if (mode == RTE_BLOCK_MODE_NON_REAL_VALUE_REFERENCE ||
        mode == RTE_BLOCK_MODE_DIRECT_NON_REAL_VALUE_REFERENCE) {
      x[0] = rte_get_value_ref_from_index(rte->offs_boolean_d, RTE_BOOLEAN);
    }
    return 0;
  };
  const UnitWithBlocks unit({{.F = flag, .n_nr = 1}});
  unit.solve();
  // Sets the block back to its first solve, in which the references are collected again. Appending
  // to the old lists would give two entries where one is expected.
  unit.block()->init = 1;
  unit.solve();
  EXPECT_EQ(unit.block()->n_direct_bool, 1);
  EXPECT_THAT(unit.block()->nr_pre_index, ElementsAre(unit.rte()->offs_pre_boolean_d));
}

TEST(BlockBridge, FactorizesAgainAfterAParameterHasBeenSet) {
  const UnitWithBlocks unit({kQuotient});
  for (const double divisor : {2.0, 3.0}) {
    // With the factors from the divisor 2 still in use, the second solve would miss 6 / 3 = 2.
    ASSERT_EQ(unit.set(kFirstParameter, divisor), fmi2OK);
    ASSERT_EQ(unit.solve(), 0);
    EXPECT_EQ(algebraics(unit.rte())[0], 6 / divisor);
  }
}

// The first round may set up its work space and is expected to allocate. The second solves with
// another input and must manage with what is there.
TEST(BlockBridge, AllocatesNothingAfterTheFirstSolve) {
  const UnitWithBlocks unit({kSaturation, kRoot});
  for (const bool first : {true, false}) {
    int failures = 0;
    const std::size_t allocations = allocations_in([&] {
      start_saturated(unit, 0.5);
      // Results are gathered here and asserted outside, so that the checks do not enter the count.
      failures |= unit.solve_at_event(0);
      input(unit.rte()) = first ? 4 : 9;
      failures |= unit.solve(1);
    });
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(allocations > 0, first);
  }
}

// The derivatives of `root`. Those of its variables are kept in `dz`.
int root_derivative(rte_t* rte, rte_real_t* x, rte_real_t* dx, rte_real_t*, rte_real_t* dRes,
                    int mode) {
  if (mode == algebraics(rte)[2]) rte_throw();
  if (mode == RTE_BLOCK_MODE_INITIALIZE) return root(rte, x, nullptr, mode);
  // The block equations are x^2 = u and x y = 6. Their differentials are 2 x dx - du and y dx + x
  // dy, with du taken from the seed of the first parameter.
  const std::span<double> dw = rte->dz.subspan(rte->offs_real_w, 2);
  std::copy_n(dx, 2, dw.begin());
  // When a solution is written back, storing the derivatives is all there is to do.
  if (mode == RTE_BLOCK_MODE_WRITE_SOLUTION) return 0;
  dRes[0] = 2 * x[0] * dw[0] - rte->dz[kFirstParameter];
  dRes[1] = x[1] * dw[0] + x[0] * dw[1];
  return 0;
}

class BlockDerivative : public ::testing::Test {
 protected:
  // The derivatives of x and y with respect to the input at the given point.
  std::vector<double> derivatives_at(double x, double y, int expected_result = 0) {
    // The point is set directly and not solved for, so a test may choose one where the Jacobian is
    // singular or out of date.
    algebraics(rte)[0] = x;
    algebraics(rte)[1] = y;
    rte->dz[kFirstParameter] = 1;
    EXPECT_EQ(rte_ode_unsolved_block_dir_der(rte, unit.block()), expected_result);
    // The active index must be back at 0 after a failure too.
    EXPECT_EQ(rte->dz_active_index, 0);
    return {rte->dz[rte->offs_real_w], rte->dz[rte->offs_real_w + 1]};
  }

  // Declared before `rte`, which is initialized from it.
  const UnitWithBlocks unit{
      {{.F = root, .dF = root_derivative, .kind = RTE_KINSOL_SOLVER, .n = 2}}};
  rte_t* rte = unit.rte();
};

// x = sqrt(u) and y = 6 / sqrt(u) have the derivatives 1 / (2 sqrt(u)) and -3 / sqrt(u)^3.
TEST_F(BlockDerivative, FollowsTheImplicitFunctionAndReusesFactorsOnRequest) {
  rte->cached_block_jacobians = 1;
  EXPECT_THAT(derivatives_at(2, 3), ElementsAre(0.25, -0.375));
  // At (1, 6) the true derivatives are 0.5 and -3. The values from (2, 3) show that the old
  // factors were used, and clearing the flag forces new ones.
  EXPECT_THAT(derivatives_at(1, 6), ElementsAre(0.25, -0.375));
  rte->cached_block_jacobians = 0;
  EXPECT_THAT(derivatives_at(1, 6), ElementsAre(DoubleNear(0.5, 1e-15), DoubleNear(-3, 1e-15)));
}

TEST_F(BlockDerivative, FallsBackOnLeastSquaresWhereTheJacobianIsSingular) {
  // The equations become 0 = 1 and 3 dx = 0. The least-squares solution of smallest norm is dx =
  // dy = 0.
  EXPECT_THAT(derivatives_at(0, 3), ElementsAre(0, 0));
  EXPECT_THAT(unit.log, HasSubstr("SingularJacobian"));
}

TEST_F(BlockDerivative, FailsWhenAnyOfItsEvaluationsDoes) {
  // Each value makes the derivative function throw in a different mode.
  for (const int mode : {1, 2, 4, 8}) {
    algebraics(rte)[2] = mode;
    derivatives_at(2, 3, -1);
  }
}

TEST_F(BlockDerivative, FailsWhenTheLeastSquaresSolveDoes) {
  unit.block()->evaluate_jacobian = [](rte_block_residual_t*, rte_real_t* jacobian) {
    // Stored by columns, the zero first column makes the factorization fail, and the NaN then
    // defeats the least-squares solve as well.
    std::ranges::copy(std::initializer_list<double>{0, 0, NAN, 1}, jacobian);
    return 0;
  };
  derivatives_at(2, 3, -1);
  EXPECT_THAT(unit.log, HasSubstr("DGELSS failed"));
}

TEST_F(BlockDerivative, ForASolverLeavesTheInstancesSeedAside) {
  double x[] = {2, 3}, dx[] = {1, 0}, dRes[2];
  rte->dz[kFirstParameter] = 1;
  ASSERT_EQ(rte_block_dir_der(unit.block(), x, dx, nullptr, dRes, RTE_BLOCK_MODE_RESIDUAL), 0);
  // The product of the Jacobian and (1, 0) is (2 * 2, 3) = (4, 3). With the seed of the instance
  // included, the first entry would be 3, so it is set aside for the call and put back afterwards.
  EXPECT_THAT(dRes, ElementsAre(4, 3));
  EXPECT_EQ(rte->dz[kFirstParameter], 1);
}

TEST(BlockJacobian, OfALinearBlockAgreesWithCentralDifferences) {
  const UnitWithBlocks unit({kQuotient});
  input(unit.rte()) = 2;
  double jacobian = 0, x = -3;
  ASSERT_EQ(unit.block()->evaluate_jacobian(unit.block(), &jacobian), 0);
  EXPECT_EQ(jacobian, -2);

  ::testing::internal::CaptureStdout();
  // The residual is linear and the numbers are short binary fractions, so the central difference
  // is exact. The result goes to standard output, and x must be restored after it has been
  // shifted.
  EXPECT_EQ(rte_block_jacobian_fd(unit.block(), &x, 0.125, 1), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "-2.000000000000e+00\n");
  EXPECT_EQ(x, -3);
}

}  // namespace
}  // namespace tarnwick::test

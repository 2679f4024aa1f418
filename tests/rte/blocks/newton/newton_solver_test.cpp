// Whole solves: published problems, every option, and what happens when there is no solution.
#include "rte/blocks/newton/newton_solver.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "rte/blocks/newton/perturbation.h"
#include "rte/blocks/newton/residual.h"
#include "tests/harness/allocation_counter.h"
#include "tests/rte/blocks/newton/newton_block.h"

namespace tarnwick::test {
namespace {

using testing::ElementsAre;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A first solve counts as one second after a completed step, which from this time on is near it.
constexpr double kLateStart = 200;

class PublishedSystem : public testing::TestWithParam<NonlinearSystem> {};

TEST_P(PublishedSystem, IsSolvedFromItsStandardStart) {
  NewtonBlock block(definition_of(GetParam()));
  ASSERT_EQ(block.initialize(), 0) << block.log.text();
  EXPECT_LT(GetParam().residual_norm(block.values), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Newton, PublishedSystem,
                         testing::ValuesIn(nonlinear_systems_except(
                             {"Chebyquad8", "FreudensteinRoth", "BrownAlmostLinear"})),
                         testing::PrintToStringParamName());

TEST(NewtonSolver, FailsAndSaysWhyWhenThereIsNoRoot) {
  for (const double time : {0.0, kLateStart}) {
    NewtonBlock block(definition_of(nonlinear_system("Chebyquad8")));
    EXPECT_NE(block.initialize(time), 0);
    EXPECT_EQ(block.logged("Could not converge even after re-scaling"), 1);
  }
}

TEST(NewtonSolver, DoesNotLetTheScalesOfAnEarlierSolveHideThatTheRootIsGone) {
  // At the first root the scale is 5e-9, under which the least residual of x^2 + 1 would pass.
  double square = 1e8;
  const auto residual = [&](In x, Out f) { f[0] = x[0] * x[0] - square; };
  NewtonBlock block({.start = {9000}, .residual = always_succeeding(residual)});
  ASSERT_EQ(block.initialize(), 0);
  square = -1;
  EXPECT_NE(block.solve(1), 0);
}

TEST(NewtonSolver, KeepsNegativeLimitsOffTheStandardErrorOfTheHost) {
  Options options = {.step_limit_factor = -1, .max_iter = -1, .max_iter_no_jacobian = -1};
  options.res_tol = options.min_tol = -1;
  testing::internal::CaptureStderr();
  NewtonBlock(shifted({1}, {3}), options).initialize();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(NewtonSolver, DoesNotLetTheScalesOfAFailedRunHideThatThereIsNoRoot) {
  // The first run ends near 2500, where the scale is 8e-8.
  const auto residual = [](In x, Out f) { f[0] = x[0] * x[0] + 1; };
  NewtonBlock block({.start = {1e7}, .residual = always_succeeding(residual)},
                    {.max_iter = 12, .max_iter_no_jacobian = 1});
  EXPECT_NE(block.initialize(), 0);
}

TEST(NewtonSolver, DoesNotLetAnInfiniteSlopeHideThatThereIsNoRoot) {
  const auto residual = [](In x, Out f) { f[0] = std::sqrt(x[0]) + 1; };
  BlockDefinition definition = {.start = {0}, .residual = always_succeeding(residual), .min = {0}};
  definition.directional_derivative = [](In x, In dx, Out df) {
    df[0] = dx[0] / (2 * std::sqrt(x[0]));
    return 0;
  };
  EXPECT_NE(NewtonBlock(definition).initialize(), 0);
}

struct Setting {
  std::string name;
  Options options;

  friend void PrintTo(const Setting& setting, std::ostream* out) { *out << setting.name; }
};

std::vector<Setting> every_option_value() {
  std::vector<Setting> all = {{"Defaults", {}}};
  const auto vary = [&]<class T>(const char* name, T Options::*option,
                                 std::initializer_list<int> values) {
    for (const int value : values) {
      all.push_back({name + std::to_string(value), {}});
      all.back().options.*option = static_cast<T>(value);
    }
  };
  vary("ExitCriterion", &Options::solver_exit_criterion_mode, {0, 1, 2});
  vary("JacobianUpdate", &Options::jacobian_update_mode, {0, 1});
  vary("JacobianCalculation", &Options::jacobian_calculation_mode, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  vary("ResidualScaling", &Options::residual_equation_scaling_mode, {0, 2, 3, 4, 5});
  vary("VariableScaling", &Options::iteration_variable_scaling_mode, {0, 2});
  vary("ActiveBounds", &Options::active_bounds_mode, {1});
  vary("Experimental", &Options::experimental_mode, {1, 2, 8, 32, 2048, 4096});
  vary("JacobianInterval", &Options::max_iter_no_jacobian, {1, 4, 7, 9});
  vary("StepLimit", &Options::step_limit_factor, {1});
  vary("EnforceBounds", &Options::enforce_bounds_flag, {0});
  vary("Equilibration", &Options::use_jacobian_equilibration_flag, {1});
  vary("RescaleEachStep", &Options::rescale_each_step_flag, {1});
  vary("CheckCondition", &Options::check_jac_cond_flag, {1});
  vary("FromLastStep", &Options::start_from_last_integrator_step, {1});
  vary("BrentIn1d", &Options::use_Brent_in_1d_flag, {1});
  all.push_back({"BrentFromNewtonSteps", {.use_Brent_in_1d_flag = 1, .use_newton_for_brent = 1}});
  return all;
}

// The first Newton step for a radius of 5 goes to (5.8, 7.7), beyond the maxima.
BlockDefinition bounded_circle_and_line(const double& radius) {
  BlockDefinition block = circle_and_line(radius);
  block.min = {0.5, 0.5};
  block.max = {4.5, 7};
  block.nominal = {2, 3};
  block.residual_nominal = {1000, 1};
  block.jacobian = [](const double* x, double** jac, int mode) {
    const bool values = mode == RTE_BLOCK_JACOBIAN_MODE_VALUES;
    jac[0][0] = values ? 2000 * x[0] : 1;
    jac[1][0] = values ? 2000 * x[1] : 1;
    jac[0][1] = values ? 4 : 1;
    jac[1][1] = values ? -3 : 1;
    return 0;
  };
  return block;
}

class OptionValue : public testing::TestWithParam<Setting> {};

TEST_P(OptionValue, FollowsAMovingRootWithoutAllocatingAndAlikeAtEveryLogLevel) {
  double radius = 5;
  NewtonBlock quiet(bounded_circle_and_line(radius), GetParam().options, 0);
  NewtonBlock verbose(bounded_circle_and_line(radius), GetParam().options, kLogLevelDebug);
  ASSERT_EQ(quiet.initialize(), 0) << quiet.log.text();
  ASSERT_EQ(verbose.initialize(), 0);
  EXPECT_THAT(quiet.values, is_near({3, 4}, 1e-5));
  quiet.calls[RTE_BLOCK_MODE_INITIALIZE] = 0;  // Or the fixture would allocate its counter.

  for (const double time : {1.0, 2.0}) {
    radius += 1;
    EXPECT_EQ(allocations_in([&] { EXPECT_EQ(quiet.complete_step() + quiet.solve(time), 0); }), 0U);
    EXPECT_THAT(quiet.values, is_near({0.6 * radius, 0.8 * radius}, 1e-5));
    EXPECT_EQ(verbose.complete_step() + verbose.solve(time), 0);
    EXPECT_EQ(verbose.values, quiet.values);
    EXPECT_EQ(verbose.get()->nb_fevals, quiet.get()->nb_fevals);
  }
  EXPECT_EQ(verbose.logged("<NewtonSolve>"), verbose.nodes("NewtonSolve"));
  EXPECT_EQ(verbose.logged("rte_log"), 0) << "The log reports a misuse.";
}

TEST_P(OptionValue, FindsNoRootWhereThereIsNone) {
  if (GetParam().options.solver_exit_criterion_mode == rte_exit_criterion_step) {
    GTEST_SKIP() << "Under the step criterion a small step is convergence, whatever the residual.";
  }
  const bool scaled =
      GetParam().options.residual_equation_scaling_mode != rte_residual_scaling_none;
  // Without residual scales the Newton solver stops short of the far least values, as a
  // small step, without an error.
  for (const auto& [systems, logs_error] :
       {std::pair(all_rootless_systems(), true), std::pair(far_rootless_systems(), scaled)}) {
    for (const NonlinearSystem& system : systems) {
      for (const double time : {0.0, kLateStart}) {
        SCOPED_TRACE(testing::Message() << system.name << " at " << time);
        NewtonBlock block(definition_of(system), GetParam().options);
        EXPECT_NE(block.initialize(time), 0) << "|f| " << largest_residual(system, block.values);
        EXPECT_NE(block.solve(time + 1), 0) << "|f| " << largest_residual(system, block.values);
        if (logs_error) {
          EXPECT_THAT(block.log.text(), testing::HasSubstr(R"(category="error")"));
        }
      }
    }
  }
}

// The largest |x_j - root_j|.
double distance(In x, const std::vector<double>& root) {
  double largest = 0;
  for (std::size_t j = 0; j < root.size(); ++j) {
    if (!(std::abs(x[j] - root[j]) <= largest)) largest = std::abs(x[j] - root[j]);
  }
  return largest;
}

// Beside the table above: real roots at which the residual passes only by its slope or terms, each
// judged by its distance from the root in closed form.
TEST_P(OptionValue, FindsTheRootWhereThereIsOne) {
  if (GetParam().options.residual_equation_scaling_mode == rte_residual_scaling_none) {
    GTEST_SKIP() << "Without residual scales a residual is judged as it is, and none of these "
                    "passes within the tolerance of its own units.";
  }
  for (const auto& [system, root, tolerance, stops_short, unconfirmed] : rooted_systems()) {
    if (stops_short != nullptr && stops_short(GetParam().options)) continue;
    if (unconfirmed != nullptr && unconfirmed(GetParam().options)) continue;
    for (const double time : {0.0, kLateStart}) {
      SCOPED_TRACE(testing::Message() << system.name << " at " << time);
      NewtonBlock block(definition_of(system), GetParam().options);
      EXPECT_EQ(block.initialize(time), 0) << block.log.text();
      EXPECT_LE(distance(block.values, root), tolerance);
    }
  }
}

// On the way to the least |f| the iterates go far off, where the residual falls toward 0 beside
// terms that grow, and scales taken there judge it ever smaller. Whatever a solve accepts must be a
// root by the system's own residual, or, near a completed step, within a hundred tolerances of
// one: the equations have unit coefficients, so their tolerance is that of the variables.
TEST_P(OptionValue, AcceptsOnlyAPointThatScalesTakenThereJudgeARoot) {
  if (GetParam().options.solver_exit_criterion_mode == rte_exit_criterion_step) {
    GTEST_SKIP() << "Under the step criterion a small step is convergence, whatever the residual.";
  }
  for (const int n : {2, 3, 10, 20, 30, 69, 76, 100}) {
    const NonlinearSystem system = drifting_cycle(n);
    for (const double time : {0.0, kLateStart}) {
      SCOPED_TRACE(testing::Message() << system.name << " at " << time);
      NewtonBlock block(definition_of(system), GetParam().options);
      const int status = block.initialize(time);
      const bool less_accurate = block.nodes("AcceptedLessAccurateSolution") != 0;
      const double tolerance = (less_accurate ? 100 : 1) * block.options.res_tol;
      EXPECT_TRUE(status != 0 || largest_residual(system, block.values) <= tolerance)
          << "|f| " << largest_residual(system, block.values) << " at x_1 " << block.values[0];
      EXPECT_TRUE(!less_accurate || time == kLateStart);
    }
  }
}

// f_0 = size (x_0^2 - 2) and f_1 = x_1 - x_0, with the root (sqrt 2, sqrt 2).
template <double Size>
void square_root_of_two(In x, Out f) {
  f[0] = Size * (x[0] * x[0] - 2);
  f[1] = x[1] - x[0];
}

// Roots at which a residual above the tolerance of its nominal passes by its slope, as the
// rootless points above do. Each is judged by its distance from the root.
TEST(NewtonSolver, KeepsARootThatOnlyItsSlopeJudgesWithinTheTolerance) {
  const Options coarse = {.res_tol = 1e-2, .min_tol = 1e-2};
  const double root = std::sqrt(2.0);
  const struct {
    NonlinearSystem system;
    Options options;
    std::vector<double> root;
    double tolerance;  // Of the variables.
  } cases[] = {
      // The residual is lost in the rounding errors of terms of 1e12.
      {{"LargeTerms", {1, 1}, square_root_of_two<1e12>}, {}, {root, root}, 1e-15},
      // A coarse tolerance stops where a Newton step still shrinks the residual by much.
      {{"CoarseTolerance", {2, 2}, square_root_of_two<1e10>}, coarse, {root, root}, 1e-2},
      // In one dimension a jump across zero is where the residual changes sign.
      {{"JumpAcrossZero", {1 - 5e-9}, [](In x, Out f) { f[0] = x[0] < 1 ? -1 : 1; }},
       {},
       {1},
       1e-7},
      {{"KinkThroughZero", {0}, [](In x, Out f) { f[0] = 1e8 * std::abs(x[0] - 1) - 1; }},
       {},
       {1 - 1e-8},
       1e-15},
  };
  for (const auto& [system, options, expected, tolerance] : cases) {
    NewtonBlock block(definition_of(system), options);
    EXPECT_EQ(block.initialize(), 0) << system.name << block.log.text();
    EXPECT_THAT(block.values, is_near(expected, tolerance)) << system.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Newton, OptionValue, testing::ValuesIn(every_option_value()),
                         testing::PrintToStringParamName());

// A failed solve leaves a J that secant updates have fitted to its steps, and the next solve is to
// take new scales. From that J they would lead it astray; from one evaluated at its start it finds
// the root.
TEST(NewtonSolver, TakesNewScalesFromAJacobianEvaluatedAfterSecantUpdates) {
  NonlinearSystem system = nonlinear_system("Chebyquad7");
  std::ranges::transform(system.start, system.start.begin(), std::negate());
  for (const double time : {0.0, kLateStart}) {
    NewtonBlock block(definition_of(system),
                      {.jacobian_update_mode = rte_broyden_jacobian_update_mode});
    ASSERT_NE(block.initialize(time), 0);
    EXPECT_EQ(block.solve(time + 1), 0);
    EXPECT_LT(system.residual_norm(block.values), 1e-6);
  }
}

TEST(NewtonSolver, ChecksOnlyAFirstSolveWithARescaledRun) {
  double radius = 5;
  NewtonBlock block(circle_and_line(radius), {}, kLogLevelInfo);
  ASSERT_EQ(block.initialize(), 0);
  EXPECT_EQ(block.nodes("NewtonSolve"), 2);
  radius = 5.001;
  ASSERT_EQ(block.solve(1), 0);
  EXPECT_EQ(block.nodes("NewtonSolve"), 3);
}

TEST(NewtonSolver, HandsOneVariableToBrentAndHasNothingToIterateOnForNone) {
  NewtonBlock scalar(shifted({0}, {5}), {.use_Brent_in_1d_flag = 1});
  EXPECT_EQ(scalar.initialize(), 0);
  EXPECT_THAT(scalar.values, is_near({5}, 1e-14));
  EXPECT_EQ(scalar.get()->nb_jevals, 0);

  NewtonBlock empty(shifted({}, {}));
  EXPECT_EQ(empty.solve(), 0);
  EXPECT_EQ(empty.calls[RTE_BLOCK_MODE_WRITE_SOLUTION], 1);
}

TEST(NewtonSolver, StepsBackFromPointsWhereTheResidualFails) {
  // The full step from 3 goes to -0.3.
  NewtonBlock block({.start = {3}, .residual = [](In x, Out f) {
                       f[0] = std::log(x[0]);
                       return x[0] > 0 ? 0 : 7;
                     }});
  EXPECT_EQ(block.initialize(), 0);
  EXPECT_THAT(block.values, is_near({1}, 1e-6));
  EXPECT_EQ(block.nodes("ErrOutput"), 1);
}

TEST(NewtonSolver, NeverTakesAResidualThatFailsOrIsNaNForSmall) {
  for (const bool fails : {false, true}) {
    double radius = 5;
    NewtonBlock block(circle_and_line(radius));
    ASSERT_EQ(block.initialize(kLateStart), 0);
    radius = kNaN;
    if (fails) block.definition.residual = [](In, Out) { return 1; };
    EXPECT_NE(block.solve(kLateStart), 0);
  }
}

TEST(NewtonSolver, NeverTakesAResidualScaledByNaNForSmall) {
  NewtonBlock block(shifted({0, 0}, {1, 2}));
  ASSERT_EQ(block.initialize(), 0);
  block.values = {7, 7};
  block.options.residual_equation_scaling_mode = rte_residual_scaling_none;
  std::ranges::fill(block.get()->f_scale, kNaN);
  EXPECT_NE(block.solve(1), 0);
}

TEST(NewtonSolver, RecoversFromAFirstJacobianThatFailed) {
  bool broken = true;
  BlockDefinition definition = shifted({0, 0}, {1, 2});
  definition.directional_derivative = [&](In, In dx, Out df) {
    std::ranges::copy(dx, df.begin());
    return broken ? 3 : 0;
  };
  NewtonBlock block(definition);
  EXPECT_EQ(block.initialize(), 1);
  EXPECT_EQ(block.solve(), -1);
  EXPECT_EQ(block.logged("Jacobian evaluation failed at initial point"), 2);
  broken = false;
  EXPECT_EQ(block.solve(), 0);
  EXPECT_THAT(block.values, is_near({1, 2}, 1e-12));
}

TEST(NewtonSolver, StartsFromNominalsWhereAStartWithoutAValueFails) {
  const auto undefined_at_zero = [](In x, Out f) { f[0] = 1 / x[0] - 0.25; };
  const auto flat_at_zero = [](In x, Out f) { f[0] = std::max(x[0], 1.0) - 4; };
  for (const auto residual : {+undefined_at_zero, +flat_at_zero}) {
    const BlockDefinition definition = {
        .start = {0}, .residual = always_succeeding(residual), .nominal = {3}, .start_set = {0}};
    EXPECT_NE(NewtonBlock(definition).initialize(), 0);
    NewtonBlock block(definition, {.use_nominals_as_fallback_in_init = 1});
    EXPECT_EQ(block.initialize(), 0);
    EXPECT_THAT(block.values, is_near({4}, 1e-5));
    EXPECT_EQ(block.nodes("NominalsAsInitialGuess"), 1);
  }
}

TEST(NewtonSolver, DoesNotStartFromANominalOutsideTheBounds) {
  // The start from the nominal would be -1, which is a root.
  const auto residual = [](In x, Out f) { f[0] = 1 / x[0] + 1; };
  NewtonBlock block({.start = {0},
                     .residual = always_succeeding(residual),
                     .min = {0},
                     .max = {0.5},
                     .start_set = {0}},
                    {.use_nominals_as_fallback_in_init = 1});
  EXPECT_NE(block.initialize(), 0);
}

TEST(NewtonSolver, CanGoOnBySteepestDescentAfterAFailedRun) {
  // Two steps of half its size take x from 1 only to 2.25.
  Options options = {.step_limit_factor = 0.5,
                     .max_iter = 2,
                     .residual_equation_scaling_mode = rte_residual_scaling_none};
  EXPECT_EQ(NewtonBlock(shifted({1}, {3}), options).initialize(), KIN_MAXITER_REACHED);
  options.experimental_mode = rte_block_solver_experimental_steepest_descent;
  NewtonBlock block(shifted({1}, {3}), options);
  EXPECT_EQ(block.initialize(), 0);
  EXPECT_THAT(block.values, is_near({3}, 1e-6));
}

TEST(NewtonSolver, LeavesTheBoundsOnTheWayToARootWithinThem) {
  // From the start the slope leads below the minimum, and only from there to the root.
  const auto residual = [](In x, Out f) {
    f[0] = std::abs(x[0]) < 0.6 ? x[0] + 1 : (x[0] - 3) / 8;
  };
  const BlockDefinition definition = {
      .start = {0.5}, .residual = always_succeeding(residual), .min = {0}};
  EXPECT_NE(NewtonBlock(definition, {.max_iter_no_jacobian = 1}).initialize(), 0);

  NewtonBlock block(definition, {.max_iter_no_jacobian = 1, .start_from_last_integrator_step = 1});
  EXPECT_EQ(block.initialize(), 0);
  EXPECT_THAT(block.values, is_near({3}, 1e-6));
  EXPECT_EQ(block.nodes("NonlinearSolverIgnoreBounds"), 1);
}

TEST(NewtonSolver, RefusesARootOutsideTheBoundsAndKeepsThemAfterwards) {
  BlockDefinition definition = shifted({1, 1}, {2, -0.4});
  definition.min = {0, 0};
  NewtonBlock block(definition, {.start_from_last_integrator_step = 1});
  EXPECT_EQ(block.initialize(kLateStart), kSolutionOutOfBounds);
  EXPECT_EQ(block.options.enforce_bounds_flag, 1);

  EXPECT_NE(block.solve(kLateStart), 0);
  EXPECT_GE(block.values[1], 0);
}

// The residual is never smaller than `floor`, and is not scaled.
BlockDefinition parabola_above(double floor) {
  const auto residual = [floor](In x, Out f) { f[0] = (x[0] - 1) * (x[0] - 1) + floor; };
  return {.start = {3}, .residual = always_succeeding(residual), .residual_nominal = {1}};
}

TEST(NewtonSolver, SettlesForAHundredTolerancesOnlyNearACompletedStep) {
  const Options manual = {.residual_equation_scaling_mode = rte_residual_scaling_manual};
  NewtonBlock block(parabola_above(5e-5), manual);
  EXPECT_EQ(block.initialize(kLateStart), 0);
  EXPECT_EQ(block.nodes("AcceptedLessAccurateSolution"), 1);
  EXPECT_NE(NewtonBlock(parabola_above(5e-5), manual).initialize(0), 0);
  EXPECT_NE(NewtonBlock(parabola_above(2e-4), manual).initialize(kLateStart), 0);
}

// The allowance of a hundred tolerances holds for the solve that needed it only. The kink
// f = 2e-5 + 1000 |x - 1| has no root, but where the residuals are scaled by the slope, a Newton
// iterate beside it passes with |f| of a few 1e-5, within a hundred tolerances of its nominal.
TEST(NewtonSolver, SettlesForAHundredTolerancesInNoLaterSolve) {
  bool kink = false;
  const auto residual = [&](In x, Out f) {
    f[0] = kink ? 2e-5 + 1000 * std::abs(x[0] - 1) : (x[0] - 1) * (x[0] - 1) + 5e-5;
  };
  NewtonBlock block({.start = {3}, .residual = always_succeeding(residual)},
                    {.residual_equation_scaling_mode = rte_residual_scaling_manual});
  ASSERT_EQ(block.initialize(kLateStart), 0);
  ASSERT_EQ(block.nodes("AcceptedLessAccurateSolution"), 1);
  kink = true;
  block.options.residual_equation_scaling_mode = rte_residual_scaling_auto;
  block.values = {3};
  EXPECT_NE(block.solve(kLateStart), 0) << "|f| " << 2e-5 + 1000 * std::abs(block.values[0] - 1);
  EXPECT_EQ(block.nodes("RootNotConfirmed"), 1);
}

TEST(NewtonSolver, TakesASmallStepForConvergenceOnlyUnderTheStepCriterion) {
  // So steep that a step of 1e-7 still leaves a residual of 100.
  const auto steep = [](In x, Out f) { f[0] = 1e9 * (x[0] - 1) * (1 + 1e6 * std::abs(x[0] - 1)); };
  for (const auto criterion : {rte_exit_criterion_step_residual, rte_exit_criterion_step}) {
    NewtonBlock block({.start = {1 + 1e-6}, .residual = always_succeeding(steep)},
                      {.solver_exit_criterion_mode = criterion,
                       .residual_equation_scaling_mode = rte_residual_scaling_none});
    const bool accepts = criterion == rte_exit_criterion_step;
    EXPECT_EQ(block.initialize(), accepts ? 0 : KIN_STEP_LT_STPTOL);
    EXPECT_EQ(block.logged("The convergence criterion for step length"), accepts ? 0 : 1);
  }
}

TEST(NewtonSolver, PerturbsTheStrongestVariablesOfTheWorstResidualUntilItImproves) {
  BlockDefinition definition = shifted({0, 0, 0}, {0, 0, 0});
  definition.max = {10, 0, 10};
  NewtonBlock block(definition);
  ASSERT_EQ(block.initialize(), 0);
  block.definition.residual = always_succeeding([](In x, Out f) {
    f[0] = f[2] = 0.5;
    f[1] = x[0] + 4 * x[1] + 2 * x[2] - 6;
  });
  const auto perturb_with_slopes = [&](double first, double second, double third) {
    std::ranges::fill(block.get()->x, 0.0);
    block.get()->J(1, 0) = first;
    block.get()->J(1, 1) = second;
    block.get()->J(1, 2) = third;
    newton::refresh_residual(block.get());
    return newton::rte_perturb_worst_residual(block.get());
  };
  EXPECT_EQ(perturb_with_slopes(1, 4, 2), newton::kResidualReduced);
  EXPECT_THAT(block.values, ElementsAre(0, 0, 3)) << "The strongest is held by its maximum.";
  EXPECT_EQ(perturb_with_slopes(-1, 0, -2), -1);
  EXPECT_THAT(block.values, ElementsAre(0, 0, 0));
}

TEST(NewtonSolver, ReportsEveryShortageOfMemoryAtCreation) {
  const NewtonBlock block(shifted({0, 0}, {1, 2}));
  rte_kinsol_solver_t* created = nullptr;
  for (std::size_t allowed = 0; created == nullptr; ++allowed) {
    const MemoryShortage shortage(allowed);
    const int status = rte_kinsol_solver_new(&created, block.get());
    ASSERT_EQ(status, created == nullptr ? -1 : 0);
  }
  delete created;
}

}  // namespace
}  // namespace tarnwick::test

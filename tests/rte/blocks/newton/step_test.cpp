// Single steps: their direction where the Jacobian is singular, their limits, and the scales.
#include <cmath>

#include "rte/blocks/newton/factorization.h"
#include "rte/blocks/newton/linear_step.h"
#include "rte/blocks/newton/rescaling.h"
#include "rte/blocks/newton/step_limits.h"
#include "tests/rte/blocks/newton/newton_block.h"

namespace tarnwick::test {
namespace {

using testing::ElementsAre;
using Values = std::vector<double>;

// A block at rest in its start, from which a test asks for steps as KINSOL would.
class Stepper : public NewtonBlock {
 public:
  Stepper(const BlockDefinition& block, const Options& settings)
      : NewtonBlock(block, settings, kLogLevelVerbose) {
    EXPECT_EQ(initialize(), 0);
    log.lines.clear();
  }

  // Takes J by columns, so {1, 1024, 1, 1024} has the rows (1, 1) and (1024, 1024). Each call
  // counts as one more Jacobian of the run: what the block learned from a singular one carries
  // over to the next.
  void factorize(const Values& column_major) {
    std::ranges::copy(column_major, get()->J.data());
    newton::rte_kin_factorize_jacobian(get());
    record().force_new_J_flag = false;
  }

  // Solves for the step p that belongs to the right-hand side b, using the last factorize(). The
  // return code stays in status, so a test that expects a failure reads it there and ignores p.
  Values step_for(Values b) {
    Values p(b.size());
    status = newton::rte_kin_lsolve(get(), {p, b, norm, slope});
    return p;
  }

  Values limited(Values p) {
    Values scratch(p.size());
    newton::rte_kinsol_limit_step(get(), {p, scratch, norm, slope});
    return p;
  }

  int status = 0;
  // The limiter rescales slope in place. Starting from -1, it reads afterwards as minus the factor
  // applied to the step.
  double norm = 1, slope = -1;
};

BlockDefinition at_origin() { return shifted({0, 0}, {0, 0}); }

TEST(SingularJacobian, IsRegularizedFirstAndThenSolvedForTheShortestStep) {
  for (const int equilibrate : {0, 1}) {
    Stepper block(at_origin(), {.use_jacobian_equilibration_flag = equilibrate,
                                .rescale_after_singular_jac_flag = 1});
    // Both equations say x + y = 2. With their scales (J^T D_F^2 J + I) p = (4, 4).
    const Values J = {1, 1024, 1, 1024}, b = {2, 2048};
    block.factorize(J);
    // Brings the second row, 1024 (x + y) = 2048, back to the size of the first, so that both
    // weigh the same in the regularized system.
    block.get()->f_scale[1] = 1.0 / 1024;
    newton::rte_regularize_and_do_condition_estimate_on_scaled_jacobian(block.get());
    // J^T D_F^2 J has 2 in every entry, so by symmetry (2 + 2 + 1) p = 4 and p = 0.8, short of the
    // 1 that would solve the equation.
    EXPECT_THAT(block.step_for(b), is_near({0.8, 0.8}, 1e-14));
    EXPECT_EQ(block.get()->force_rescaling, 1);
    block.step_for(b);
    EXPECT_EQ(block.status, newton::kRecoverable) << "A second step needs a new Jacobian.";

    block.factorize(J);
    // The second singular Jacobian in a row is solved for the minimum norm: of all points on x + y
    // = 2, (1, 1) is the nearest to zero.
    EXPECT_THAT(block.step_for(b), is_near({1, 1}, 1e-12));
    // A regular Jacobian after the singular ones must again give the plain solution, 2 / 2 and
    // 2048 / 4096.
    block.factorize({2, 0, 0, 4096});
    EXPECT_THAT(block.step_for(b), is_near({1, 0.5}, 1e-14));
  }
}

TEST(SingularJacobian, ThatIsNotFiniteEndsTheRun) {
  Stepper block(shifted({0, 0, 0}, {0, 0, 0}), {});
  block.factorize(Values(9, 1.0));
  block.factorize(Values(9, 1.0));
  // The NaN is written after the factorization, so the step itself has to notice it in J.
  block.get()->J(1, 1) = std::nan("");  // LAPACK's least-squares solve may never return from this.
  block.step_for({1, 1, 1});
  EXPECT_LT(block.status, 0);
}

TEST(SingularJacobian, AtTheStartIsLeftBehindAndTurnsTheSwitchesAtAnEvent) {
  // At (0, 0) the first row of J, (x_1, x_0), is zero, and with F = (-1, 0) so is the gradient J^T
  // F: neither Newton nor descent has a direction there. The roots are (1, 1) and (-1, -1), and
  // either will do.
  const auto residual = [](In x, Out f) {
    f[0] = x[0] * x[1] - 1;
    f[1] = x[0] - x[1];
  };
  NewtonBlock block({.start = {0, 0}, .residual = always_succeeding(residual)},
                    {.use_jacobian_equilibration_flag = 1});
  EXPECT_EQ(block.solve_at_event(), 0);
  EXPECT_NEAR(std::abs(block.values[0]), 1, 1e-6);
  EXPECT_EQ(block.nodes("ZeroRow"), 1);
  EXPECT_EQ(block.nodes("ZeroGradient"), 1);
  EXPECT_EQ(block.calls[RTE_BLOCK_MODE_RESIDUAL | RTE_BLOCK_MODE_UPDATE_SWITCHES], 1);
}

TEST(SingularJacobian, IsNotAssumedOfAColumnLostInRounding) {
  // Next to 1e9, a change of less than 6e-8 is lost.
  const auto residual = [](In x, Out f) {
    f[0] = x[0] - 1;
    // The slope in x[1] is 1, but a small increment leaves the rounded sum as it was, so the
    // difference shows a zero column. It has to be found again with a larger change, not
    // regularized away.
    f[1] = (1e9 + x[1]) - (1e9 + 2);
  };
  NewtonBlock block({.start = {0, 0}, .residual = always_succeeding(residual)}, {}, kLogLevelInfo);
  EXPECT_EQ(block.initialize(), 0);
  EXPECT_THAT(block.values, is_near({1, 2}, 1e-5));
  EXPECT_GE(block.nodes("ZeroColumnJacobianUpdate"), 1);
  EXPECT_EQ(block.nodes("Regularization"), 0);
}

TEST(Condition, IsEstimatedWithoutHarmToTheFactors) {
  Stepper block(at_origin(), {.use_jacobian_equilibration_flag = 1});
  block.factorize({1, 0, 0, 1e-4});
  EXPECT_NEAR(newton::rte_calculate_jacobian_condition_number(block.get()), 1e4, 1e-8);
  newton::rte_kinsol_log_jacobian_cond_nbr(block.get());
  // The exact solution of the diagonal system, 1 / 1 and 1 / 1e-4, shows that the factors survived
  // both calls above.
  EXPECT_THAT(block.step_for({1, 1}), is_near({1, 1e4}, 1e-9));
}

TEST(Condition, BeyondTheToleranceGivesAStepFromTheCurrentJacobian) {
  Stepper block(at_origin(), {});
  block.factorize({1, 1, 1, 1});
  block.factorize({1, 1, 1, 1});  // Singular twice, so the minimum norm is in use.
  block.factorize({2, 0, 0, 1e-20});
  block.get()->using_max_min_scaling_flag = 1;
  newton::rte_regularize_and_do_condition_estimate_on_scaled_jacobian(block.get());
  // With a condition of 2e20 the second direction counts as zero, where a plain solve would give
  // 1e20. The earlier matrix of ones would have given (0.5, 0.5), so this step must come from the
  // current J.
  EXPECT_THAT(block.step_for({1, 1}), is_near({0.5, 0}, 1e-14));
}

TEST(StepLimits, ShortenAStepOrHoldAVariableAtItsBound) {
  struct Case {
    const char* name;
    Values start, step, limited;
    double ratio;  // Left to KINSOL unless a bound is active.
    int active;
    Options options = {};
  };
  // Both variables lie in [1, 11]. For the nearer bound, x could go (11 - 2) / 18 = 0.5 of its
  // step and y 1 / 4, so 0.25 holds. With one held, x stops after -1e-7 and y's 18 is halved to 9
  // in the step itself. By size, half of |x| = 2 allows 1 of 4; by range, half of 11 - 1 allows 5
  // of 8. Under the threshold, y could go only 0.25 < 0.3 of its way, so it is held at its bound
  // instead of shortening the whole step.
  const Case cases[] = {
      {"inside", {2, 2}, {1, -0.5}, {1, -0.5}, 1, 0},
      {"the nearer bound decides", {2, 2}, {18, -4}, {18, -4}, 0.25, 0},
      {"at a bound", {11, 2}, {1, 1}, {0, 1}, 1, 1},
      {"leaving a bound", {11, 2}, {-1, 1}, {-1, 1}, 1, 0},
      {"ending barely beyond", {2, 2}, {1, -1 - 1e-7}, {1, -1}, 1, 1},
      {"one held, one shortened", {1 + 1e-7, 2}, {-5, 18}, {-1e-7, 9}, 0.5, 1},
      {"not enforced", {2, 2}, {18, -4}, {18, -4}, 1, 0, {.enforce_bounds_flag = 0}},
      {"by its size", {2, 2}, {4, 1}, {4, 1}, 0.25, 0, {.step_limit_factor = 0.5}},
      {"by its range", {10.5, 2}, {-8, 0}, {-8, 0}, 0.625, 0, {.step_limit_factor = 0.5}},
      {"threshold",
       {2, 2},
       {1, -4},
       {1, -1},
       1,
       1,
       {.experimental_mode = 32, .active_bounds_threshold = 0.3}},
  };
  for (const Case& c : cases) {
    BlockDefinition definition = shifted(c.start, c.start);
    definition.min = {1, 1};
    definition.max = {11, 11};
    Stepper block(definition, c.options);
    EXPECT_THAT(block.limited(c.step), is_near(c.limited, 1e-14)) << c.name;
    EXPECT_NEAR(block.record().limits.max_step_ratio, c.ratio, 1e-14) << c.name;
    EXPECT_EQ(block.record().limits.last_num_active_bounds, c.active) << c.name;
    // The slope follows the ratio only where the step was shortened here; otherwise it is left as
    // it was.
    EXPECT_NEAR(block.slope, c.active > 0 ? -c.ratio : -1, 1e-14) << c.name;
  }
}

TEST(StepLimits, KeepEveryEvaluationWithinTheBounds) {
  double highest = 0;
  const auto residual = [&](In x, Out f) {
    highest = std::max(highest, x[0]);
    f[0] = x[0] * x[0] - 4;
  };
  NewtonBlock block({.start = {0.01}, .residual = always_succeeding(residual), .max = {2.5}});
  EXPECT_EQ(block.initialize(), 0);
  EXPECT_THAT(block.values, is_near({2}, 1e-6));
  // The first Newton step from 0.01 is about 4 / 0.02 = 200, far beyond 2.5. The lower limit
  // proves that the bound was really reached; the upper one covers the increments of the
  // differences too, as the residual records every call.
  EXPECT_THAT(highest, testing::AllOf(testing::Gt(2.49), testing::Le(2.5)));
}

TEST(StepLimits, CanTurnAProjectedStepThatLeadsUphillIntoTheGradient) {
  // At the origin the Newton step is (-1, -1) and the descent direction (-5, 3), with x >= 0. The
  // latter is taken |F|^2 / |(-5, 3)|^2 = 2 / 34 times.
  const auto residual = [](In x, Out f) {
    f[0] = 2 * x[0] - x[1] + 1;
    f[1] = 3 * x[0] - 2 * x[1] + 1;
  };
  const BlockDefinition definition = {
      .start = {0, 0}, .residual = always_succeeding(residual), .min = {0, -kNotGiven}};
  // One iteration without residual scales keeps the numbers above exact.
  Options options = {.max_iter = 1, .residual_equation_scaling_mode = rte_residual_scaling_none};
  NewtonBlock projecting(definition, options);
  projecting.initialize();
  // With x held at 0 the Newton step becomes (0, -1), and its product with the gradient (5, -3) is
  // 3 > 0: uphill, so the block stays where it is.
  EXPECT_THAT(projecting.values, ElementsAre(0, 0));

  options.active_bounds_mode = rte_use_steepest_descent_active_bounds_mode;
  NewtonBlock descending(definition, options);
  descending.initialize();
  EXPECT_THAT(descending.values, is_near({0, 3 * 2.0 / 34}, 1e-7));
}

TEST(ResidualScales, FallForAResidualThatKeepsCuttingTheStepsShort) {
  NewtonBlock block(definition_of(nonlinear_system("Wood")), {.max_iter_no_jacobian = 1},
                    kLogLevelInfo);
  EXPECT_EQ(block.initialize(), 0);
  EXPECT_GE(block.logged("<ResidualScalingUpdated>Updated"), 1);
}

TEST(ResidualScales, FollowTheJacobianOnlyDownwardsWhenUpdatedAggressively) {
  // The first step takes x from 1 to 1.5 and y from 1 to 0.75. A scale is 1 / (2 x max(x, 1)).
  const auto residual = [](In x, Out f) {
    f[0] = x[0] * x[0] - 2;
    f[1] = x[1] * x[1] - 0.5;
  };
  // The successive distinct scales as the residual calls see them; the first entry dates from
  // before any Jacobian.
  std::vector<Values> scales;
  NewtonBlock block({.start = {1, 1}, .residual = always_succeeding(residual)},
                    {.max_iter = 2,
                     .max_iter_no_jacobian = 1,
                     .residual_equation_scaling_mode = rte_residual_scaling_aggressive_auto});
  // Replaced only now because the recording needs the block itself to read f_scale.
  block.definition.residual = [&](In x, Out f) {
    if (scales.empty() || scales.back() != block.get()->f_scale) {
      scales.push_back(block.get()->f_scale);
    }
    residual(x, f);
    return 0;
  };
  block.initialize();
  ASSERT_GE(scales.size(), 3U);
  EXPECT_THAT(scales[1], is_near({0.5, 0.5}, 1e-6));
  // At x = 1.5 the scale falls to 1 / (3 x 1.5). At y = 0.75 it would rise to 1 / 1.5, so the old
  // 0.5 stays.
  EXPECT_THAT(scales[2], is_near({1 / 4.5, 0.5}, 1e-6));
}

}  // namespace
}  // namespace tarnwick::test

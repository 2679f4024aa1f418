/*
 * Runs small scripted blocks through the block solver and reads the outcome from return codes,
 * solver fields and log text. The tests go from the first solve through creation, profiling and
 * residual scaling to the iteration over switches at an event. Several replace solver->solve by a
 * stub, so that the code around the numerical method decides the result. The event fixtures count
 * discrete updates and choose each status by that count; their closures hold a pointer to the
 * fixture, which must therefore stay in place while its block is in use.
 */
#include "rte/blocks/block_solver.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/harness/allocation_counter.h"
#include "tests/rte/blocks/affine_block.h"

namespace tarnwick::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr double kNone = kNotGiven;

BlockDefinition variable_with(double start, double min, double max) {
  BlockDefinition block = affine_block({{1}}, {1});
  block.start = {start};
  block.min = {min};
  block.max = {max};
  return block;
}

// A start strictly between the bounds gives its magnitude, so -3 in -10..10 yields 3. A start of
// 0, or of 8 on the bound of 2..8, gives way to the midpoint, here 5, and a midpoint as small as
// 0.5 to 1. With one bound, the guess lies a rounding unit inside it: above 1 that is
// 1.0000000000000002, above -1 it has the magnitude 0.9999999999999998. The comparison is exact,
// so these last digits count.
TEST(FirstSolve, GuessesAMissingNominalFromStartAndBounds) {
  const struct {
    double start, min, max, nominal;
  } cases[] = {
      {-3, -10, 10, 3},
      {0, 2, 8, 5},
      {8, 2, 8, 5},
      {0, -99, 100, 1},
      {0, -20, 100, 40},
      {0, 0, kNone, 1},
      {0, -kNone, 0, 1},
      {0, 1, kNone, 1.0000000000000002},
      {0, -1, kNone, 0.9999999999999998},
      {0, -kNone, 1, 0.9999999999999998},
      {0, -kNone, -1, 1.0000000000000002},
      {0, -kNone, kNone, 1},
  };
  for (const auto& c : cases) {
    TestBlock block(RTE_LINEAR_SOLVER, variable_with(c.start, c.min, c.max),
                    {.iteration_variable_scaling_mode = rte_iter_var_scaling_heuristics});
    ASSERT_EQ(block.initialize(), 0);
    EXPECT_EQ(block.solver->nominal[0], c.nominal) << c.start << " in " << c.min << ", " << c.max;
  }
}

// With both bounds on one side of zero there is a margin of about ten: for 1..10, 50 passes, while
// 101 and 0.09 draw a warning. With bounds on either side of zero, 2 is already too much for
// -1..1. The warning changes nothing in the value, and a negative nominal only loses its sign.
TEST(FirstSolve, WarnsOfANominalFarFromTheBoundsAndKeepsItsMagnitude) {
  const struct {
    double nominal, min, max;
    int warnings;
  } cases[] = {{50, 1, 10, 0},   {101, 1, 10, 1},  {0.09, 1, 10, 1},
               {-5, 1, 10, 0},   {2, -1, 1, 1},    {0.5, -1, 1, 0},
               {50, -10, -1, 0}, {101, -10, 0, 1}, {0.09, -10, -1, 1}};
  for (const auto& c : cases) {
    TestBlock block(RTE_LINEAR_SOLVER, variable_with(c.min, c.min, c.max));
    block.definition.nominal = {c.nominal};
    block.initialize();
    EXPECT_EQ(occurrences(block.log.text(), "may be unsuitable"), c.warnings) << c.nominal;
    EXPECT_EQ(block.solver->nominal[0], std::abs(c.nominal));
  }
}

TEST(FirstSolve, ClampsTheStartValueAndWritesItIntoTheModel) {
  TestBlock block(RTE_LINEAR_SOLVER, variable_with(7, -2, 3));
  // The stub reports success without touching x, so the 3 found in the model can only be the
  // clamped start. The second call must not repeat the warning.
  block.solver->solve = [](rte_block_solver_t*) { return 0; };
  block.initialize();
  block.initialize();
  EXPECT_THAT(block.values, ElementsAre(3));
  EXPECT_EQ(occurrences(block.log.text(), "<StartOutOfBounds"), 1);
  EXPECT_THAT(block.log.text(), HasSubstr("#r100#"));
}

// A failed first solve leaves the solver in its first-solve state and is not counted, so the
// nominal is read again on the next call and nb_calls stands at 1 after three attempts.
TEST(FirstSolve, IsRepeatedForAsLongAsANominalIsZero) {
  TestBlock block(RTE_LINEAR_SOLVER, affine_block({{2}}, {1}));
  block.definition.nominal = {0};
  EXPECT_EQ(block.solve(), -1);
  EXPECT_EQ(block.solve(), -1);
  EXPECT_EQ(occurrences(block.log.text(), "<NominalEqualZero"), 2);
  block.definition.nominal = {4};
  EXPECT_EQ(block.solve(), 0);
  EXPECT_EQ(block.solver->nb_calls, 1);
}

TEST(FirstSolve, IsRetriedFromTheStartValuesOnlyWhereTheOptionSaysSo) {
  const auto solve_from_bad_point = [](int option, bool solved_before) {
    TestBlock block(RTE_LINEAR_SOLVER, variable_with(7, -2, 3),
                    {.start_from_last_integrator_step = option});
    block.values = {-1};
    // Only the clamped start value 3 satisfies the stub. The model's own -1 lies within the bounds
    // and is tried first, so a result of 0 proves a second attempt from the start.
    block.solver->solve = [](rte_block_solver_t* solver) { return solver->x[0] == 3 ? 0 : -5; };
    block.solver->init = !solved_before;
    return block.solve();
  };
  EXPECT_EQ(solve_from_bad_point(1, false), 0);
  EXPECT_EQ(solve_from_bad_point(1, true), -5);
  EXPECT_EQ(solve_from_bad_point(0, false), -5);
  EXPECT_EQ(solve_from_bad_point(2, false), -5);
}

TEST(BlockSolver, CreationFailsCleanlyWhereverMemoryRunsOut) {
  RecordedLog log;
  // Messages are dropped, so reporting a failure needs no memory of its own during the shortage.
  log.callbacks.emit_log = [](rte_callbacks_t*, rte_log_category_t, rte_log_category_t,
                              const char*) {};
  for (int kind = RTE_SIMPLE_NEWTON_SOLVER; kind <= RTE_REALTIME_SOLVER; ++kind) {
    rte_block_solver_options_t options{.solver = static_cast<rte_block_solver_kind_t>(kind)};
    rte_block_solver_t* solver = nullptr;
    // Allows one more allocation on each pass, so that every allocation made during creation gets
    // its turn to fail. A failure has to return 1 and leave the pointer null, which is also what
    // keeps the loop going; the limit of 1000 ends it if creation never succeeds.
    for (std::size_t allowed = 0; solver == nullptr; ++allowed) {
      ASSERT_LT(allowed, 1000);
      const MemoryShortage shortage(allowed);
      const int result =
          rte_new_block_solver(&solver, &log.callbacks, log.get(),
                               rte_block_solver_default_callbacks(), 2, &options, nullptr);
      ASSERT_EQ(result, solver == nullptr ? 1 : 0);
    }
    rte_delete_block_solver(&solver);
    EXPECT_EQ(solver, nullptr);
  }
}

TEST(BlockSolver, TimesASolveOnlyWhenProfiling) {
  TestBlock block(RTE_LINEAR_SOLVER, affine_block({{2}}, {1}), {}, kLogLevelInfo);
  block.solve();
  EXPECT_EQ(block.solver->time_spent, 0.0);
  block.options.block_profiling = 1;
  block.solve();
  EXPECT_EQ(occurrences(block.log.text(), "<BlockSolverProfiling"), 1);
}

// The variable has the size 4, so a derivative d makes the residual's size 4 d.
TEST(ResidualScaling, FollowsTheModeAndTheLimits) {
  constexpr auto kAuto = rte_residual_scaling_auto;
  constexpr auto kManual = rte_residual_scaling_manual;
  constexpr auto kHybrid = rte_residual_scaling_hybrid;
  // A derivative of -5 gives the size 20 and the factor 1/20 = 0.05. The factor is held between
  // 1e-10 and 1e10: 1e-12 would give 2.5e11 and is cut to 1e10. In automatic mode the given
  // nominal lowers the floor, to 1e-10 / 2 = 5e-11 for a nominal of 2. A nominal of 1e3 puts it at
  // 1e-13, below the true factor 2.5e-13, which is then kept. Hybrid mode uses the given nominal,
  // 1/8, and falls back on the derivative where that is 0.
  const struct {
    rte_block_solver_residual_scaling_mode_t mode;
    double derivative, given, automatic, factor;
    const char* node;
  } cases[] = {
      {rte_residual_scaling_none, 5, 8, 1, 1, nullptr},
      {kAuto, -5, 8, 1, 0.05, nullptr},
      {kAuto, 0, 0, 7, 1, "JacobianZeroRow>"},
      {kAuto, 0, 7, 1, 7, "JacobianZeroRow>"},
      {kAuto, 1e-12, 1, 1, 1e10, "MaxScalingUsed"},
      {kAuto, 1e12, 2, 1, 5e-11, "MinScalingUsed"},
      {kAuto, 1e12, 1e3, 1, 2.5e-13, "MinScalingExceeded"},
      {kManual, 5, 8, 1, 0.125, nullptr},
      {kManual, 5, 0, 1, 1, nullptr},
      {kManual, 5, 1e-12, 1, 1e10, "MaxScalingUsed"},
      {kManual, 5, 1e12, 1, 1e-10, "MinScalingUsed"},
      {kHybrid, 5, 8, 1, 0.125, nullptr},
      {kHybrid, 5, 0, 1, 0.05, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    TestBlock block(
        RTE_LINEAR_SOLVER,
        {.start = {0}, .residual_nominal = {c.given}, .automatic_residual_nominal = {c.automatic}},
        {.residual_equation_scaling_mode = c.mode}, kLogLevelInfo);
    rte_block_solver_t& solver = *block.solver;
    // The size 4 is the larger of the magnitudes of x and the nominal, so a scaling that used the
    // nominal alone would be off by two.
    solver.x = {-4};
    solver.nominal = {2};
    solver.J(0, 0) = c.derivative;
    solver.force_rescaling = 1;
    rte_setup_f_residual_scaling(&solver);
    rte_update_f_scale(&solver);

    EXPECT_DOUBLE_EQ(solver.f_scale[0], c.factor);
    EXPECT_EQ(solver.force_rescaling, 0);
    if (c.node != nullptr) {
      EXPECT_THAT(block.log.text(), HasSubstr(c.node));
    } else {
      EXPECT_THAT(block.log.text(), Not(HasSubstr("warning")));
    }
  }
}

TEST(ResidualScaling, TakesEachRowsLargestScaledDerivative) {
  TestBlock block(RTE_LINEAR_SOLVER, {.start = {0, 0}});
  rte_block_solver_t& solver = *block.solver;
  solver.nominal = {1, 100};
  // The matrix is stored by columns. Row 0 holds 8 and 0.01, scaled by the nominals to 8 and 1;
  // row 1 holds 2 and -0.5, scaled to 2 and 50.
  std::ranges::copy(std::vector{8.0, 2.0, 0.01, -0.5}, solver.J.data());
  rte_update_f_scale(&solver);
  EXPECT_THAT(solver.f_scale, ElementsAre(1.0 / 8, 1.0 / 50));
  EXPECT_THAT(block.log.lines, IsEmpty());
}

TEST(ResidualScaling, TheNormKeepsANaNWhereverItStands) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double scale[] = {1, 10, 1};
  const auto norm = [&](const std::vector<double>& x) {
    double result = -1;
    EXPECT_EQ(rte_scaled_vector_norm(x.data(), scale, 3, kMaxNorm, &result), 0);
    return result;
  };
  EXPECT_EQ(norm({3, -2, 5}), 20);
  // Comparisons with NaN are false, so a plain running maximum could lose it once an ordinary
  // number follows. Both cases therefore have numbers after the NaN.
  EXPECT_TRUE(std::isnan(norm({nan, 1, 2})));
  EXPECT_TRUE(std::isnan(norm({1, nan, 2})));
}

// A block, x = 1, at which every trial point turns a switch and whose updates report the given
// statuses in turn. It enters the event a rounding error away from its solution.
struct ScriptedEvent {
  static constexpr double kEntry = 1 + 1e-9;

  // The closures made by definition capture this and read jump and updates when they are called,
  // so a test may still set jump after construction.
  explicit ScriptedEvent(const std::vector<int>& statuses)
      : block(RTE_LINEAR_SOLVER, definition(statuses)) {}

  BlockDefinition definition(const std::vector<int>& statuses) {
    BlockDefinition result = affine_block({{1}}, {1});
    result.start = {kEntry};
    result.residual =
        always_succeeding([this](In x, Out r) { r[0] = 1 + (updates > 4 ? jump : 0) - x[0]; });
    result.check_discrete = [](In) { return kSwitchesChange; };
    // Update number n reports statuses[n], counted from zero, and 0 once the script has run out.
    // It claims a change every time, so the iteration cannot end by the switches settling.
    result.update_discrete = [this, statuses](In, int& changed) {
      changed = 1;
      const int status = updates < statuses.size() ? statuses[updates] : 0;
      ++updates;
      return static_cast<rte_block_solver_status_t>(status);
    };
    return result;
  }

  std::size_t updates = 0;
  double jump = 0.0;  // The fifth update moves the solution by this much.
  TestBlock block;
};

constexpr int kLoop = rte_block_solver_status_inf_event_loop;
constexpr int kTooMany = rte_block_solver_status_event_non_converge;

// A loop shows in the third iteration, and again in the first pass of the enhanced iteration.
const std::vector<int> kEarlyLoop = {0, 0, 0, kLoop, 0, kLoop};

// The loop is put down to noise when the solutions differ by less than a hundred tolerances, but
// the entry values are taken only when their residual is within one. A jump of 9e-5 leaves a
// residual of 9e-5 at the entry.
TEST(EventIteration, AcceptsALoopOfRoundingNoiseWithTheEntryValuesOnlyWhereTheySolveTheBlock) {
  const struct {
    double jump;
    int result;
  } cases[] = {{5e-7, 0}, {9e-5, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.jump);
    ScriptedEvent event(kEarlyLoop);
    event.jump = c.jump;
    EXPECT_EQ(event.block.solve_at_event(), c.result);
    if (c.result == 0) {
      EXPECT_THAT(event.block.values, ElementsAre(ScriptedEvent::kEntry));
      // One update follows the six of the script, and it reports success.
      EXPECT_EQ(event.updates, kEarlyLoop.size() + 1);
    } else {
      EXPECT_THAT(event.block.log.text(), HasSubstr("InfiniteLoopRejected"));
    }
  }
}

// x = 1e-9 while the switch is off and x = -1e-9 while it is on, with the switch on where x > 0:
// each solution turns the switch back. The updates report the loop as in kEarlyLoop.
struct FlickeringSwitch {
  static constexpr double kFlicker = 1e-9;

  explicit FlickeringSwitch(double entry)
      : block(RTE_LINEAR_SOLVER, definition(entry), {}, kLogLevelInfo) {}

  BlockDefinition definition(double entry) {
    BlockDefinition result = affine_block({{1}}, {0});
    result.start = {entry};
    result.residual = always_succeeding([this](In x, Out r) { r[0] = level() - x[0]; });
    // The switch agrees with x when it is on exactly where x > 0. Off, the solution 1e-9 turns it
    // on; on, the solution -1e-9 turns it off again.
    result.check_discrete = [this](In x) {
      return (x[0] > 0) == on ? kNothingChanges : kSwitchesChange;
    };
    result.update_discrete = [this](In x, int& changed) {
      changed = (x[0] > 0) != on;
      on = x[0] > 0;
      const int status = updates < kEarlyLoop.size() ? kEarlyLoop[updates] : 0;
      ++updates;
      return static_cast<rte_block_solver_status_t>(status);
    };
    return result;
  }

  double level() const { return on ? -kFlicker : kFlicker; }

  bool on = false;
  std::size_t updates = 0;
  TestBlock block;
};

// The loop is rounding noise, but the values on entry to the event need not solve the block.
TEST(EventIteration, AcceptsALoopOnlyWhereTheEntryValuesSolveTheBlock) {
  for (const auto& [entry, result] : {std::pair{-FlickeringSwitch::kFlicker, 0}, {-5.0, 1}}) {
    FlickeringSwitch event(entry);
    EXPECT_EQ(event.block.solve_at_event(), result) << entry;
    if (result == 0) {
      EXPECT_THAT(event.block.values, ElementsAre(entry));
      EXPECT_LE(std::abs(event.level() - entry), event.block.options.res_tol);
    }
    EXPECT_EQ(occurrences(event.block.log.text(), "InfiniteLoopAccepted") > 0, result == 0);
  }
}

// Each script departs from kEarlyLoop in one respect: the loop shows an update later, or one of
// the two reports is a failure to converge instead. The remaining cases keep the script and change
// the size of the jump, the solver's loop condition or the way the solve is called.
TEST(EventIteration, AcceptsNoOtherLoop) {
  for (const std::vector<int>& statuses :
       {std::vector{0, 0, 0, 0, kLoop, 0, kLoop}, std::vector{0, 0, 0, kTooMany, 0, kLoop},
        std::vector{0, 0, 0, kLoop, 0, kTooMany}}) {
    ScriptedEvent event(statuses);
    EXPECT_EQ(event.block.solve_at_event(), 1);
    EXPECT_THAT(event.block.log.text(), HasSubstr("Failed to find a consistent solution"));
  }
  ScriptedEvent wide(kEarlyLoop);
  wide.jump = 1.1e-4;
  EXPECT_EQ(wide.block.solve_at_event(), 1);

  ScriptedEvent real_change(kEarlyLoop);
  // With no jump this script would be accepted, so the condition alone causes the refusal.
  real_change.block.solver->inf_loop_condition = 1;
  EXPECT_EQ(real_change.block.solve_at_event(), 1);

  ScriptedEvent initial(kEarlyLoop);
  EXPECT_EQ(rte_block_solver_solve(initial.block.solver.get(), 0.0, 1, 1), 1);
}

TEST(EventIteration, NeverTakesASolversCodeForALoop) {
  for (const int good_solves : {0, 3, 4}) {
    ScriptedEvent event({0, 0, 0, kLoop});
    // The stub captures nothing, so it keeps its countdown in nb_iters. It returns the loop status
    // as its own result after 0, 3 or 4 good solves, and the block must fail each time although
    // the number equals the one an update would report.
    event.block.solver->nb_iters = good_solves;
    event.block.solver->solve = [](rte_block_solver_t* solver) {
      return solver->nb_iters-- > 0 ? 0 : kLoop;
    };
    EXPECT_EQ(event.block.solve_at_event(), 1) << good_solves;
  }
}

// No residual is evaluated, which shows that the failure is returned before a solve is tried.
TEST(EventIteration, EndsAtOnceWhenTheFirstUpdateFails) {
  ScriptedEvent event({rte_block_solver_status_err_f_eval});
  EXPECT_EQ(event.block.solve_at_event(), 1);
  EXPECT_EQ(event.updates, 1);
  EXPECT_EQ(event.block.calls[RTE_BLOCK_MODE_RESIDUAL], 0);
}

}  // namespace
}  // namespace tarnwick::test

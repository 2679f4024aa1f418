/*
 * Checks how the runtime picks which candidate variables serve as states when a constraint leaves
 * fewer states than candidates. A set has a coefficient matrix with a column for each candidate,
 * and the choice is bad when the columns of the algebraics are close to singular. Verifying only
 * reports whether a better choice exists, while updating swaps the variables. A simulated pendulum
 * tests this over a motion in which no single coordinate works throughout, and a model with
 * constant coefficients tests single decisions.
 */
#include "rte/instance/dynamic_states.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

#include "rte/instance/reports.h"
#include "tests/harness/allocation_counter.h"
#include "tests/rte/instance/simulation.h"

namespace tarnwick::test {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// A pendulum on the circle x^2 + y^2 = 1 under unit gravity, released at (1, 0). One set chooses a
// position as the first state, and another a velocity as the second.
enum PendulumVariable { kX, kY, kVx, kVy, kOtherPosition, kOtherVelocity };

// Differentiating x^2 + y^2 = 1 gives x vx + y vy = 0 up to a factor, so the position itself is
// the row of coefficients, for the positions and the velocities alike.
int position_coefficients(rte_t* rte, rte_real_t* matrix) {
  std::copy_n(rte_get_real_w(rte), 2, matrix);
  return 0;
}

int add_pendulum_sets(rte_t* rte) {
  const int w = rte->offs_real_w;
  for (const int set : {0, 1}) {
    // Set 0 offers x and y, and set 1 offers vx and vy, which come two places later in the enum.
    const int candidates[] = {w + kX + 2 * set, w + kY + 2 * set};
    const int state = rte->offs_real_x + set, algebraic = w + kOtherPosition + set;
    rte_dynamic_state_add_set(rte, set, 2, 1, candidates, &state, &algebraic,
                              position_coefficients);
  }
  return 0;
}

int pendulum_equations(rte_t* rte) {
  // Comes first, because a swap changes what the states read below stand for.
  if (rte->atEvent) rte_dynamic_state_update(rte);
  // Only the first set is asked. The second has the same coefficients, and the code relies on it
  // choosing the same coordinate.
  const int free = rte_dynamic_state_check_is_state(rte, 0, rte->offs_real_w + kX) ? 0 : 1;
  const int bound = 1 - free;
  rte_real_t* p = rte_get_real_w(rte);
  rte_real_t* v = p + kVx;
  p[free] = rte_get_real_x(rte)[0];
  v[free] = rte_get_real_x(rte)[1];
  // The circle fixes the bound coordinate only up to its sign, which is taken from its previous
  // value.
  p[bound] = std::copysign(std::sqrt(1 - p[free] * p[free]), p[bound]);
  // Divides by the bound coordinate, so it fails where that is zero. This is why the states have
  // to change along the way.
  v[bound] = -p[free] * v[free] / p[bound];

  // Follows from differentiating the constraint twice: v^2 + p p'' = 0 with p'' = -tension p - (0,
  // 1) gives tension = v^2 - y on the unit circle.
  const double tension = v[0] * v[0] + v[1] * v[1] - p[kY];
  rte_get_real_dx(rte)[0] = v[free];
  rte_get_real_dx(rte)[1] = -tension * p[free] - (free == kY ? 1.0 : 0.0);
  return 0;
}

TEST(DynamicStates, TakeAPendulumThroughTheSingularitiesOfBothCoordinates) {
  TestModel model{.n_states = 2, .n_algebraics = 6, .n_dynamic_state_sets = 2};
  model.create = add_pendulum_sets;
  // At (1, 0) y is zero and cannot be the bound coordinate, so the motion has to begin with y as
  // the state.
  model.initialize = [](rte_t* rte) { return rte_get_real_w(rte)[kX] = 1.0, 0; };
  model.equations = pendulum_equations;
  Simulation simulation(model, 2e-4);
  const int w = simulation.unit.rte()->offs_real_w;

  // A quarter period is the complete elliptic integral K(m = 1/2).
  constexpr double kQuarterPeriod = 1.8540746773013719;
  EXPECT_NEAR(simulation.value_at(kQuarterPeriod, w + kX), 0.0, 1e-8);
  // At the bottom the height lost is 1, so v^2 / 2 = 1 and the speed is the root of 2, towards
  // negative x.
  EXPECT_NEAR(simulation.unit.get(w + kVx), -std::numbers::sqrt2, 1e-8);
  EXPECT_NEAR(simulation.value_at(2 * kQuarterPeriod, w + kX), -1.0, 1e-8);
  EXPECT_NEAR(simulation.unit.get(w + kVy), 0.0, 1e-8);
  // One event changes the state from y to x on the way down, and another changes it back to y on
  // the way up to (-1, 0).
  EXPECT_EQ(simulation.event_times.size(), 2);
}

// One set with constant coefficients, which are the model's parameters. The last candidates start
// as the algebraics. Candidate j has the value 10 + j, and the set's own variables follow them.
TestModel constant_set(int n_algebraics, const std::vector<double>& coefficients, int log_level) {
  // The coefficients come column by column, with n_algebraics entries for each candidate.
  const int n = static_cast<int>(coefficients.size()) / n_algebraics;
  TestModel model{.n_parameters = n * n_algebraics,
                  .n_algebraics = 2 * n,
                  .n_dynamic_state_sets = 1,
                  .options = {{"_log_level", log_level}}};
  model.create = [=](rte_t* rte) {
    // The first n references are the candidates, followed by the set's own states and then its own
    // algebraics.
    std::vector<int> vrefs(2 * n);
    std::iota(vrefs.begin(), vrefs.end(), rte->offs_real_w);
    const auto fill = [](rte_t* self, rte_real_t* matrix) {
      // A NaN as the first coefficient makes the evaluation of the matrix fail on purpose.
      if (std::isnan(*parameters(self))) rte_assert_failed("no value", RTE_ASSERT_ERROR, "false");
      const rte_dynamic_state_set_t& set = self->dynamic_state_sets[0];
      std::copy_n(parameters(self), set.n_variables * set.n_algebraics, matrix);
      return 0;
    };
    return rte_dynamic_state_add_set(rte, 0, n, n - n_algebraics, &vrefs[0], &vrefs[n],
                                     &vrefs[2 * n - n_algebraics], fill);
  };
  model.start_values = [=](rte_t* rte) {
    std::ranges::copy(coefficients, parameters(rte));
    std::iota(rte_get_real_w(rte), rte_get_real_w(rte) + n, 10.0);
    return 0;
  };
  return model;
}

TEST(DynamicStates, ChangeOnlyWhenTheChoiceIsBadAndAnotherIsBetter) {
  const struct {
    int n_algebraics;
    std::vector<double> columns;
    std::vector<double> states_then_algebraics;
    const char* message;
  } cases[] = {
      {1, {9, 9, 0.1}, {10, 11, 12}, "Verifying the dynamic states in"},
      {1, {0.05, 0.01, -0.05}, {10, 11, 12}, "Looking for new dynamic states"},
      {1, {-0.3, 0.3, 0.05}, {11, 12, 10}, "Changing algebraic to"},
      {2, {9, 9, 1, 0, 0, 0.11}, {10, 11, 12}, "Satisfied with the current choice"},
      {2, {0, 0.1, 1, 0, 0, 0.1}, {10, 11, 12}, "No improvement"},
      {2, {0, 0.2, 1, 0, 0, 0.1}, {12, 10, 11}, "Found new optimal choice"},
      {2, {0, 1, 0, 0.5, 3, 0, 2, 0}, {11, 13, 10, 12}, "Found new optimal choice"},
      {2, {NAN, 1, 1, 0, 1, 0}, {10, 11, 12}, "no value"},
  };
  for (const auto& [n_algebraics, columns, expected, message] : cases) {
    SCOPED_TRACE(::testing::PrintToString(columns));
    TestUnit unit(constant_set(n_algebraics, columns, kLogLevelVerbose));
    rte_t* rte = unit.rte();
    const rte_real_t* own = rte_get_real_w(rte) + expected.size();
    // Candidates start in rising order, so an expected order that is not sorted means a swap.
    const bool changes = !std::ranges::is_sorted(expected);

    // Fills the set's own variables with the values of the candidates chosen so far.
    rte_dynamic_state_copy_to_ds_values(rte);
    // Reports that a change is due but must not carry it out, hence no update in the log.
    EXPECT_EQ(rte_dynamic_state_verify_choice(rte), changes);
    EXPECT_THAT(unit.log, AllOf(HasSubstr(message), Not(HasSubstr("DynamicStatesUpdate"))));

    rte_dynamic_state_update(rte);
    EXPECT_EQ(std::vector(own, own + expected.size()), expected);
    EXPECT_EQ(rte->updated_states, changes);
    // The new choice has to be stable, or each event would bring another change.
    EXPECT_EQ(rte_dynamic_state_verify_choice(rte), 0);
  }
}

TEST(DynamicStates, AreSwappedWithoutAllocatingAndRecognizedInOrder) {
  // At this log level the messages of a swap do not get in the way of counting allocations.
  TestUnit unit(constant_set(2, {0, 1, 0, 0.5, 3, 0, 2, 0}, kLogLevelWarning));
  rte_t* rte = unit.rte();
  const int w = rte->offs_real_w;
  EXPECT_EQ(rte_dynamic_state_check_is_state(rte, 0, w, w + 1), 1);
  EXPECT_EQ(allocations_in([&] { rte_dynamic_state_update(rte); }), 0);
  // The states are now the second and fourth candidates. The answer is 1 only if all the
  // references match in the set's order, so the reversed pair below gives 0.
  EXPECT_EQ(rte_dynamic_state_check_is_state(rte, 0, w + 1, w + 3), 1);
  EXPECT_EQ(rte_dynamic_state_check_is_state(rte, 0, w + 3, w + 1), 0);
  EXPECT_EQ(rte_dynamic_state_check_is_state(rte, 0, w, w + 3), 0);
}

}  // namespace
}  // namespace tarnwick::test

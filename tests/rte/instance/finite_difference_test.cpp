/*
 * Checks directional derivatives by finite differences against a function whose Jacobian is known.
 * `Sample` registers its callbacks with a record, and each test adjusts the point, the bounds or
 * the function's behaviour before it calls `differentiate`. The runtime then asks for bounds and
 * nominal values and evaluates the function at the given point and at perturbed ones. The tests
 * read the derivative from the record, the points from `visited` and the complaints from the log.
 */
#include "rte/instance/finite_difference.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "rte/instance/try_point.h"
#include "tests/harness/recorded_log.h"
#include "tests/harness/test_unit.h"

namespace tarnwick::test {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// About 1.5e-8, the square root of the spacing of doubles at 1. As a power of two it scales and
// adds without rounding for the inputs used here, so visited points can be compared exactly.
constexpr double kStep = 0x1p-26;

// F(a, b) = (a^2 b, sin a + b, 3 b), with bounds on both inputs and all nominals 1.
struct Sample {
  Sample(double a, double b, double da, double db) {
    // The callbacks read the attributes only when they are called, so a test may change them after
    // construction. The counts 2 and 3 must agree with the sizes the record was created with.
    rte_init_directional_derivative_callbacks(
        record.get(), [](void* self, double* v) { return fill(self, v, 2, &Sample::max); },
        [](void* self, double* v) { return fill(self, v, 2, &Sample::min); },
        [](void* self, double* v) { return fill(self, v, 2, &Sample::input_nominal); },
        [](void* self, double* v) { return fill(self, v, 3, &Sample::output_nominal); }, evaluate,
        "sample");
    record->input = {a, b};
    record->d_input = {da, db};
  }

  // An attribute that is NaN cannot be retrieved.
  static int fill(void* self, double* values, int n, double Sample::*attribute) {
    // All inputs, or all outputs, share one attribute. The status 7 is used by no other failure
    // here, so a test can tell that it was passed on unchanged.
    std::fill_n(values, n, static_cast<Sample*>(self)->*attribute);
    return std::isnan(*values) ? 7 : 0;
  }

  static int evaluate(rte_t*, void* args, double* x, double* y) {
    Sample& self = *static_cast<Sample*>(args);
    self.visited.push_back(x[0]);
    y[0] = x[0] * x[0] * x[1];
    y[1] = std::sin(x[0]) + x[1];
    y[2] = 3 * x[1];
    // Runs last, so that it can overwrite outputs already computed as well as choose the status.
    return self.interfere(x[0], y);
  }

  int differentiate() {
    rte_t* rte = unit.rte();
    // Passes this object as the argument that `evaluate` casts back, and provides the try point
    // for errors thrown on the way.
    return guarded(rte,
                   [&] { return rte_evaluate_directional_derivative(rte, record.get(), this); });
  }

  TestUnit unit{TestModel{.options = {{"_log_level", kLogLevelVerbose}}}};
  Handle<rte_directional_derivative_callbacks_t, rte_free_directional_derivative_callbacks> record{
      rte_create_directional_derivative_callbacks(2, 3)};
  double max = 1e9, min = -1e9, input_nominal = 1.0, output_nominal = 1.0;
  std::function<int(double a, double* y)> interfere = [](double, double*) { return 0; };
  std::vector<double> visited;  // The first input of each evaluation.
};

TEST(FiniteDifference, MatchesTheAnalyticJacobian) {
  // The first output changes by 2ab da + a^2 db, here -12 * 0.5 + 4 * 2 = 2.
  Sample f(2.0, -3.0, 0.5, 2.0);
  // The second round shows that a record can be used again and that the first left its input
  // intact.
  for (int repetition = 0; repetition < 2; ++repetition) {
    ASSERT_EQ(f.differentiate(), 0);
    EXPECT_THAT(f.record->d_output,
                ElementsAre(DoubleNear(-12 * 0.5 + 4 * 2, 1e-6),
                            DoubleNear(std::cos(2.0) * 0.5 + 2, 1e-6), DoubleNear(6, 1e-6)));
    // Compared exactly: these are the values at the point itself, not at the perturbed one.
    EXPECT_THAT(f.record->output, ElementsAre(-12, std::sin(2.0) - 3, -9));
  }
}

TEST(FiniteDifference, ScalesItsStepAndKeepsItWithinTheBounds) {
  // The step is kStep times the larger of |a| and the nominal value 1, and points away from zero.
  // At a bound it is reversed: from 2 with a maximum of 2 it goes down by 2 * kStep. The bounds
  // apply to b too, whose value 1 lies within each range.
  const struct {
    double a, min, max, step;
  } cases[] = {{0, -9, 9, kStep},
               {1e6, 0, 1e9, 1e6 * kStep},
               {-3, -9, 9, -3 * kStep},
               {2, -9, 2, -2 * kStep},
               {-3, -3, 9, 3 * kStep}};
  for (const auto& [a, min, max, step] : cases) {
    Sample f(a, 1.0, 1.0, 0.0);
    f.min = min;
    f.max = max;
    ASSERT_EQ(f.differentiate(), 0);
    // The last visit returns to the given point, so the function is not left with the state of a
    // perturbed one.
    EXPECT_THAT(f.visited, ElementsAre(a, a + step, a));
    // With b = 1 the quotient is ((a + h)^2 - a^2) / h = 2a + h, so the error is one step, and the
    // second step of tolerance covers rounding.
    EXPECT_NEAR(f.record->d_output[0], 2 * a, 2 * std::abs(step));
  }
}

TEST(FiniteDifference, TriesTheOtherSideWhenTheFunctionAsksForIt) {
  Sample f(1.0, 1.0, 1.0, 0.0);
  // A positive status asks for another point. Only the upper side refuses, so the step down
  // succeeds.
  f.interfere = [](double a, double*) { return a > 1.0 ? 1 : 0; };
  ASSERT_EQ(f.differentiate(), 0);
  EXPECT_THAT(f.visited, ElementsAre(1, 1 + kStep, 1 - kStep, 1));
  EXPECT_NEAR(f.record->d_output[0], 2.0, 1e-7);
  EXPECT_THAT(f.unit.log, HasSubstr("Trying other direction."));
}

TEST(FiniteDifference, ReportsEachFailureAndLeavesTheInputAsItWas) {
  using SetUp = std::function<void(Sample&)>;
  // Applies `action` at every point but the given one, where a is exactly 1, so the first
  // evaluation succeeds and the failure falls into the difference itself. The closures copy what
  // they capture, since they outlive this call.
  const auto when_perturbed = [](std::function<int(double* y)> action) -> SetUp {
    return [=](Sample& f) {
      f.interfere = [=](double a, double* y) { return a == 1 ? 0 : action(y); };
    };
  };
  // Statuses of callbacks are passed on as they are, while failures the runtime finds itself, such
  // as an infinite input, equal bounds or a NaN output, give -1. The status 2 fails in both
  // directions before it is reported.
  const struct {
    SetUp set_up;
    int status;
    const char* message;
  } cases[] = {
      {[](Sample& f) { f.max = NAN; }, 7, "max values for inputs"},
      {[](Sample& f) { f.min = NAN; }, 7, "min values for inputs"},
      {[](Sample& f) { f.input_nominal = NAN; }, 7, "nominal values for inputs"},
      {[](Sample& f) { f.output_nominal = NAN; }, 7, "nominal values for outputs"},
      {[](Sample& f) { f.record->input[1] = INFINITY; }, -1, "with illegal input"},
      {[](Sample& f) { f.interfere = [](double, double*) { return 3; }; }, 3, "for inputs given"},
      {[](Sample& f) { f.min = f.max = 1.0; }, -1, "Could not perturb"},
      {when_perturbed([](double*) { return 2; }), 2, "Could not evaluate callback in"},
      {when_perturbed([](double*) { return -2; }), -2, "Could not evaluate callback in"},
      {when_perturbed([](double* y) { return y[2] = NAN, 0; }), -1, "Illegal output from"},
      {when_perturbed([](double*) { return rte_throw(), 0; }), -1, "Finite difference invoked"},
  };
  for (const auto& [set_up, status, message] : cases) {
    SCOPED_TRACE(message);
    Sample f(1.0, 1.0, 1.0, 0.0);
    set_up(f);
    EXPECT_EQ(f.differentiate(), status);
    EXPECT_EQ(f.record->input[0], 1.0);
    EXPECT_THAT(f.unit.log, HasSubstr(message));
    // Every node opened in the log has to be closed, even when the function leaves by a throw.
    EXPECT_EQ(occurrences(f.unit.log, "<FiniteDifferenceFunction"),
              occurrences(f.unit.log, "</FiniteDifferenceFunction"));
  }
}

}  // namespace
}  // namespace tarnwick::test

// The Radau IIA integrator on scalar equations. The tests of the ODE methods have the stiff
// systems.
#include "radau5/radau5.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "radau5/radau5_memory.h"
#include "tests/harness/allocation_counter.h"

namespace tarnwick::test {
namespace {

using testing::HasSubstr;

// Unless a test changes it, y' = -y from y(0) = 1.
struct Equation {
  using Function = std::function<int(double x, double y, double& result)>;

  // The handle takes over the raw pointer, so the memory is released with the equation.
  Equation() {
    void* created = nullptr;
    radau_setup_mem(1, 0, 0, 0, &created);
    memory.reset(created);
  }

  // The integrator gets pointers to x, y and h and updates them, so a second call continues where
  // the first ended. The object itself travels as the user data of each callback, and an empty
  // `jacobian` or `on_step` switches that callback off through its flag.
  int solve(double xend) {
    return radau5_solve(mem(), call<&Equation::f>, this, &x, &y, &xend, &h, &rtol, &atol,
                        call<&Equation::jacobian>, nullptr, this, jacobian != nullptr, solout, this,
                        on_step != nullptr, &step_result);
  }

  // Answers `result` and `value` in place of f at evaluation number `index`, counted from 0.
  void spoil_evaluation(int index, int result, double value) {
    // The closure keeps a copy of the former function and counts `index` down. Only the call that
    // finds it at 0 is spoilt; later calls see negative numbers and reach the sound function
    // again.
    f = [=, sound = f](double at, double state, double& rate) mutable {
      if (index-- != 0) return sound(at, state, rate);
      rate = value;
      return result;
    };
  }

  radau_mem_t* mem() const { return static_cast<radau_mem_t*>(memory.get()); }
  std::string message() const { return radau_get_err_msg(mem()); }

  // Turns a member function object into the plain function pointer that the integrator takes. With
  // one equation the state, the rate and the Jacobian are each a single number, so the same
  // adapter serves f and the Jacobian.
  template <Function Equation::*function>
  static int call(int, double at, const double* state, double* result, void* self) {
    return (static_cast<Equation*>(self)->*function)(at, *state, *result);
  }

  static int solout(int, double start, double* end, double*, const double*, int, void* self) {
    return static_cast<Equation*>(self)->on_step(start, *end);
  }

  RadauHandle memory;
  // With h = 0 the integrator chooses its first step itself, which is 1e-6 in the tests below.
  double x = 0.0, y = 1.0, h = 0.0, rtol = 1e-6, atol = 1e-6;
  Function f = [](double, double state, double& rate) { return rate = -state, 0; };
  Function jacobian;
  std::function<int(double start, double end)> on_step;
  int step_result = -1;
};

// Ignores its arguments, so it can stand for a right-hand side or a Jacobian, and can also answer
// with an error code.
Equation::Function constant(double value, int result = 0) {
  return [=](double, double, double& out) { return out = value, result; };
}

// On y' = -y, a step multiplies y by the (2, 3) Pade approximant of the exponential.
TEST(Radau5, TakesOneStepByItsStabilityFunction) {
  Equation decay;
  // The exact Jacobian keeps difference errors out of a comparison to 1e-15.
  decay.jacobian = constant(-1.0);
  decay.rtol = decay.atol = 1e-2;
  // Just short of the interval, this step is stretched to 0.5 so that no tiny rest remains. The
  // loose tolerance lets it pass, and y becomes 0.8125 / 1.33958 = 0.60653.
  decay.h = 0.49999;
  ASSERT_EQ(decay.solve(0.5), 0);
  const double z = -0.5;
  EXPECT_NEAR(decay.y,
              (1 + 2 * z / 5 + z * z / 20) / (1 - 3 * z / 5 + 3 * z * z / 20 - z * z * z / 60),
              1e-15);
  EXPECT_EQ(decay.h, 0.5);
  EXPECT_EQ(decay.message(), "Radau5 successfully finished computation.");
}

// The steps do not add up to the interval exactly, and the rest is too short for another.
TEST(Radau5, HasOrderFiveInBothDirections) {
  for (const double xend : {1.0, -1.0}) {
    const auto error = [&](double step) {
      Equation bell;
      // The solution exp(-x^2) is even, so both directions end at exp(-1).
      bell.f = [](double x, double y, double& rate) { return rate = -2 * x * y, 0; };
      bell.rtol = bell.atol = 1e-2;
      bell.h = step;
      // The limit keeps the steps from growing. The loose tolerances avoid rejections, and the
      // strict Newton criterion, with more iterations to meet it, keeps the algebraic error well
      // below the error being measured.
      radau_set_hmax(bell.mem(), step);
      radau_set_fnewt(bell.mem(), 1e-12);
      radau_set_nmax_newton(bell.mem(), 20);
      EXPECT_EQ(bell.solve(xend), 0) << bell.message();
      EXPECT_EQ(bell.x, xend);
      // Measuring the order makes sense only if the steps really had the intended length: 10 steps
      // of 0.1, or 20 of 0.05.
      EXPECT_EQ(bell.mem()->stats.nsteps, std::lround(1 / step));
      return bell.y - std::exp(-1.0);
    };
    // Halving the step of a method of order five divides the error by about 32, whose binary
    // logarithm is 5.
    EXPECT_NEAR(std::log2(error(0.1) / error(0.05)), 5.0, 0.1);
  }
}

// The interpolant of a step is a cubic, so for y' = 3x^2 it must give 1 + x^3 up to rounding, also
// between the stages. It can be read only while the step callback runs.
TEST(Radau5, ReproducesACubicInsideEachStepAndNowhereElse) {
  Equation cubic;
  cubic.f = [](double x, double, double& rate) { return rate = 3 * x * x, 0; };
  std::vector<double> ends;
  cubic.on_step = [&](double start, double end) {
    const double x = 0.7 * start + 0.3 * end;
    double all = 0.0, single = 0.0;
    EXPECT_EQ(radau_get_cont_output(cubic.mem(), x, &all), 0);
    EXPECT_EQ(radau_get_cont_output_single(cubic.mem(), 0, x, &single), 0);
    // Component 1 is out of range for a single equation.
    EXPECT_EQ(radau_get_cont_output_single(cubic.mem(), 1, x, &single), -2);
    EXPECT_NEAR(all, 1 + x * x * x, 1e-14);
    EXPECT_EQ(single, all);
    ends.push_back(end);
    // A nonzero answer interrupts the integration once a step has ended beyond 1. The solve then
    // returns 1 and hands the 2 back in `step_result`.
    return end > 1.0 ? 2 : 0;
  };
  ASSERT_EQ(cubic.solve(10.0), 1);
  EXPECT_EQ(cubic.step_result, 2);
  EXPECT_EQ(cubic.message(), "Radau5 interrupted during solout callback with flag = 2.");
  EXPECT_EQ(ends.front(), 1e-6);
  // The second step is eight times the first: 1e-6 + 8e-6.
  EXPECT_DOUBLE_EQ(ends[1], 9e-6);
  EXPECT_EQ(ends.back(), cubic.x);

  double untouched = 7.0;
  // After the solve has returned, the request is refused and the output stays as it was.
  EXPECT_EQ(radau_get_cont_output(cubic.mem(), cubic.x, &untouched), -14);
  EXPECT_EQ(untouched, 7.0);
}

TEST(Radau5, ReusesItsMatricesAndCountsStepsAcrossCalls) {
  Equation decay;
  const radau_stats_t& stats = decay.mem()->stats;
  // The very first solve is counted as well, so all the work space must come from the set-up.
  EXPECT_EQ(allocations_in([&] { ASSERT_EQ(decay.solve(5.0), 0); }), 0);
  ASSERT_EQ(decay.solve(10.0), 0);
  // The Jacobian of a linear equation stays valid, so the second call must go on with the one from
  // the first.
  EXPECT_EQ(stats.njac, 1);
  EXPECT_LT(stats.ludecomps, stats.nsteps);

  // Steps are counted across calls, so this limit is already used up. The next call fails before
  // it moves x, and only reinitializing clears the count.
  radau_set_nmax(decay.mem(), stats.nsteps);
  EXPECT_EQ(decay.solve(10.1), -5);
  EXPECT_EQ(decay.x, 10.0);
  radau_reinit(decay.mem());
  EXPECT_EQ(decay.solve(10.1), 0);
}

// The solution of y' = -1e4 (y^3 - cos^3 x) - sin x is drawn to cos x.
TEST(Radau5, StaysAccurateAndWorksDifferentlyUnderEachOption) {
  // The number of evaluations is the fingerprint of an option. Each run must still end within 1e-5
  // of cos 3, starting from 2, well off the curve.
  const auto evaluations = [](const std::function<void(void*)>& configure) {
    Equation stiff;
    stiff.y = 2.0;
    stiff.f = [](double x, double y, double& rate) {
      return rate = -1e4 * (std::pow(y, 3) - std::pow(std::cos(x), 3)) - std::sin(x), 0;
    };
    configure(stiff.mem());
    EXPECT_EQ(stiff.solve(3.0), 0) << stiff.message();
    EXPECT_NEAR(stiff.y, std::cos(3.0), 1e-5);
    return stiff.mem()->stats.nfcn;
  };
  const int usual = evaluations([](void*) {});
  // Starting Newton from zero and taking more cautious steps must cost extra evaluations. For the
  // other three options the direction is left open, and the count need only differ.
  EXPECT_GT(evaluations([](void* mem) { radau_set_newton_start_zero(mem, 1); }), usual);
  EXPECT_GT(evaluations([](void* mem) { radau_set_step_size_safety(mem, 0.3); }), usual);
  EXPECT_NE(evaluations([](void* mem) { radau_set_fac_upper(mem, 1.5); }), usual);
  EXPECT_NE(evaluations([](void* mem) { radau_set_theta_jac_recomp(mem, -1.0); }), usual);
  EXPECT_NE(evaluations([](void* mem) { radau_set_nmax_newton(mem, 3); }), usual);
}

// y' = y^2 blows up at x = 1, so each step must be shorter than the last.
TEST(Radau5, AvoidsRejectionsByPredictingTheError) {
  const auto rejections = [](int predictive) {
    Equation growth;
    growth.f = [](double, double y, double& rate) { return rate = y * y, 0; };
    growth.rtol = growth.atol = 1e-4;
    radau_set_pred_step_control(growth.mem(), predictive);
    EXPECT_EQ(growth.solve(0.9999), 0);
    return growth.mem()->stats.nreject;
  };
  // The solution 1 / (1 - x) reaches 10000 at the end. Prediction has to save more than half of
  // the rejections.
  EXPECT_LT(2 * rejections(1), rejections(0));
}

// The first step is far too large, so the second error estimate has its turn too. A failure must
// also leave nothing behind that misleads the later steps.
TEST(Radau5, RecoversFromOneBadEvaluationWhereverItFalls) {
  constexpr int kEvaluations = 60;
  for (int index = 0; index < kEvaluations; ++index) {
    SCOPED_TRACE(index);
    Equation decay;
    decay.h = 2.0;
    // The result 1 reports a recoverable failure, so the integrator must retry and still reach the
    // accuracy.
    decay.spoil_evaluation(index, 1, NAN);
    ASSERT_EQ(decay.solve(3.0), 0) << decay.message();
    EXPECT_NEAR(decay.y, std::exp(-3.0), 1e-6);
    // Without this, an index beyond the last evaluation would pass although nothing had been
    // spoilt.
    ASSERT_GT(decay.mem()->stats.nfcn, kEvaluations);
  }
}

TEST(Radau5, RetreatsFromAStageThatIsNotANumber) {
  // Evaluation 0 is f at the start and 1 the difference for the Jacobian. Three stages per
  // iteration follow, so 2 and 5 are the first stages of their iterations.
  for (const int index : {2, 5}) {  // In the first and the second Newton iteration.
    Equation decay;
    decay.h = 0.1;
    // The result 0 claims success, so only the value itself can give the failure away.
    decay.spoil_evaluation(index, 0, NAN);
    ASSERT_EQ(decay.solve(3.0), 0) << decay.message();
    EXPECT_NEAR(decay.y, std::exp(-3.0), 1e-6);
    // This factor is carried from step to step, and a NaN in it would spoil later convergence
    // tests.
    EXPECT_TRUE(std::isfinite(decay.mem()->faccon));
  }
}

TEST(Radau5, DifferentiatesBackwardsAtTheEdgeOfTheDomain) {
  Equation decay;
  // The start lies on the border y = 1, so a forward difference would fail and the increment has
  // to be negative.
  decay.f = [](double, double y, double& rate) { return rate = -y, y > 1.0 ? 1 : 0; };
  ASSERT_EQ(decay.solve(1.0), 0) << decay.message();
  EXPECT_NEAR(decay.mem()->lin_sol.jac(0, 0), -1.0, 1e-7);
}

TEST(Radau5, ExplainsWhyItCannotStartOrGoOn) {
  // Near x = -1e10 neighbouring doubles are about 1.9e-6 apart, so a step of 1e-6 is lost in
  // rounding. A positive result of f asks for a shorter step, whereas negative ones end the solve
  // at once with a code of their own.
  const struct {
    int result;
    const char* message;
    std::function<void(Equation&)> spoil;
  } cases[] = {
      {-1, "Unexpected NULL pointer", [](Equation& e) { e.memory.reset(); }},
      {-2, "Input tolerances are too small.", [](Equation& e) { e.atol = 0.0; }},
      {-2, "Input tolerances are too small.", [](Equation& e) { e.rtol = 5e-16; }},
      {-2, "Input tolerances are too small.", [](Equation& e) { e.atol = NAN; }},
      {-2, "'fnewt' = 1e-12, must not be smaller than uround/rtol = 1e-11.",
       [](Equation& e) { radau_set_fnewt(e.mem(), 1e-12); }},
      {-6, "Stepsize too small with h = 1.000000e-06", [](Equation& e) { e.x = -1e10; }},
      {-6, "Stepsize too small", [](Equation& e) { e.f = constant(NAN); }},
      {-6, "Stepsize too small",  // Only the error estimate is NaN.
       [](Equation& e) {
         // With an exact Jacobian, evaluation 0 is used for the error estimate alone. Shortening
         // the step does not evaluate f there again, so the NaN persists until the step is too
         // small.
         e.jacobian = constant(-1.0);
         e.spoil_evaluation(0, 0, NAN);
       }},
      {-8, "Repeated unexpected step rejections.", [](Equation& e) { e.f = constant(0.0, 1); }},
      {-9, "No issues logged.", [](Equation& e) { e.f = constant(0.0, -13); }},
      {-10, "Unrecoverable exception", [](Equation& e) { e.f = constant(0.0, -12); }},
      {-11, "Jacobian given in wrong format", [](Equation& e) { e.jacobian = constant(0.0, -11); }},
  };
  for (const auto& [result, message, spoil] : cases) {
    Equation equation;
    spoil(equation);
    EXPECT_EQ(equation.solve(1.0), result) << message;
    EXPECT_THAT(equation.message(), HasSubstr(message));
    EXPECT_EQ(equation.y, 1.0);
    // Repeated failures halve the step nine times before the integrator gives up, and 2^9 = 512.
    EXPECT_TRUE(result != -8 || equation.h == 1e-6 / 512) << equation.h;
  }
}

// Each diagonal entry of the Jacobian makes the real matrix singular for one of the halved steps.
TEST(Radau5, GivesUpAtTheFifthSingularMatrix) {
  constexpr int kSize = 5;
  const FP_CB_f rest = [](int n, double, const double*, double* rates, void*) {
    return std::fill_n(rates, n, 0.0), 0;
  };
  const FP_CB_jac eigenvalues = [](int n, double, const double*, double* jac, void*) {
    // Entry i is 2^i times the first. The matrix is singular through entry 0 at h = 1, through
    // entry 1 at 1/2, and so on to entry 4 at 1/16. Scaling by powers of two is exact, so the
    // pivots cancel to exactly zero.
    for (int i = 0; i < n; ++i) jac[i + i * n] = std::ldexp(3.6378342527444962, i);
    return 0;
  };
  void* memory = nullptr;
  ASSERT_EQ(radau_setup_mem(kSize, 0, 0, 0, &memory), 0);
  const RadauHandle owner(memory);
  std::vector<double> y(kSize), tolerance(kSize, 1e-6);
  double x = 0.0, xend = 2.0, h = 1.0;
  int flag = 0;
  // Joins code and message into one string, so one comparison checks both.
  const auto solve = [&](FP_CB_f f, FP_CB_jac jac, int iout) {
    const int result =
        radau5_solve(memory, f, nullptr, &x, y.data(), &xend, &h, tolerance.data(),
                     tolerance.data(), jac, nullptr, nullptr, 1, nullptr, nullptr, iout, &flag);
    return std::to_string(result) + " " + radau_get_err_msg(memory);
  };
  // Missing callbacks are refused before the integration starts, so x and h still have their first
  // values for the last call.
  EXPECT_EQ(solve(nullptr, eigenvalues, 0), "-2 fcn input is NULL.");
  EXPECT_EQ(solve(rest, nullptr, 0), "-2 jac input is NULL.");
  EXPECT_EQ(solve(rest, eigenvalues, 1), "-2 solout input is NULL.");
  EXPECT_EQ(solve(rest, eigenvalues, 0), "-7 Matrix is repeatedly singular, flag = 5.");
}

}  // namespace
}  // namespace tarnwick::test

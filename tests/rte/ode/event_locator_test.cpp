// The event locator, on a step whose one state equals the time.
#include "rte/ode/event_locator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace tarnwick::test {
namespace {

constexpr double kTolerance = 1e-13;

using Indicator = std::function<double(double y)>;

struct Search {
  // The values at the start are computed here and do not count as calls. `t` and `y` go in as the
  // end of the step and come out as the place found.
  int run(double t_low, double t_end) {
    std::vector<double> g_low, g_mid(indicators.size());
    for (const Indicator& g : indicators) g_low.push_back(g(t_low));
    g_high.resize(indicators.size());
    t = y = t_end;
    return rte_event_locator(1, static_cast<int>(indicators.size()), kTolerance, t_low, &t, &y,
                             g_low.data(), g_mid.data(), g_high.data(), evaluate, this, interpolate,
                             this);
  }

  static int evaluate(int, int n_g, double, const double* state, double* g, void* self) {
    Search& search = *static_cast<Search*>(self);
    for (int i = 0; i < n_g; ++i) g[i] = search.indicators[i](*state);
    return search.count_call();
  }

  static int interpolate(int, double time, double* state, void* self) {
    *state = time;
    return static_cast<Search*>(self)->count_call();
  }

  // The first call is number 1, so a `failing_call` of 0 makes none fail. The count goes on over
  // repeated runs of one `Search`.
  int count_call() { return ++calls == failing_call ? -7 : 0; }

  // The tests initialize by position: first the indicators, then the failing call.
  std::vector<Indicator> indicators;
  int failing_call = 0, calls = 0;
  double t = 0.0, y = 0.0;
  std::vector<double> g_high;
};

// Bisection needs 44 passes for this tolerance. It takes over once a value is exactly 0.
TEST(EventLocator, EndsJustPastTheFirstCrossing) {
  // Far below the rounding of the other terms, so it matters only where they cancel to exactly 0.
  // That would start the bisection and exceed the 20 passes allowed.
  constexpr double kNeverZero = 1e-30;
  const auto line = [](double zero) { return [zero](double y) { return y - zero; }; };
  const auto jump = [](double before, double after) {
    return [=](double y) { return y < 0.3 ? before : after; };
  };
  const struct {
    const char* name;
    std::vector<Indicator> indicators;
    double crossing;
    // Halving a step of 1 gives 1.1e-13 after 43 passes and 5.7e-14 after 44, the first width
    // below the tolerance.
    int most_passes;
  } cases[] = {
      {"convex", {[](double y) { return std::pow(y, 4) - 0.0081 + kNeverZero; }}, 0.3, 20},
      {"concave", {[](double y) { return std::pow(1 - y, 4) - 0.0081; }}, 0.7, 20},
      {"hit exactly", {line(0.5)}, 0.5, 45},
      {"several",
       {line(2.0), line(0.8), [](double y) { return y * y - 0.1; }, line(0.4)},
       std::sqrt(0.1),
       20},
      {"down to zero", {jump(0.5, 0.0)}, 0.3, 45},
      {"to NaN", {line(2.0), jump(1.0, NAN)}, 0.3, 45},
      {"to infinity", {jump(-1.0, INFINITY)}, 0.3, 45},
  };
  for (const auto& [name, indicators, crossing, most_passes] : cases) {
    SCOPED_TRACE(name);
    Search search{indicators};
    ASSERT_EQ(search.run(0.0, 1.0), 1);
    // The small allowance is for the rounding of the expected crossing.
    EXPECT_GE(search.t, crossing - 1e-16);
    EXPECT_LE(search.t, crossing + kTolerance);
    EXPECT_EQ(search.y, search.t);
    // The values must belong to the time returned, not to the end of the step.
    EXPECT_EQ(search.g_high[0], indicators[0](search.t));
    // A pass takes two calls, one to interpolate and one to evaluate.
    EXPECT_LE(search.calls / 2 - 1, most_passes);
  }
}

TEST(EventLocator, LeavesAStepWithoutACrossingOrAlreadyNarrowEnough) {
  Search search{{[](double y) { return y + 1.0; }}};
  EXPECT_EQ(search.run(-2.0, -1.0), 0);  // Rising to 0 is no crossing.
  EXPECT_EQ(search.t, -1.0);
  // Starts from the 0 reached above and ends positive, which is a crossing. The step is narrower
  // than the tolerance, so its end is kept.
  EXPECT_EQ(search.run(-1.0, -1.0 + 1e-14), 1);
  EXPECT_EQ(search.t, -1.0 + 1e-14);
  EXPECT_EQ(Search().run(0.0, 1.0), 0);
}

TEST(EventLocator, PassesOnTheFailureOfAnyCall) {
  const Indicator indicator = [](double y) { return y * y - 0.1; };
  Search sound{{indicator}};
  ASSERT_EQ(sound.run(0.0, 1.0), 1);
  // A run without failures gives the number of calls; each is then made to fail in turn. The code
  // must come back unchanged, with no further call after it.
  for (int call = 1; call <= sound.calls; ++call) {
    Search failing{{indicator}, call};
    EXPECT_EQ(failing.run(0.0, 1.0), -7);
    EXPECT_EQ(failing.calls, call);
  }
}

}  // namespace
}  // namespace tarnwick::test

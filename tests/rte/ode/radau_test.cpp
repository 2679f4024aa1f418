// What is particular to the Radau method: its image, short windows, and its ways to stop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "tests/rte/ode/ode_driver.h"
#include "tests/rte/ode/reference_problems.h"

namespace tarnwick::test {
namespace {

using testing::DoubleNear;
using testing::ElementsAre;
using testing::HasSubstr;

TEST(Radau, RefusesAnImageWithAnImpossibleField) {
  // Offsets into the integrator's block for two states.
  constexpr std::size_t kBlockStart = 2 * 8 + 28;
  // Each pair holds a byte offset within the block and a 32-bit value to plant there.
  constexpr std::pair<std::size_t, std::int32_t> kSize{0, 3}, kFreshFlag{12, 2},
      kRequestFlag{40, -1}, kSparse{68, 1}, kRealPivot{200, 3}, kRealSign{204, 2},
      kComplexPivot{208, -1}, kLastCounter{240, -1};

  OdeDriver driver(van_der_pol().system, RTE_ODE_RADAU5);
  // The image must come from an integrator that has already run, so the solve has to succeed
  // before a field is overwritten.
  ASSERT_EQ(driver.solve(0.3), RTE_ODE_OK);
  for (const auto& [offset, value] : {kSize, kFreshFlag, kRequestFlag, kSparse, kRealPivot,
                                      kRealSign, kComplexPivot, kLastCounter}) {
    // Every pass starts from a fresh image, so a refusal is due to the one field changed in it.
    // The copy goes byte by byte because the fields sit at plain byte offsets.
    Image image = driver.image();
    std::memcpy(&image[kBlockStart + offset], &value, sizeof value);
    EXPECT_EQ(driver.read(image), nullptr) << offset;
  }
}

TEST(Radau, CrossesAShortWindowWithConstantStatesAndStillSeesEvents) {
  for (const double start : {-1.0, 1.0}) {
    // The window is one step between neighbouring doubles: about 1.1e-16 wide after -1.0 and
    // 2.2e-16 after 1.0.
    const double tout = std::nextafter(start, 2.0);
    OdeDriver driver(watching(ramp(), [=](double t, const double*) { return tout - t; }),
                     RTE_ODE_RADAU5, start);
    driver.log_everything();
    // The derivatives fail at every call. The solve must still arrive at tout with the state
    // unchanged at 0.0, and the indicator, which becomes exactly zero there, must still count as
    // an event.
    driver.system.derivatives = [](double, const double*, double*) { return -1; };
    EXPECT_EQ(driver.solver()->solve(driver.solver(), tout, 1), RTE_ODE_EVENT);
    EXPECT_THAT(driver.step_times, ElementsAre(tout));
    EXPECT_THAT(driver.problem->states, ElementsAre(0.0));
    EXPECT_THAT(driver.log.text(),
                testing::ContainsRegex("kept constant.*recoverable.*state-event"));
  }
}

TEST(Radau, RanksAStepEventOverTerminationOverAStateEvent) {
  for (const bool with_step_event : {true, false}) {
    OdeDriver driver(watching(ramp(), [](double t, const double*) { return 1e-7 - t; }),
                     RTE_ODE_RADAU5);
    // Termination is requested at each step. With the step event also set, the result is an event;
    // without it, termination wins although the indicator has crossed zero.
    driver.system.on_step = [=](rte_boolean* step_event, rte_boolean* terminate) {
      *step_event = with_step_event;
      *terminate = 1;
      return 0;
    };
    EXPECT_EQ(driver.solver()->solve(driver.solver(), 1.0, 1),
              with_step_event ? RTE_ODE_EVENT : RTE_ODE_TERMINATE);
    // Whichever result is returned, time must stand at the crossing. The state event thus still
    // decides where the step ends.
    EXPECT_NEAR(driver.problem->time, 1e-7, 1e-19);
  }
}

TEST(Radau, FindsAnEventAgainAfterFailingToLocateIt) {
  bool has_failed = false;
  OdeSystem system = ramp();
  system.n_indicators = 1;
  system.indicators = [&](double t, const double*, double* indicator) {
    indicator[0] = 0.5 - t;
    // The order of the operands matters: the flag is exchanged only once a call comes within 1e-3
    // of the root, for example at t = 0.4995. That call fails, and later ones succeed.
    return std::abs(indicator[0]) < 1e-3 && !std::exchange(has_failed, true) ? -1 : 0;
  };
  OdeDriver driver(system, RTE_ODE_RADAU5);
  ASSERT_EQ(driver.solve(1.0), RTE_ODE_ERROR);
  EXPECT_THAT(driver.log.text(), HasSubstr("Error in localizing event."));

  // The same driver carries on after the error. The single entry in event_times shows that the
  // failed search neither lost the event nor reported it twice.
  ASSERT_EQ(driver.solve(1.0), RTE_ODE_OK);
  EXPECT_THAT(driver.event_times, ElementsAre(DoubleNear(0.5, 1e-13)));
  EXPECT_NEAR(driver.problem->states[0], 1.0, 1e-12);
}

TEST(Radau, LogsTheIntegratorsOwnExplanation) {
  OdeSystem system = ramp();
  // A nominal value of zero leaves the integrator with tolerances it rejects, and its own message
  // must reach the log beside the error code.
  system.nominals = {0.0};
  OdeDriver driver(system, RTE_ODE_RADAU5);
  EXPECT_EQ(driver.solve(1.0), RTE_ODE_ERROR);
  EXPECT_THAT(driver.log.text(), HasSubstr("Input tolerances are too small."));
}

}  // namespace
}  // namespace tarnwick::test

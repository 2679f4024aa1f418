// What is particular to the CVODE method: its image, and the indicators that it watches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "tests/rte/ode/ode_driver.h"
#include "tests/rte/ode/reference_problems.h"

namespace tarnwick::test {
namespace {

// An image holds counts and indices that the integrator would use on its arrays, so a value out of
// range must be refused on reading.
TEST(Cvode, RefusesAnImageWithAnUnsafeField) {
  // Offsets into the integrator's block for two states and one indicator.
  constexpr std::size_t kBlockStart = 2 * 8 + 28;
  // Each case changes one integer and leaves the rest intact. The orders lie outside 1 to 5, the
  // range of CVODE's BDF method; 3 rows do not fit two states, and pivot 2 is past the last index,
  // 1.
  const struct {
    const char* field;
    std::size_t offset;
    std::int32_t value;
  } cases[] = {
      {"order", 0, 6},
      {"order", 0, 0},
      {"next order", 148, 6},
      {"history length", 160, 7},
      {"allocated order", 572, 12},
      {"column of the correction", 576, 6},
      {"number of indicators", 620, 2},
      {"difference quotients", 680, 0},
      {"rows", 688, 3},
      {"last pivot", 844, 2},
  };

  std::vector<double> bounces;
  OdeDriver driver(bouncing_ball(bounces), RTE_ODE_CVODE);
  ASSERT_EQ(driver.solve(0.3), RTE_ODE_OK);
  const Image intact = driver.image();
  for (const auto& [field, offset, value] : cases) {
    Image image = intact;
    std::memcpy(&image[kBlockStart + offset], &value, sizeof value);
    EXPECT_EQ(driver.read(image), nullptr) << field;
  }
  // The refused images have left the running solver untouched.
  EXPECT_EQ(driver.image(), intact);
}

TEST(Cvode, WatchesAnIndicatorAgainAfterGoingBackFromWhereItRestedAtZero) {
  double gain = 1.0;
  OdeDriver driver(watching(ramp(), [&](double t, const double*) { return gain * (0.5001 - t); }),
                   RTE_ODE_CVODE);
  // Stops 0.0001 before the crossing, while the indicator is still positive.
  ASSERT_EQ(driver.solve(0.5), RTE_ODE_OK);
  const SavedOde saved = driver.save();

  // The indicator is now zero throughout, which lets the solver stop watching it. The restored
  // state must not inherit that, or the event at 0.5001 would be missed.
  gain = 0.0;
  rte_ode_solver_need_to_initialize(driver.solver());
  ASSERT_EQ(driver.solve(2.0), RTE_ODE_OK);

  gain = 1.0;
  driver.event_times.clear();
  ASSERT_TRUE(driver.restore(saved));
  ASSERT_EQ(driver.solve(1.0), RTE_ODE_OK);
  EXPECT_THAT(driver.event_times, testing::ElementsAre(testing::DoubleNear(0.5001, 1e-12)));
}

TEST(Cvode, GivesUpTheSearchForAnEventWhenAnIndicatorIsUndefinedAtItsCrossing) {
  // Undefined within 0.001 of its zero, so the signs at the ends of a step can differ while the
  // search between them meets NaN. The solver must fail rather than report a time beyond the
  // crossing.
  const auto gap = [](double t, const double*) { return std::abs(t - 0.5) < 1e-3 ? NAN : t - 0.5; };
  OdeDriver driver(watching(ramp(), gap), RTE_ODE_CVODE);
  EXPECT_EQ(driver.solve(1.0), RTE_ODE_ERROR);
  EXPECT_LE(driver.problem->time, 0.5);
}

}  // namespace
}  // namespace tarnwick::test

/*
 * Checks the transport of a profile through a pipe: the values leaving at both ends, the times of
 * the events, and the refusal of bad input. The model from `pipe` fills the pipe in `init_delays`,
 * reads both ends in `equations`, watches for jumps in `event_indicators` and records the feeds in
 * `sample_delays`. `Simulation` integrates the travelled distance that ties these together. Most
 * tests probe an outlet just before and just after a jump is due. Simulated time only moves
 * forward, so the probes within a test must be in ascending order.
 */
#include "rte/instance/spatial_distribution.h"

#include <gmock/gmock.h>

#include <vector>

#include "rte/instance/switches.h"
#include "rte/instance/try_point.h"
#include "tests/rte/instance/simulation.h"

namespace tarnwick::test {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pointwise;

// Both enums are indices, `Input` into the real inputs and `Outlet` into the algebraic variables,
// so their order must agree with the value references formed from them.
enum Input { kVelocity, kLeftFeed, kRightFeed };
enum Outlet { kLeft, kRight };

struct Profile {
  std::vector<double> positions, values;
};

// Takes the profile by value because the array views need writable pointers; they point into this
// copy, which lives until the call returns. The content is laid down relative to the current
// state, so the state must have its start value first.
int set_profile(rte_t* rte, int index, Profile profile, bool no_event = false) {
  const auto view = [](std::vector<double>& v) {
    return rte_array_t{.num_elems = static_cast<int>(v.size()), .var = v.data()};
  };
  const rte_array_t positions = view(profile.positions), values = view(profile.values);
  return rte_spatialdist_init(rte, index, no_event, *rte_get_real_x(rte), &positions, &values);
}

// Plug flow through a pipe of length 1. The state is the distance travelled, which starts at 3. At
// either end the feed is its input plus the time.
TestModel pipe(const Profile& profile, double velocity, bool no_event = false) {
  const auto feed = [](rte_t* rte, Input end) {
    return rte_get_real_u(rte)[end] + model_time(rte);
  };
  const auto forward = [](rte_t* rte) { return rte_get_real_u(rte)[kVelocity] >= 0; };
  TestModel model{.n_states = 1,
                  .n_inputs = 3,
                  .n_algebraics = 2,
                  .relations = {RTE_REL_GEQ},
                  .n_spatial_distributions = 1};
  // The callbacks capture by value, as they run long after `pipe` has returned and its arguments
  // are gone.
  model.start_values = [=](rte_t* rte) {
    *rte_get_real_x(rte) = 3.0;
    rte_get_real_u(rte)[kVelocity] = velocity;
    return 0;
  };
  model.equations = [=](rte_t* rte) {
    rte_real_t* out = rte_get_real_w(rte);
    *rte_get_real_dx(rte) = rte_get_real_u(rte)[kVelocity];
    *rte_get_sw(rte) = RTE_TRUE;
    rte_spatialdist_evaluate(rte, 0, &out[kLeft], &out[kRight], feed(rte, kLeftFeed),
                             feed(rte, kRightFeed), *rte_get_real_x(rte), forward(rte));
    return 0;
  };
  model.event_indicators = [=](rte_t* rte, rte_real_t* indicator) {
    *indicator = rte_spatialdist_event_indicator_exp(rte, 0, *rte_get_real_x(rte), forward(rte));
    return 0;
  };
  model.init_delays = [=](rte_t* rte) { return set_profile(rte, 0, profile, no_event); };
  // Stores the feeds together with the distance at which they entered. The outlets later find them
  // by distance, not by time, which is what lets the flow rest or turn.
  model.sample_delays = [=](rte_t* rte) {
    return rte_spatialdist_record_sample(rte, 0, feed(rte, kLeftFeed), feed(rte, kRightFeed),
                                         *rte_get_real_x(rte), forward(rte));
  };
  return model;
}

// A time that has already been passed does not rewind the simulation; the value is then that of
// the time reached.
double outlet_at(Simulation& simulation, double t, Outlet outlet) {
  return simulation.value_at(t, simulation.unit.rte()->offs_real_w + outlet);
}

// Every profile here is piecewise linear, so only the location of events is inexact.
constexpr double kTolerance = 1e-8;
constexpr double kStep = 0.003;

// The repeated position 0.25 makes a jump from 20 to 50.
const Profile kRampAndPlateau = {{0.0, 0.25, 0.25, 1.0}, {10.0, 20.0, 50.0, 50.0}};

TEST(SpatialDistribution, CarriesItsProfileAndThenItsFeedToTheRight) {
  for (const bool no_event : {false, true}) {
    Simulation simulation(pipe(kRampAndPlateau, 0.5, no_event), kStep);
    // At time t the right end shows what began at 1 - 0.5 t. At 1.5001 that is 0.24995, on the
    // ramp: 10 + 40 * 0.24995 = 19.998. From t = 2 on, it shows the feed of 2 time units earlier.
    EXPECT_NEAR(outlet_at(simulation, 1.4999, kRight), 50.0, kTolerance);
    EXPECT_NEAR(outlet_at(simulation, 1.5001, kRight), 19.998, kTolerance);
    EXPECT_NEAR(outlet_at(simulation, 1.9999, kRight), 10.002, kTolerance);
    EXPECT_NEAR(outlet_at(simulation, 2.0001, kRight), 0.0001, kTolerance);
    EXPECT_NEAR(outlet_at(simulation, 5.0, kRight), 3.0, kTolerance);
    EXPECT_EQ(outlet_at(simulation, 5.0, kLeft), 5.0);
    EXPECT_THAT(simulation.event_times,
                Pointwise(DoubleNear(kTolerance),
                          no_event ? std::vector<double>{} : std::vector{1.5, 2.0}));
    // Content stays in the pipe for 2 time units, at about one sample per step. Were samples kept
    // after they left, the 5 time units simulated here would exceed this bound.
    EXPECT_LT(simulation.unit.rte()->spatialdists[0].buffer.size, 2.0 / kStep + 8);
  }
}

TEST(SpatialDistribution, CarriesItsProfileAndThenItsFeedToTheLeft) {
  Simulation simulation(pipe(kRampAndPlateau, -0.5), kStep);
  EXPECT_NEAR(outlet_at(simulation, 0.4999, kLeft), 19.998, kTolerance);
  EXPECT_NEAR(outlet_at(simulation, 0.5001, kLeft), 50.0, kTolerance);
  simulation.run_to(1.0);
  // The jump enters on the right at t = 1 and needs 2 time units to reach the left end. It must
  // cause an event there at t = 3, though it was not part of the initial profile.
  simulation.switch_input(kRightFeed, 100.0);
  EXPECT_NEAR(outlet_at(simulation, 2.9999, kLeft), 0.9999, kTolerance);
  EXPECT_NEAR(outlet_at(simulation, 3.0001, kLeft), 101.0001, kTolerance);
  EXPECT_DOUBLE_EQ(outlet_at(simulation, 3.0001, kRight), 103.0001);
  EXPECT_THAT(simulation.event_times, Pointwise(DoubleNear(kTolerance), {0.5, 2.0, 3.0}));
  EXPECT_LT(simulation.unit.rte()->spatialdists[0].buffer.size, 2.0 / kStep + 8);
}

TEST(SpatialDistribution, CrossesAJumpThatReachesTheOutletExactlyAtAnEvent) {
  // A time event at 0.5, where the jump reaches the outlet; steps of 2^-3 bring the travelled
  // distance there without rounding.
  constexpr double kExactStep = 0.125;
  for (const double velocity : {1.0, -1.0}) {
    SCOPED_TRACE(velocity);
    const Outlet outlet = velocity > 0 ? kRight : kLeft;
    // 2 upstream of the middle, 1 downstream; the feed, which starts at 0, arrives at t = 1.
    const std::vector<double> upstream_first = {2.0, 2.0, 1.0, 1.0};
    const std::vector<double> downstream_first = {1.0, 1.0, 2.0, 2.0};
    const Profile step = {{0.0, 0.5, 0.5, 1.0}, velocity > 0 ? upstream_first : downstream_first};
    TestModel model = pipe(step, velocity);
    // Withdrawn once 0.5 is reached, so that the simulation is not held at the same time event.
    model.next_time_event = [](rte_t* rte, rte_time_event_t* event) {
      if (model_time(rte) < 0.5) rte_min_time_event(event, 1, 0, 0.5);
      return 0;
    };
    Simulation simulation(model, kExactStep);
    for (const double t : {0.5, 0.55, 0.99}) {
      EXPECT_NEAR(outlet_at(simulation, t, outlet), 2.0, kTolerance) << t;
    }
    // The arrival of the jump and the time event share one event; a second one just after 0.5
    // would mean that the jump had been found again.
    EXPECT_THAT(simulation.event_times, ElementsAre(0.5));
  }
}

TEST(SpatialDistribution, GivesBackWhatEnteredButNotWhatLeftWhenTheFlowTurns) {
  for (const double velocity : {1.0, -1.0}) {
    SCOPED_TRACE(velocity);
    const Outlet first_inlet = velocity > 0 ? kLeft : kRight;
    const Profile rising = {{0.0, 1.0}, {10.0, 20.0}}, falling = {{0.0, 1.0}, {20.0, 10.0}};
    Simulation simulation(pipe(velocity > 0 ? rising : falling, velocity), kStep);
    // With a velocity of 1, the feed now fills 0 to 0.4 and the rest holds 10 to 16; the part from
    // 16 to 20 has left. Flowing back, the inlet shows position t - 0.4: at 0.7 that is 0.3, which
    // was fed at t = 0.1.
    simulation.run_to(0.4);
    simulation.switch_input(kVelocity, -velocity);
    EXPECT_NEAR(outlet_at(simulation, 0.7, first_inlet), 0.1, kTolerance);
    EXPECT_NEAR(outlet_at(simulation, 1.3999, first_inlet), 15.999, kTolerance);
    // The old content has gone, and what arrives entered at the other end just after the turn, at
    // t = 0.4001.
    EXPECT_NEAR(outlet_at(simulation, 1.4001, first_inlet), 0.4001, kTolerance);
    EXPECT_THAT(simulation.event_times, Pointwise(DoubleNear(kTolerance), {0.8, 1.4}));
  }
}

TEST(SpatialDistribution, KeepsItsContentWhileTheFlowRests) {
  Simulation simulation(pipe({{0.0, 1.0}, {0.0, 8.0}}, 1.0), kStep);
  simulation.run_to(0.25);
  simulation.switch_input(kVelocity, 0.0);
  EXPECT_NEAR(outlet_at(simulation, 1.0, kRight), 6.0, kTolerance);
  simulation.switch_input(kVelocity, 1.0);
  // The distance travelled is 0.25 + 0.9999, so what leaves entered at distance 0.2499, before the
  // rest. Just after, the feed of t = 1.0001 follows: what was offered during the rest never
  // entered.
  EXPECT_NEAR(outlet_at(simulation, 1.9999, kRight), 0.2499, kTolerance);
  EXPECT_NEAR(outlet_at(simulation, 2.0001, kRight), 1.0001, kTolerance);
}

TEST(SpatialDistribution, RefusesMalformedProfilesAndUnknownOperators) {
  TestUnit unit(pipe(kRampAndPlateau, 1.0));
  rte_t* rte = unit.rte();
  // In turn: no points, a single point, a start other than 0, an end other than 1, unequal
  // lengths, and positions that go back.
  const Profile malformed[] = {{{}, {}},
                               {{0.0}, {1.0}},
                               {{0.1, 1.0}, {1.0, 1.0}},
                               {{0.0, 0.9}, {1.0, 1.0}},
                               {{0.0, 1.0}, {1.0, 1.0, 1.0}},
                               {{0.0, 0.6, 0.5, 1.0}, {1.0, 1.0, 1.0, 1.0}}};
  for (const Profile& profile : malformed) EXPECT_EQ(set_profile(rte, 0, profile), -1);

  double indicator = 0.0;
  EXPECT_EQ(set_profile(rte, 1, kRampAndPlateau), -1);
  EXPECT_EQ(rte_spatialdist_record_sample(rte, -1, 0, 0, 0, true), -1);
  EXPECT_EQ(rte_spatialdist_event_indicator(rte, 1, 0, true, &indicator), -1);
  EXPECT_THAT(unit.log, IsEmpty());
  // This function gives no status to test, so its error has to be caught by a try point, and the
  // lambda supplies the 0 of a normal return.
  const auto evaluate = [&] {
    return rte_spatialdist_evaluate(rte, 1, nullptr, nullptr, 0, 0, 0, true), 0;
  };
  EXPECT_EQ(guarded(rte, evaluate), -1);
  EXPECT_THAT(unit.log, HasSubstr("Spatial distribution index out of bounds"));
}

}  // namespace
}  // namespace tarnwick::test

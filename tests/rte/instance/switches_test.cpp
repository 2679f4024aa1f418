// Where each kind of relation turns its switch, and that its indicator crosses zero there.
#include "rte/instance/switches.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "tests/harness/test_unit.h"

namespace tarnwick::test {
namespace {

using testing::ElementsAre;

// Must differ from the `RTE_REL_` constants; a switch of such a kind keeps its value.
constexpr int kUnknownKind = 1;

TEST(Switches, TurnAtTheEdgesOfTheirBands) {
  // A digit for each indicator: the new value of a switch that was off, then of one that was on.
  const std::array<double, 8> indicators = {-2, -1, -0.5, 0, 0.5, 1, 2, NAN};
  // With a band of 1, GT turns on at 1 but off only at 0, so at 0.5 it keeps its value: 0 in the
  // first group, 1 in the second. The last digit of each group is for NaN, which leaves a switch
  // as it was.
  const struct {
    int kind;
    const char *hysteresis, *exact, *on_time;
  } cases[] = {
      {RTE_REL_GT, "00000110 00001111", "00001110 00001111", "00000010 00000011"},
      {RTE_REL_GEQ, "00011110 00111111", "00011110 00011111", "01111110 01111111"},
      {RTE_REL_LT, "11000000 11100001", "11100000 11100001", "10000000 10000001"},
      {RTE_REL_LEQ, "11110000 11111001", "11110000 11110001", "11111100 11111101"},
      {kUnknownKind, "00000000 11111111", "00000000 11111111", "00000000 11111111"},
  };
  const TestUnit unit({});
  rte_t* rte = unit.rte();
  for (const auto& c : cases) {
    const auto pattern = [&](auto turn, double events_epsilon, double time_epsilon, double time) {
      rte->events_epsilon = events_epsilon;
      rte->time_events_epsilon = time_epsilon;
      *rte_get_t(rte) = time;
      std::string digits;
      for (const double sw : {RTE_FALSE, RTE_TRUE}) {
        for (const double x : indicators) digits += turn(rte, x, sw, c.kind) == 1 ? '1' : '0';
      }
      return digits.insert(indicators.size(), 1, ' ');
    };
    // The epsilon that a function should ignore is given a different value from the one it uses,
    // so a mix-up changes the digits.
    EXPECT_EQ(pattern(rte_turn_switch, 1, 0, 0), c.hysteresis) << c.kind;
    EXPECT_EQ(pattern(rte_turn_switch, 0, 1, 0), c.exact) << c.kind;
    EXPECT_EQ(pattern(rte_turn_switch_time, 0, 1, 0.25), c.on_time) << c.kind;
    // The band grows with the time, but a time below 1 does not shrink it. A band of only 0.25 in
    // either call would turn GT on at 0.5.
    EXPECT_EQ(pattern(rte_turn_switch_time, 0, 0.25, 4), c.on_time) << c.kind;
  }
}

TEST(Switches, IndicatorsAreShiftedByTheBand) {
  const TestUnit unit(
      {.relations = {RTE_REL_GT, RTE_REL_GEQ, RTE_REL_LT, RTE_REL_LEQ, kUnknownKind},
       .event_indicators = [](rte_t*, rte_real_t* indicators) {
         std::fill_n(indicators, 5, 10.0);
         return 0;
       }});
  unit.rte()->events_epsilon = 1;
  std::array<double, 6> indicators = {};
  // Room for 4 values is too little for 5 relations, and nothing is written.
  EXPECT_EQ(fmi2_get_event_indicators(unit.c(), indicators.data(), 4), fmi2Error);
  EXPECT_EQ(indicators[0], 0);
  ASSERT_EQ(fmi2_get_event_indicators(unit.c(), indicators.data(), 6), fmi2OK);
  // The shift puts the zero where the switch would turn next: GT, while off, turns on at 1, so 10
  // becomes 10 - 1 = 9.
  EXPECT_THAT(indicators, ElementsAre(9, 10, 11, 10, 10, 0));
  std::fill_n(rte_get_sw(unit.rte()), 5, RTE_TRUE);
  ASSERT_EQ(fmi2_get_event_indicators(unit.c(), indicators.data(), 5), fmi2OK);
  // Now that the switches are on, GT turns off at 0 and is not shifted, while GEQ turns off at -1
  // and gives 11.
  EXPECT_THAT(indicators, ElementsAre(10, 11, 10, 9, 10, 0));
}

TEST(Switches, AgreeExactlyAndDiscreteRealsRelativeToTheirNominals) {
  const double before[] = {1.0, NAN}, after[] = {1.0 + 1e-13, NAN};
  const double small[] = {1, 1}, large[] = {100, 100};
  EXPECT_TRUE(rte_compare_switches(before, before, 1));
  // NaN differs from itself in the exact comparison, but two NaNs agree as discrete reals below. A
  // negative count compares nothing.
  EXPECT_FALSE(rte_compare_switches(before, before, 2));
  EXPECT_TRUE(rte_compare_switches(before, after, -1));
  // The difference of 1e-13 is too large for a nominal of 1, but within the tolerance for a
  // nominal of 100.
  EXPECT_FALSE(rte_compare_discrete_reals(before, after, small, 2));
  EXPECT_TRUE(rte_compare_discrete_reals(before, after, large, 2));
}

}  // namespace
}  // namespace tarnwick::test

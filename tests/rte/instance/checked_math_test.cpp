// The results and warnings of the checked functions, the limit on warnings, and sampling.
#include "rte/instance/checked_math.h"

#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "rte/instance/try_point.h"
#include "tests/harness/recorded_log.h"
#include "tests/harness/test_unit.h"

namespace tarnwick::test {
namespace {

using std::numbers::ln2;
using std::numbers::pi;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::NanSensitiveDoubleEq;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Every test gets its own TestUnit, and SetUp empties the log so that nothing logged while the
// instance was built counts as a result. The tests call the checked functions with the raw
// instance pointer and then look at the same log.
class CheckedMath : public ::testing::Test {
 protected:
  // Checks that the log holds one warning of this type, or nothing when that is null.
  void expect_warning(const char* type) {
    // Null demands a completely empty log, not just one without a certain type of warning.
    if (type == nullptr) {
      EXPECT_THAT(unit.log, IsEmpty());
    } else {
      // The text searched for goes on past the type, so an entry of type DivideByZeroInFunc does
      // not count as DivideByZero.
      EXPECT_EQ(occurrences(unit.log, std::string("<") + type + " category=\"warning\">"), 1);
    }
    // Emptied here so that the next case in a loop sees only its own warnings.
    unit.log.clear();
  }

  void SetUp() override { unit.log.clear(); }

  TestUnit unit{{}};
  rte_t* rte = unit.rte();
};

TEST_F(CheckedMath, FunctionsOfOneOperandGiveTheIeeeResultAndWarnOutsideTheirDomain) {
  struct Case {
    // One pointer type serves the whole table, which works only while all the functions listed
    // share this signature.
    decltype(rte_sqrt_equation)* function;
    double x, result;
    const char* warning = nullptr;
  };
  // The matcher accepts NaN for NaN, allows a few units in the last place and takes -0.0 as equal
  // to 0, which sqrt(-0.0) relies on. As a worked value, tanh(ln 2) = (2 - 1/2) / (2 + 1/2) = 0.6.
  // A warning does not follow from a NaN result alone: the log of -1 is NaN and silent, and acos
  // warns on a NaN operand where sqrt does not.
  const std::vector<Case> cases{
      {rte_sqrt_equation, 9, 3},
      {rte_sqrt_equation, -0.0, 0},
      {rte_sqrt_equation, kNan, kNan},
      {rte_sqrt_equation, -1, kNan, "RangeError"},
      {rte_asin_equation, 1, pi / 2},
      {rte_asin_equation, 2, kNan, "RangeError"},
      {rte_acos_equation, -1, pi},
      {rte_acos_equation, kNan, kNan, "RangeError"},
      {rte_exp_equation, ln2, 2},
      {rte_exp_equation, 1000, kInf, "RangeError"},
      {rte_log_equation, 2, ln2},
      {rte_log_equation, -1, kNan},
      {rte_log_equation, 0, -kInf, "LogarithmOfZero"},
      {rte_log10_equation, 1000, 3},
      {rte_log10_equation, kInf, kInf, "LogarithmOfInf"},
      {rte_sinh_equation, -1000, -kInf, "RangeError"},
      {rte_cosh_equation, -1000, kInf, "RangeError"},
      {rte_tanh_equation, ln2, 0.6},
      {rte_sin_equation, kInf, kNan},
      {rte_cos_equation, pi, -1},
      {rte_tan_equation, pi / 4, 1},
      {rte_atan_equation, kInf, pi / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases.data());
    EXPECT_THAT(c.function(rte, c.x, "f(x)"), NanSensitiveDoubleEq(c.result));
    expect_warning(c.warning);
  }
}

TEST_F(CheckedMath, FunctionsOfTwoOperandsGiveTheIeeeResultAndWarnOutsideTheirDomain) {
  struct Case {
    decltype(rte_pow_equation)* function;
    double x, y, result;
    const char* warning = nullptr;
  };
  // The sign of a zero divisor reaches the result, so 1 / -0.0 is minus infinity. Overflow of a
  // power warns for 10^400 and (-2)^1e10, but the table expects silence for (-10)^400. A cube root
  // written as (-8)^(1/3) is NaN, since the exponent is not an integer.
  const std::vector<Case> cases{
      {rte_divide_equation, 1, 4, 0.25},
      {rte_divide_equation, 1, -0.0, -kInf, "DivideByZero"},
      {rte_divide_equation, 0, 0, kNan, "DivideByZero"},
      {rte_pow_equation, -2, 3, -8},
      {rte_pow_equation, -10, 400, kInf},
      {rte_pow_equation, kNan, 2, kNan},
      {rte_pow_equation, 10, 400, kInf, "RangeError"},
      {rte_pow_equation, -8, 1.0 / 3, kNan, "RangeError"},
      {rte_pow_equation, -2, 1e10, kInf, "RangeError"},
      {rte_pow_equation, 0, -1, kInf, "DivideByZero"},
      {rte_atan2_equation, 1, 0, pi / 2},
      {rte_atan2_equation, 0, 1, 0},
      {rte_atan2_equation, 0, 0, 0, "IllegalAtan2Input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases.data());
    EXPECT_THAT(c.function(rte, c.x, c.y, "f(x, y)"), NanSensitiveDoubleEq(c.result));
    expect_warning(c.warning);
  }
}

TEST_F(CheckedMath, AFunctionWarnsThroughTheCurrentInstanceIfThereIsOne) {
  // No instance is passed in, so the function has to find one by itself. The comparison makes the
  // lambda return true when the result is infinite.
  const auto divide = [] { return rte_divide_function("f", 1, 0, "a/b") == kInf; };
  EXPECT_TRUE(divide());
  EXPECT_THAT(unit.log, IsEmpty());

  // Under guarded the instance is the current one, and the lambda's true comes back as 1. The
  // result is the same as before; only the log differs.
  EXPECT_EQ(guarded(rte, divide), 1);
  EXPECT_THAT(unit.log,
              HasSubstr(R"(<DivideByZeroInFunc category="warning"><value name="func">f</value>, )"
                        R"(<value name="exp">"a/b"</value>, <value name="val">)"
                        R"("1.00000000000000E+00, 0.00000000000000E+00"</value>)"));
}

TEST_F(CheckedMath, OnlyZeroByZeroHoldsThePreviousValue) {
  EXPECT_EQ(rte_divide_hold_equation(rte, 0, 0, "a/b", 2.5), 2.5);
  // Looked at before expect_warning, which empties the log.
  EXPECT_THAT(unit.log, HasSubstr(R"(previous value <value name="val">"2.50000000000000E+00")"));
  expect_warning("ZeroDividedByZero");
  // A nonzero numerator gives infinity even though a value to hold was passed.
  EXPECT_EQ(rte_divide_hold_equation(rte, 1, 0, "a/b", 2.5), kInf);
  expect_warning("DivideByZero");
  EXPECT_EQ(rte_divide_hold_equation(rte, 0, 1, "a/b", 2.5), 0);
  expect_warning(nullptr);
}

TEST_F(CheckedMath, WarningsStopAtTheLimitWithOneNotice) {
  struct Case {
    int limit, warnings, notices;
  };
  // Each case makes five failing calls. A limit of -1 lets all five through, 0 replaces them with
  // the notice alone, and 2 gives two warnings and one notice. With 5 the limit is reached but
  // never exceeded, so no notice comes.
  for (const Case& c : {Case{-1, 5, 0}, Case{0, 0, 1}, Case{2, 2, 1}, Case{5, 5, 0}}) {
    unit.log.clear();
    rte->options.mathematical_domain_warnings_limit = c.limit;
    // The count lives in the instance and would carry over from one case to the next.
    rte->nbr_math_warnings_logged = 0;
    for (int i = 0; i < 5; ++i) rte_sqrt_equation(rte, -1, "sqrt(x)");
    EXPECT_EQ(occurrences(unit.log, "<RangeError"), c.warnings) << c.limit;
    EXPECT_EQ(occurrences(unit.log, "<LimitDomainWarnings"), c.notices) << c.limit;
  }
}

TEST_F(CheckedMath, SamplesAtEventsOnTheGridDespiteRounding) {
  const auto sample_at = [&](double t) {
    *rte_get_t(rte) = t;
    // The samples start at 1 and come every 0.1.
    return rte_sample(rte, 1, 0.1);
  };
  rte->time_events_epsilon = kAlmostEpsilon;
  rte->atInitial = RTE_FALSE;
  rte->atEvent = RTE_TRUE;
  // Rounding leaves 1.2 - 1 just below a multiple of 0.1, and 1.3 - 1 just above one.
  for (const double t : {1.0, 1.2, 1.3}) EXPECT_EQ(sample_at(t), RTE_TRUE) << t;
  // 0.9 lies on the grid but before the start, 1.25 lies between two samples, and 1e-12 is already
  // more than the tolerance forgives.
  for (const double t : {0.9, 1.25, 1.3 + 1e-12}) EXPECT_EQ(sample_at(t), RTE_FALSE) << t;

  // During initialization there is no sample, not even at the start time, and neither is there one
  // outside an event.
  rte->atInitial = RTE_TRUE;
  EXPECT_EQ(sample_at(1), RTE_FALSE);
  rte->atInitial = rte->atEvent = RTE_FALSE;
  EXPECT_EQ(sample_at(1), RTE_FALSE);
}

TEST(UncheckedMath, HandlesNanAndHalves) {
  // With a NaN among the operands, both functions are expected to give back the second one: 1 here
  // and NaN below.
  EXPECT_EQ(rte_min(kNan, 1), 1);
  EXPECT_TRUE(std::isnan(rte_max(1, kNan)));
  EXPECT_EQ(rte_sign(kNan), 0);
  // Halves round away from zero.
  EXPECT_EQ(rte_dround(2.5), 3);
  EXPECT_EQ(rte_dround(-2.5), -3);

  const std::array values{1.0, -kInf, kNan};
  int index = 0;
  EXPECT_EQ(rte_check_nan(nullptr, values.data(), 1, &index), 0);
  // An infinity counts as a failure too, and the index is that of the first bad value, so it is 1
  // and not the 2 of the NaN. The call before stops after one element and finds nothing.
  EXPECT_EQ(rte_check_nan(nullptr, values.data(), values.size(), &index), -1);
  EXPECT_EQ(index, 1);
}

}  // namespace
}  // namespace tarnwick::test

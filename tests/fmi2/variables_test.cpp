// Getting and setting by value reference: refusals, conversions and lazy evaluation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rte/instance/options.h"
#include "rte/support/value_reference.h"
#include "tests/harness/test_unit.h"

namespace tarnwick::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

fmi2ValueReference string_vr(int index) { return rte_get_value_ref_from_index(index, RTE_STRING); }

// Each type has one free parameter followed by a structural, a final, an evaluated and a dependent
// one. A constant comes before them; for the reals, before the options.
int lay_out_every_kind_of_parameter(rte_t* rte) {
  rte_z_strings_t& strings = rte->z_t.strings;
  // Index 0 is the constant, 1 the free parameter, 2 the structural, 3 the final, 4 the evaluated
  // and 5 the dependent one. With six strings in all, 6 is the first index beyond them.
  strings.offs = {.cd = 1, .pi = 1, .pd = 5, .ps = 2, .pf = 3, .pe = 4, .w = 6, .wp = 6};
  strings.nums = {.ci = 1, .pi = 1, .pd = 1, .ps = 1, .pf = 1, .pe = 1};
  strings.n = 6;
  // In z the parameters of the reals end up at 44 to 48, those of the integers at 50 to 54 behind
  // their constant at 49, and those of the Booleans at 56 to 60 behind theirs at 55. The tables in
  // the tests below hold these numbers as literals, so they must follow any change to the layout.
  return rte_init(&rte, kTestGuid, 1, 0, kFirstParameter + 3, 1, 1, 1, 1,  // Real.
                  0, 1, 4, 1, 1, 1, 1,                                     // Integer.
                  1, 0, 4, 1, 1, 1, 1,                                     // Boolean.
                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 0, 0, 0, 0,
                  &rte->rte_callbacks);
}

// Sets two variables to 1 in one call.
fmi2Status set_pair(const TestUnit& unit, rte_type_t type, int first, int second) {
  const fmi2ValueReference vr[] = {rte_get_value_ref_from_index(first, type),
                                   rte_get_value_ref_from_index(second, type)};
  const double reals[] = {1.0, 1.0};
  const int integers[] = {1, 1};
  const char* strings[] = {"1", "1"};
  if (type == RTE_REAL) return fmi2_set_real(unit.c(), vr, 2, reals);
  if (type == RTE_INTEGER) return fmi2_set_integer(unit.c(), vr, 2, integers);
  if (type == RTE_BOOLEAN) return fmi2_set_boolean(unit.c(), vr, 2, integers);
  return fmi2_set_string(unit.c(), vr, 2, strings);
}

TEST(Variables, ASetWithOneBadReferenceIsRefusedAsAWhole) {
  const struct {
    rte_type_t type;
    std::string name;
    int constant, free, beyond;
  } types[] = {{RTE_REAL, "Real", 0, 44, 63},
               {RTE_INTEGER, "Integer", 49, 50, 63},
               {RTE_BOOLEAN, "Boolean", 55, 56, 63},
               {RTE_STRING, "String", 0, 1, 6}};
  for (const auto& t : types) {
    // Each type gets a unit of its own, since the last check terminates it.
    TestUnit unit({.create = lay_out_every_kind_of_parameter});
    const std::vector<double> before = unit.rte()->z;
    const auto expect_refusal = [&](int index, const std::string& reason) {
      unit.log.clear();
      // The free parameter comes first, so a setter that wrote before it had checked all
      // references would already have changed it.
      EXPECT_EQ(set_pair(unit, t.type, t.free, index), fmi2Error) << reason;
      EXPECT_THAT(unit.log, HasSubstr(reason));
    };
    const std::string cannot_set = "Cannot set " + t.name;
    expect_refusal(t.constant, cannot_set + " constant");
    expect_refusal(t.free + 1, cannot_set + " structural parameter");
    expect_refusal(t.free + 2, cannot_set + " final parameter");
    expect_refusal(t.free + 3, cannot_set + " evaluated parameter");
    expect_refusal(t.free + 4, cannot_set + " dependent parameter");
    expect_refusal(t.beyond, "No variable has the");
    EXPECT_EQ(unit.rte()->z, before);
    // Strings are kept outside z and need a check of their own.
    EXPECT_EQ(rte_get_string_z(unit.rte())[1], "");

    // Naming the same free parameter twice is no error, and its acceptance shows that the refusals
    // came from the second reference.
    EXPECT_EQ(set_pair(unit, t.type, t.free, t.free), fmi2OK);
    ASSERT_EQ(fmi2_terminate(unit.c()), fmi2OK);
    expect_refusal(t.free, cannot_set + " variables when the model is terminated");
  }
}

fmi2Status set_one(const TestUnit& unit, fmi2ValueReference vr, int value) {
  const double real = value;
  const std::string text = std::to_string(value);
  const char* texts[] = {text.c_str()};
  // The type is read from the reference itself, so a runtime option goes to the setter of its own
  // type, whatever the type of the parameter under test.
  switch (rte_get_type_from_value_ref(vr)) {
    case RTE_REAL:
      return fmi2_set_real(unit.c(), &vr, 1, &real);
    case RTE_INTEGER:
      return fmi2_set_integer(unit.c(), &vr, 1, &value);
    case RTE_BOOLEAN:
      return fmi2_set_boolean(unit.c(), &vr, 1, &value);
    default:
      return fmi2_set_string(unit.c(), &vr, 1, texts);
  }
}

// Initialization computes the dependent parameters once, so a parameter that changes after it is
// stored with a warning in each mode. A runtime option takes effect without one.
TEST(Variables, AParameterChangedAfterInitializationIsStoredWithAWarning) {
  const struct {
    rte_type_t type;
    int free;
    char letter;
    const char* name;
  } types[] = {{RTE_REAL, 44, 'r', "Real"},
               {RTE_INTEGER, 50, 'i', "Integer"},
               {RTE_BOOLEAN, 56, 'b', "Boolean"},
               {RTE_STRING, 1, 's', "String"}};
  for (const auto& t : types) {
    SCOPED_TRACE(t.letter);
    TestUnit unit({.create = lay_out_every_kind_of_parameter});
    const fmi2ValueReference vr = rte_get_value_ref_from_index(t.free, t.type);
    const std::string variable = std::string("#") + t.letter + std::to_string(vr) + '#';
    // Counts from the start of the log, which this test does not clear, so the numbers add up. The
    // opening bracket in the pattern keeps closing tags out of the count.
    const auto warnings = [&unit] {
      std::size_t count = 0;
      for (std::size_t at = 0;
           (at = unit.log.find("<ParameterChangedAfterInitialization", at)) != std::string::npos;
           ++at) {
        ++count;
      }
      return count;
    };
    // Booleans take turns, and a number or a text differs each time.
    int value = 0;
    const auto change = [&] {
      // Over the four calls a Boolean goes 1, 0, 1, 0 and the others go 1, 2, 3, 4.
      value = t.type == RTE_BOOLEAN ? 1 - value : value + 1;
      return set_one(unit, vr, value);
    };

    ASSERT_EQ(change(), fmi2OK);
    EXPECT_EQ(warnings(), 0U);
    ASSERT_EQ(fmi2_setup_experiment(unit.c(), fmi2False, 0, 0, fmi2False, 0), fmi2OK);
    ASSERT_EQ(fmi2_enter_initialization_mode(unit.c()), fmi2OK);
    // This change and the next two fall in initialization, event and continuous-time mode, and
    // each adds one warning.
    EXPECT_EQ(change(), fmi2OK);
    ASSERT_EQ(fmi2_exit_initialization_mode(unit.c()), fmi2OK);
    EXPECT_EQ(change(), fmi2OK);
    ASSERT_EQ(fmi2_new_discrete_state(unit.c(), &unit.event_info), fmi2OK);
    ASSERT_EQ(fmi2_enter_continuous_time_mode(unit.c()), fmi2OK);
    EXPECT_EQ(change(), fmi2OK);
    EXPECT_EQ(warnings(), 3U);
    EXPECT_THAT(unit.log, HasSubstr(R"(<ParameterChangedAfterInitialization category="warning">)"));
    EXPECT_THAT(unit.log, HasSubstr(variable));
    EXPECT_THAT(unit.log, HasSubstr("until fmi2Reset"));
    EXPECT_THAT(
        unit.log,
        HasSubstr(std::string(t.name) + R"( parameter <value name="variable">")" + variable +
                  R"("</value> changed after initialization. The value is stored, but )"
                  "what initialization computed from the parameters is kept until "
                  "fmi2Reset, and only equations that read this parameter itself use the "
                  "new value.</ParameterChangedAfterInitialization>"));

    // Setting the stored value again is not a change and adds no warning.
    EXPECT_EQ(set_one(unit, vr, value), fmi2OK);
    const fmi2ValueReference option = get_option_index("_log_level");
    EXPECT_EQ(set_one(unit, option, 6), fmi2OK);
    EXPECT_EQ(unit.get(option), 6);
    EXPECT_EQ(warnings(), 3U);
    if (t.type == RTE_STRING) {
      EXPECT_EQ(unit.rte()->z_t.strings.values[t.free], std::to_string(value));
    } else {
      EXPECT_EQ(unit.rte()->z[t.free], value);
    }
  }
}

TEST(Variables, AGetOutsideTheStoreWritesNothing) {
  const TestUnit unit({.n_string_parameters = 1});
  // A valid reference precedes the first one beyond the store, so untouched results show that
  // nothing was copied before the refusal.
  const fmi2ValueReference numbers[] = {0, static_cast<fmi2ValueReference>(unit.rte()->n_z)};
  const fmi2ValueReference strings[] = {string_vr(0), string_vr(1)};
  double reals[] = {7, 7};
  int integers[] = {7, 7};
  const char* texts[] = {nullptr, nullptr};
  EXPECT_EQ(fmi2_get_real(unit.c(), numbers, 2, reals), fmi2Error);
  EXPECT_EQ(fmi2_get_integer(unit.c(), numbers, 2, integers), fmi2Error);
  EXPECT_EQ(fmi2_get_boolean(unit.c(), numbers, 2, integers), fmi2Error);
  EXPECT_EQ(fmi2_get_string(unit.c(), strings, 2, texts), fmi2Error);
  EXPECT_EQ(reals[0], 7);
  EXPECT_EQ(integers[0], 7);
  EXPECT_EQ(texts[0], nullptr);
}

TEST(Variables, AnArrayMayBeNullOnlyWhenItIsEmpty) {
  const TestUnit unit({.n_parameters = 1, .n_string_parameters = 1});
  // Value is deduced from the function passed, for example double for fmi2_get_real and const
  // double for fmi2_set_real, so one lambda covers getters and setters alike.
  const auto check = [&]<class Value>(fmi2Status (*access)(fmi2Component, const fmi2ValueReference*,
                                                           std::size_t, Value*)) {
    Value value{};
    EXPECT_EQ(access(unit.c(), nullptr, 0, nullptr), fmi2OK);
    EXPECT_EQ(access(unit.c(), nullptr, 1, &value), fmi2Error);
    EXPECT_EQ(access(unit.c(), &kFirstParameter, 1, nullptr), fmi2Error);
    // A null component is fatal even when there is nothing to access.
    EXPECT_EQ(access(nullptr, nullptr, 0, nullptr), fmi2Fatal);
  };
  check(fmi2_get_real);
  check(fmi2_get_integer);
  check(fmi2_get_boolean);
  check(fmi2_get_string);
  check(fmi2_set_real);
  check(fmi2_set_integer);
  check(fmi2_set_boolean);
  check(fmi2_set_string);
}

TEST(Variables, NumbersAreConvertedByTheFunctionAndNegatedByTheReference) {
  const TestUnit unit({.n_parameters = 1});
  const fmi2ValueReference plain = rte_get_value_ref_from_index(kFirstParameter, RTE_BOOLEAN);
  // The flag leaves the index as it is, so both references reach the same stored number, once
  // unchanged and once with its sign turned.
  const fmi2ValueReference negated = plain | RTE_VREF_NEGATED_ALIAS;
  int value = 0;
  ASSERT_EQ(unit.set(negated, 2.75), fmi2OK);
  EXPECT_EQ(unit.get(kFirstParameter), -2.75);
  EXPECT_EQ(unit.get(negated), 2.75);
  // The stored -2.75 is negated to 2.75 and loses its fraction. Setting that 2 back through the
  // same reference stores -2.
  fmi2_get_integer(unit.c(), &negated, 1, &value);
  EXPECT_EQ(value, 2);
  fmi2_set_integer(unit.c(), &negated, 1, &value);
  EXPECT_EQ(unit.get(plain), -2.0);

  // Any nonzero value becomes 1.0, and the negation has no effect on Booleans. 256 has a zero low
  // byte, so narrowing it to a byte would turn it into false.
  for (const fmi2Boolean truth : {256, 0, 2, -1}) {
    EXPECT_EQ(fmi2_set_boolean(unit.c(), &negated, 1, &truth), fmi2OK);
    EXPECT_EQ(unit.get(plain), truth != 0 ? 1.0 : 0.0);
  }
  // Set as a real, 256 is not reduced to 1 on the way in, so the getter must itself map it to
  // true.
  unit.set(plain, 256.0);
  fmi2_get_boolean(unit.c(), &negated, 1, &value);
  EXPECT_EQ(value, fmi2True);
}

TEST(Variables, StringsMayBeSetFromTheTextsThatTheyReplace) {
  const TestUnit unit({.n_string_parameters = 2});
  const fmi2ValueReference vr[] = {string_vr(0), string_vr(1)};
  const std::string first(100, 'a'), second(200, 'b');
  const char* texts[] = {first.c_str(), second.c_str()};
  ASSERT_EQ(fmi2_set_string(unit.c(), vr, 2, texts), fmi2OK);
  ASSERT_EQ(fmi2_get_string(unit.c(), vr, 2, texts), fmi2OK);
  // These pointers lead into the strings that the call replaces. Writing one variable after the
  // other would destroy the source of the second: variable 0 gets the 200 letters b and variable 1
  // the last 99 letters a.
  const char* crossed[] = {texts[1], texts[0] + 1};
  ASSERT_EQ(fmi2_set_string(unit.c(), vr, 2, crossed), fmi2OK);

  const char* incomplete[] = {"new", nullptr};
  const fmi2ValueReference real = 0;
  EXPECT_EQ(fmi2_set_string(unit.c(), vr, 2, incomplete), fmi2Error);
  // The text is valid this time, but the reference is that of a real.
  EXPECT_EQ(fmi2_set_string(unit.c(), &real, 1, incomplete), fmi2Error);
  EXPECT_THAT(unit.rte()->z_t.strings.values, ElementsAre(second, first.substr(1)));
}

// Rather than cut a string, perhaps inside a character, the set is refused as a whole.
TEST(Variables, AStringLongerThanTheStoreHoldsIsRefusedWithTheVariableAndTheLimit) {
  constexpr std::size_t kLongest = 16383;
  TestUnit unit({.n_string_parameters = 2});
  const fmi2ValueReference vr[] = {string_vr(0), string_vr(1)};
  // The two-byte UTF-8 character ends exactly at the limit: 16381 + 2 = 16383. The limit counts
  // bytes, not characters.
  const std::string longest = std::string(kLongest - 2, 'x') + "\xC3\xA9";
  const char* texts[] = {"short", longest.c_str()};
  ASSERT_EQ(fmi2_set_string(unit.c(), vr, 2, texts), fmi2OK);
  const char* stored[] = {nullptr, nullptr};
  ASSERT_EQ(fmi2_get_string(unit.c(), vr, 2, stored), fmi2OK);
  EXPECT_EQ(stored[1], longest);
  EXPECT_EQ(unit.log, "");

  const std::string variable = "#s" + std::to_string(vr[1]) + '#';
  for (const std::size_t length : {kLongest + 1, 10 * kLongest}) {
    // At the first length, 16384, a cut at the limit would keep only the first byte of the last
    // character.
    const std::string too_long = std::string(length - 2, 'y') + "\xC3\xA9";
    const char* refused[] = {"new", too_long.c_str()};
    unit.log.clear();
    EXPECT_EQ(fmi2_set_string(unit.c(), vr, 2, refused), fmi2Error) << length;
    EXPECT_THAT(unit.log, HasSubstr(variable));
    EXPECT_THAT(unit.log, HasSubstr(std::to_string(kLongest)));
    // The short text in the first place must not get through either.
    EXPECT_THAT(unit.rte()->z_t.strings.values, ElementsAre("short", longest));
  }
}

// The dependent parameter is d = 2 p, and the equation y = sqrt(u) + d fails for a negative input.
class Evaluation : public testing::Test {
 protected:
  // The reals of the model follow one another in this order. The numbers serve both as value
  // references and as indices into z.
  static constexpr fmi2ValueReference p = kFirstParameter, d = p + 1, u = p + 2, y = p + 3;

  Evaluation() {
    unit.model.dependent_parameters = [this](rte_t* rte) {
      ++parameter_evaluations;
      rte->z[d] = 2 * rte->z[p];
      return rte->z[p] < 0 ? 1 : 0;
    };
    unit.model.equations = [this](rte_t* rte) {
      ++equation_evaluations;
      // For a negative u this writes NaN to y before the failure is returned, so a test can tell
      // whether the old result was put back.
      rte->z[y] = std::sqrt(rte->z[u]) + rte->z[d];
      return rte->z[u] < 0 ? 1 : 0;
    };
  }

  TestUnit unit{{.n_parameters = 1,
                 .n_dependent_parameters = 1,
                 .n_inputs = 1,
                 .n_algebraics = 1,
                 .n_string_parameters = 1}};
  int parameter_evaluations = 0;
  int equation_evaluations = 0;
};

TEST_F(Evaluation, DependentParametersFollowTheOthersUntilInitialization) {
  unit.set(p, -1.0);
  // The failed evaluation shows as NaN here, not as the -2 that the callback wrote to d.
  EXPECT_TRUE(std::isnan(unit.get(d)));
  EXPECT_EQ(unit.initialize(), fmi2Error);
  EXPECT_THAT(unit.log, HasSubstr("DependentParametersEvaluationFailed"));

  parameter_evaluations = 0;
  unit.set(p, 3.0);
  EXPECT_EQ(unit.get(d), 6.0);
  // Neither the same value nor a new input makes d out of date, so the count stays at 1.
  unit.set(p, 3.0);
  unit.set(u, 4.0);
  // Before initialization y still has its start value. The equations would give 2 + 6 = 8.
  EXPECT_EQ(unit.get(y), 0.0);
  EXPECT_EQ(parameter_evaluations, 1);
  // A changed string parameter makes the dependent ones out of date too, although d does not use
  // it, so initialization evaluates them again.
  set_pair(unit, RTE_STRING, 0, 0);
  ASSERT_EQ(unit.initialize(), fmi2OK);
  EXPECT_EQ(parameter_evaluations, 2);

  EXPECT_EQ(unit.set(p, 5.0), fmi2OK);
  // Initialization has fixed d at 6, and y = sqrt(4) + 6 = 8 is computed from d and not from p.
  EXPECT_EQ(unit.get(d), 6.0);
  EXPECT_EQ(unit.get(y), 8.0);
}

TEST_F(Evaluation, EquationsAreEvaluatedOnceAndOnlyForWhatFollowsFromThem) {
  ASSERT_EQ(unit.initialize(), fmi2OK);
  equation_evaluations = 0;
  unit.set(u, 9.0);
  // Neither an input nor a dependent parameter follows from the equations, so reading them
  // evaluates nothing.
  EXPECT_EQ(unit.get(u) + unit.get(d), 9.0);
  EXPECT_EQ(equation_evaluations, 0);
  EXPECT_EQ(unit.get(y), 3.0);
  // The same input again leaves y valid, so the count stays at 1.
  unit.set(u, 9.0);
  EXPECT_EQ(unit.get(y), 3.0);
  EXPECT_EQ(equation_evaluations, 1);

  unit.set(u, 16.0);
  // Terminating brings the results up to date for the new input, so y can still be read
  // afterwards.
  EXPECT_EQ(fmi2_terminate(unit.c()), fmi2OK);
  EXPECT_EQ(unit.get(y), 4.0);
  EXPECT_EQ(equation_evaluations, 2);
}

TEST_F(Evaluation, AFailureRestoresTheResultsAndKeepsTheInput) {
  unit.set(u, 4.0);
  ASSERT_EQ(unit.initialize(), fmi2OK);
  unit.set(u, -1.0);
  EXPECT_TRUE(std::isnan(unit.get(y)));
  EXPECT_THAT(unit.log, HasSubstr("ModelEquationsEvaluationFailed"));
  // The y = sqrt(4) + 0 = 2 from initialization is back in the store in place of the NaN, while
  // the input stays at -1.
  EXPECT_EQ(unit.rte()->z[y], 2.0);
  EXPECT_EQ(unit.get(u), -1.0);

  // Terminating needs the equations, which still fail, and the unit stays in use: the next set is
  // accepted and gives y = 1.
  EXPECT_EQ(fmi2_terminate(unit.c()), fmi2Error);
  EXPECT_THAT(unit.log, HasSubstr("DerivativeCalculationFailure"));
  EXPECT_EQ(unit.set(u, 1.0), fmi2OK);
  EXPECT_EQ(unit.get(y), 1.0);
}

}  // namespace
}  // namespace tarnwick::test

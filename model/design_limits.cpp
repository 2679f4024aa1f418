// Holds a tank to the limits of its parameters, and its results to being finite.
#include "model/design_limits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "model/tank.h"
#include "rte/instance/reports.h"
#include "rte/support/c_locale.h"

namespace tarnwick::model {
namespace {

// Compares a tank's parameters with the table of limits, checks that its heat leak stands out from
// rounding, and searches its results for values that are not finite. The checks read the tank and
// change nothing in it. Each does plain comparisons as long as the design holds, and leaves the
// building of texts to a function marked cold, which ends in rte_assert_failed. The limits can be
// checked once the parameters are set, the heat leak once the surface temperature is known, and
// the results after all of them are computed.
constexpr auto is_result = [](const Variable& variable) { return variable.attributes.is_result; };

// Counting and filling use the same predicate at compile time, so the array has exactly the size
// it needs. It keeps the order of kVariables, which decides which result is reported first.
constexpr auto kResults = [] {
  std::array<const Variable*, std::ranges::count_if(kVariables, is_result)> results{};
  auto next = results.begin();
  for (const Variable& variable : kVariables) {
    if (is_result(variable)) *next++ = &variable;
  }
  return results;
}();

constexpr std::size_t kTextCapacity = 512;
using Text = std::array<char, kTextCapacity>;

// The shortest text that reads back as the same number, so that a value just beyond its limit
// never reads as the limit itself.
std::array<char, 32> number_text(double value) {
  // std::to_chars writes no terminator. The array starts as zeros and its last byte is withheld,
  // so the text always ends in one. A V_i one step above 1 gives 1.0000000000000002, where six
  // digits would show 1.
  std::array<char, 32> text{};
  std::to_chars(text.data(), text.data() + text.size() - 1, value);
  return text;
}

// A number of this variable's unit, such as "163500 Pa", or "0.05" for a ratio.
Text amount(const Variable& variable, double value) {
  Text text{};
  print_to(text, "%s%s%s", number_text(value).data(), is_ratio(variable) ? "" : " ",
           is_ratio(variable) ? "" : variable.unit);
  return text;
}

Text full_name(const Tank& tank, const Variable& variable) {
  Text text{};
  print_to(text, "%s.%s", kTankNames[tank.id()], variable.name);
  return text;
}

// "tank_vl.p_max = 100000 Pa"
Text quantity(const Tank& tank, const Variable& variable, double value) {
  Text text{};
  // The texts are temporaries, which live until the end of the full expression, so their data()
  // may be passed here but not kept.
  print_to(text, "%s = %s", full_name(tank, variable).data(), amount(variable, value).data());
  return text;
}

// The message states values with units, and the condition states the bare comparison. With p_max =
// 100000 Pa and p_filling = 163500 Pa the message reads "tank_vl.p_max = 100000 Pa, but it must be
// at least tank_vl.p_filling = 163500 Pa", and the condition "tank_vl.p_max >= tank_vl.p_filling".
[[gnu::cold]] void fail_limit(const Tank& tank, const Limit& limit, double value, double bound) {
  const Variable& variable = *limit.parameter.operator->();
  const ComparisonTexts& comparison = kComparisonTexts[static_cast<int>(limit.comparison)];
  Text bound_text{};
  Text bound_expression{};
  if (limit.bound.other) {
    const Variable& other = *limit.bound.other->operator->();
    bound_text = quantity(tank, other, bound);
    bound_expression = full_name(tank, other);
  } else {
    const char* meaning = limit.bound.meaning;
    print_to(bound_text, "%s%s%s", amount(variable, bound).data(), *meaning != '\0' ? ", " : "",
             meaning);
    print_to(bound_expression, "%s", number_text(bound).data());
  }
  Text message{};
  Text condition{};
  print_to(message, "%s, but it must be %s %s", quantity(tank, variable, value).data(),
           comparison.words, bound_text.data());
  print_to(condition, "%s %s %s", full_name(tank, variable).data(), comparison.modelica,
           bound_expression.data());
  rte_assert_failed(message.data(), RTE_ASSERT_ERROR, condition.data());
}

[[gnu::cold]] void fail_result(const Tank& tank, const Variable& variable, double value) {
  Text message{};
  Text condition{};
  print_to(message, "%s, but the result of a design must be finite",
           quantity(tank, variable, value).data());
  print_to(condition, "%s is finite", full_name(tank, variable).data());
  rte_assert_failed(message.data(), RTE_ASSERT_ERROR, condition.data());
}

[[gnu::cold]] void fail_unresolved_heat_leak(const Tank& tank) {
  Text message{};
  Text condition{};
  const char* name = kTankNames[tank.id()];
  print_to(message,
           "%s.T = %s K lies %s K below %s.T_ambient = %s K, and the wall takes up %s.T_surf - "
           "%s.T = %s K of that, no more than a rounding of T: the heat leak of %s has no "
           "significant digit, and its dormancy would not be finite. T_ambient must lie farther "
           "above T, or the wall take up more of the difference",
           name, number_text(tank.T()).data(), number_text(tank.T_ambient() - tank.T()).data(),
           name, number_text(tank.T_ambient()).data(), name, name,
           number_text(tank.T_surf() - tank.T()).data(), name);
  // This text repeats the test in assert_heat_leak_is_resolved and has to change with it.
  print_to(condition, "%s.T_surf > nextafter(%s.T, %s.T_ambient)", name, name, name);
  rte_assert_failed(message.data(), RTE_ASSERT_ERROR, condition.data());
}

}  // namespace

void assert_within_limits(const Tank& tank) {
  for (const Limit& limit : kLimits) {
    // A parameter that the tank's equations do not read cannot spoil its design, so its value is
    // not held to the limit.
    if (!limit.parameter->attributes.read_by[tank.id()]) continue;
    const double value = tank.value(limit.parameter);
    const double bound = limit.bound.other ? tank.value(*limit.bound.other) : limit.bound.value;
    if (!admits(limit.comparison, value, bound)) fail_limit(tank, limit, value, bound);
  }
}

void assert_heat_leak_is_resolved(const Tank& tank) {
  // Near T = 20 K doubles lie about 3.6e-15 K apart, so a surface at T or one such step above it
  // fails, and two steps above it passes. The negated comparison makes NaN fail too.
  if (!(tank.T_surf() > std::nextafter(tank.T(), tank.T_ambient()))) {
    fail_unresolved_heat_leak(tank);
  }
}

void assert_results_are_finite(const Tank& tank) {
  for (const Variable* result : kResults) {
    // A tank that lacks this variable has no index for it, so the value must not be read.
    if (result->index.of[tank.id()] == kAbsent) continue;
    const double value = tank.value(*result);
    if (!std::isfinite(value)) fail_result(tank, *result, value);
  }
}

}  // namespace tarnwick::model

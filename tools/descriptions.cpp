/*
 * Puts together the text about a variable: its description and at most one remark. That no
 * equation reads it comes first, then that the given tank does not, and only otherwise the limits
 * found in kLimits, joined by "and". A limit set by another variable shows that variable's name
 * instead of a number.
 */
#include "tools/descriptions.h"

#include <array>
#include <charconv>

#include "model/design_limits.h"

namespace tarnwick::model {
namespace {

// The shortest text that reads back as the same number.
std::string number_text(double value) {
  std::array<char, 32> text{};
  return {text.data(), std::to_chars(text.data(), text.data() + text.size(), value).ptr};
}

std::string bound_text(const Variable& variable, const Bound& bound) {
  if (bound.other) return (*bound.other)->name;
  std::string text = number_text(bound.value);
  if (!is_ratio(variable)) text += std::string(" ") + variable.unit;
  if (*bound.meaning != '\0') text += std::string(", ") + bound.meaning;
  return text;
}

}  // namespace

std::string limits_of(const Variable& variable) {
  std::string text;
  for (const Limit& limit : kLimits) {
    // Compares addresses, not names, so a copy of a table entry would appear to have no limits.
    if (limit.parameter.operator->() != &variable) continue;
    if (!text.empty()) text += " and ";
    text += kComparisonTexts[static_cast<int>(limit.comparison)].words;
    text += ' ' + bound_text(variable, limit.bound);
  }
  return text;
}

std::string description_of(const Variable& variable, std::optional<TankId> tank) {
  std::string description = variable.description;
  if (variable.attributes.is_unread) return description + "; no equation reads it";
  if (tank && !variable.attributes.read_by[*tank]) {
    return description + "; " + kTankNames[*tank] + " does not read it";
  }
  const std::string limits = limits_of(variable);
  if (!limits.empty()) description += ". It must be " + limits;
  return description;
}

}  // namespace tarnwick::model

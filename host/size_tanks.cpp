// Applies the settings, sizes the tanks and prints the table of results, or on request the usage.
#include "host/size_tanks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <iomanip>
#include <map>
#include <sstream>

#include "host/readable_log.h"

namespace tarnwick::host {
namespace {

// The order of the columns in the table. The first tank also supplies the unit printed in each
// row, so a result must have the same unit in the four tanks.
constexpr const char* kTanks[] = {"tank_vl", "tank_vr", "tank_ml", "tank_mr"};
// The rows of the table, named as within a tank: results_table puts the tank and a point in front,
// so "L" is read as tank_vl.L, tank_vr.L and so on. A name added here has to exist in all four
// tanks.
constexpr const char* kResults[] = {
    "V_inner",     "r_inner",         "r_outer",         "L",      "L_outer", "layer1.thickness",
    "massTankDry", "massAccessories", "massHydAvail",    "T_surf", "Q_flow",  "m_flow_boilOff",
    "t_dormancy",  "massHydBoilOff",  "gravimetricRatio"};

// The widths are minimums, as setw pads but does not cut. The longest names, such as
// gravimetricRatio, have 16 characters, which leaves two blanks before the unit.
constexpr int kNameWidth = 18;
constexpr int kUnitWidth = 4;
// With 8 significant digits and an exponent of two digits a value takes at most 14 characters, as
// in -1.2345678e-05, so neighbouring columns stay apart.
constexpr int kValueWidth = 15;
constexpr int kDigits = 8;

// Fills the gap in the message of set_from_text, which deals with strings before it comes to this.
const char* expected_value(VariableType type) {
  if (type == VariableType::kBoolean) return "true or false";
  return type == VariableType::kInteger ? "a whole number" : "a finite number";
}

// For text that spells a real number beyond the range of double, which way it lies; nothing for
// other text. Past even the range of long double, the sign of the exponent tells.
std::string beyond_range(std::string_view text) {
  // std::from_chars does not accept a leading plus. Left in place, it would make +1e999 count as
  // text that is no number, and the reason would be lost.
  if (text.starts_with('+')) text.remove_prefix(1);
  const char* const end = text.data() + text.size();
  double number = 0;
  // Text that is no number gives invalid_argument, and a number that fits gives no error; both end
  // here without a reason.
  if (std::from_chars(text.data(), end, number).ec != std::errc::result_out_of_range) return "";
  // The error code is the same for 1e999 and 1e-999, so the number is read again in a type that
  // may have a wider range.
  long double wide = 0;
  const std::from_chars_result result = std::from_chars(text.data(), end, wide);
  const std::size_t exponent = text.find_first_of("eE");
  // Where long double holds the number, its size decides: 1e-400 is below 1 and underflows, 1e400
  // overflows. Where it does not, as with 1e-9999, the minus after the "e" marks the underflow.
  const bool underflows = result.ec == std::errc{} ? std::fabs(wide) < 1
                                                   : exponent != std::string_view::npos &&
                                                         text.substr(exponent + 1).starts_with('-');
  return underflows ? ", as it underflows: its size is below that of the least double, 4.9e-324"
                    : ", as it overflows: its size is above that of the largest double, 1.8e308";
}

// Throws for text that does not fit the type, but returns the unit's own verdict as a status,
// which apply_setting judges.
fmi2Status set_from_text(Instance& instance, const Variable& variable, const std::string& text) {
  if (variable.type == VariableType::kString) return instance.set_string(variable.name, text);
  const std::optional<double> value = parse_value(variable.type, text);
  // Whatever parse_value accepts, an infinity or a NaN gets no further than this.
  if (!value || !std::isfinite(*value)) {
    throw std::runtime_error(
        variable.name + " must be " + expected_value(variable.type) + ", not \"" + text + "\"" +
        (variable.type == VariableType::kReal ? beyond_range(text) : "") + ".");
  }
  return instance.set(variable.name, *value);
}

// Text that asks for the usage instead of a design.
constexpr std::string_view kHelpRequests[] = {"--help", "-h"};

constexpr const char* kUsage =
    "Usage: scripts/size-tanks [name=value ...]\n"
    "       scripts/size-tanks --help\n"
    "\n"
    "Sizes the four tanks of Tarnwick.fmu, tank_vl, tank_vr, tank_ml and tank_mr, with each\n"
    "parameter given and the others at their defaults, and prints their results side by side.\n"
    "A parameter of a tank is named after the tank, as in tank_vr.radius=2.0. A number is\n"
    "written as in C, with a point; a Boolean is true or false.\n";

// Rounds away the noise of binary fractions: 0.30000000000000004 is shown as 0.3. Defaults that
// differ only beyond the tenth digit therefore count as the same in by_tank.
constexpr int kDefaultDigits = 10;

// Real defaults are parsed and rounded; integers and Booleans appear as the description spells
// them. The quotes keep a string that reads none apart from a missing default.
std::string default_of(const Variable& variable) {
  if (!variable.start) return "none";
  if (variable.type == VariableType::kString) return '"' + *variable.start + '"';
  if (variable.type != VariableType::kReal) return *variable.start;
  std::ostringstream text;
  // A real default that does not parse makes value() throw, which size_tanks reports like any
  // other failure.
  text << std::setprecision(kDefaultDigits) << parse_value(variable.type, *variable.start).value();
  return text.str();
}

// A text that some of the tanks' variables of one name give, such as a default.
struct Shared {
  std::string text;
  std::string tanks;  // "tank_vl, tank_vr"
};

// Groups the variables by the text that text_of gives for them. Groups stand in the order in which
// their texts first occur, and the tanks within a group in the order of the variables.
std::vector<Shared> by_tank(const std::vector<const Variable*>& variables,
                            const std::function<std::string(const Variable&)>& text_of) {
  std::vector<Shared> shared;
  for (const Variable* variable : variables) {
    const std::string text = text_of(*variable);
    // Without a point in the name, find gives npos and the whole name is taken. That happens for
    // the options that help_text passes on one by one; as a single group, they are printed without
    // it.
    const std::string tank = variable->name.substr(0, variable->name.find('.'));
    const auto same = std::ranges::find(shared, text, &Shared::text);
    if (same == shared.end()) {
      shared.push_back({text, tank});
    } else {
      same->tanks += ", " + tank;
    }
  }
  return shared;
}

// "100", or "5969 in tank_vl, tank_vr; 6000 in tank_ml, tank_mr".
std::string defaults_of(const std::vector<const Variable*>& variables) {
  const std::vector<Shared> defaults = by_tank(variables, default_of);
  // A single group means that the tanks agree, so their names are left out.
  if (defaults.size() == 1) return defaults.front().text;
  std::string text;
  for (const auto& [value, tanks] : defaults) {
    text.append(text.empty() ? "" : "; ").append(value).append(" in ").append(tanks);
  }
  return text;
}

// The descriptions, which name the tanks that do not read a parameter, so they may differ.
std::string descriptions_of(const std::vector<const Variable*>& variables) {
  constexpr const char* kIndent = "      ";
  const std::vector<Shared> descriptions =
      by_tank(variables, [](const Variable& variable) { return variable.description; });
  if (descriptions.size() == 1) return kIndent + descriptions.front().text + '\n';
  std::string text;
  for (const auto& [description, tanks] : descriptions) {
    text.append(kIndent).append(tanks).append(": ").append(description).append("\n");
  }
  return text;
}

std::string heading_of(const std::string& name, const Variable& variable) {
  return "  " + name + (variable.unit.empty() ? "" : " [" + variable.unit + "]");
}

// The usage, and every parameter of the unit with its unit, default and meaning, which its
// description gives together with the parameter's limits.
std::string help_text(const Description& description) {
  // The map sorts its keys, so this list keeps the names in the order of the description.
  std::vector<std::string> order;  // Of the names within a tank.
  std::map<std::string, std::vector<const Variable*>> in_tanks;
  std::vector<const Variable*> others;
  for (const Variable& variable : description.variables()) {
    if (!variable.is_parameter()) continue;
    const std::size_t point = variable.name.find('.');
    // Only the first point separates the tank: tank_vl.layer1.thickness is listed as
    // layer1.thickness.
    if (variable.name.starts_with("tank_") && point != std::string::npos) {
      const std::string name = variable.name.substr(point + 1);
      // The first tank with this name creates the entry and fixes its place in the order; the
      // others just join it.
      auto [entry, is_new] = in_tanks.try_emplace(name);
      if (is_new) order.push_back(name);
      entry->second.push_back(&variable);
    } else {
      others.push_back(&variable);
    }
  }
  std::ostringstream text;
  text << kUsage
       << "\nThe parameters of each tank, with their units, defaults, meanings and limits:\n";
  for (const std::string& name : order) {
    const std::vector<const Variable*>& variables = in_tanks.at(name);
    // The unit is taken from the first tank in the entry and stands for them all.
    text << heading_of(name, *variables.front()) << ", default " << defaults_of(variables) << '\n'
         << descriptions_of(variables);
  }
  text << "\nThe options of the runtime, which the four tanks share:\n";
  for (const Variable* variable : others) {
    text << heading_of(variable->name, *variable) << ", default " << default_of(*variable) << '\n'
         << descriptions_of({variable});
  }
  return text.str();
}

// A heading, then the problems, one to a line.
std::string listed(std::string heading, const std::vector<std::string>& problems) {
  for (const std::string& line : problems) heading += "\n  " + line;
  return heading;
}

void apply_setting(Instance& instance, const Description& description, std::string_view setting) {
  // Splits at the first equals sign, so the value may contain more of them. Blanks are not trimmed
  // on either side.
  const std::size_t equals = setting.find('=');
  if (equals == std::string_view::npos) {
    throw std::runtime_error("Expected name=value, such as tank_vr.radius=2.0, not \"" +
                             std::string(setting) + "\".");
  }
  const Variable& variable = description.variable(setting.substr(0, equals));
  if (!variable.is_parameter()) {
    throw std::runtime_error(variable.name + " is not a parameter that can be set.");
  }
  // The FMI statuses rise in severity from OK over warning to discard, error and fatal, so a
  // warning lets the design go on.
  if (set_from_text(instance, variable, std::string(setting.substr(equals + 1))) > fmi2Warning) {
    throw std::runtime_error(listed("The unit refuses " + std::string(setting) + ".",
                                    problems_in(instance.log(), description)));
  }
}

void solve(Instance& instance, const Description& description) {
  if (instance.initialize() <= fmi2Warning) return;
  throw std::runtime_error(listed("This design cannot be sized. The unit reports:",
                                  problems_in(instance.log(), description)));
}

std::string results_table(Instance& instance, const Description& description) {
  std::ostringstream table;
  // The blank corner is 18 + 4 characters wide, like the name and unit below it, so the tanks
  // stand above their values. The precision lasts for the whole table, whereas setw holds for one
  // item.
  table << std::setprecision(kDigits) << std::setw(kNameWidth + kUnitWidth) << "";
  for (const char* tank : kTanks) table << std::setw(kValueWidth) << tank;
  table << '\n';
  for (const char* result : kResults) {
    const auto name_in = [result](const char* tank) { return std::string(tank) + '.' + result; };
    // The alignment persists in the stream, so it is set back to the right before the values.
    table << std::left << std::setw(kNameWidth) << result << std::setw(kUnitWidth)
          << description.variable(name_in(kTanks[0])).unit << std::right;
    for (const char* tank : kTanks) table << std::setw(kValueWidth) << instance.get(name_in(tank));
    table << '\n';
  }
  return table.str();
}

}  // namespace

// The settings are applied in the order given, all before the solve, since the sizes follow from
// the initialization.
int size_tanks(const std::filesystem::path& archive, std::span<const std::string_view> settings,
               std::ostream& out, std::ostream& errors) {
  try {
    // Declared before the instance and so destroyed after it, which keeps the library loaded until
    // the instance is gone.
    const Unit unit(archive);
    // A request for help anywhere in the list wins over the settings around it. The archive is
    // still needed, as its description supplies the parameters.
    if (std::ranges::find_first_of(settings, kHelpRequests) != settings.end()) {
      out << help_text(unit.description());
      return 0;
    }
    Instance instance(unit);
    for (const std::string_view setting : settings) {
      apply_setting(instance, unit.description(), setting);
    }
    solve(instance, unit.description());
    // The table is complete before any of it is written, so a failure while reading results leaves
    // no partial table.
    out << results_table(instance, unit.description());
    // Reading the results may have added to the log.
    const std::vector<std::string> warnings = problems_in(instance.log(), unit.description());
    if (!warnings.empty()) errors << listed("size-tanks: The unit warns:", warnings) << '\n';
    return 0;
  } catch (const std::exception& error) {
    errors << "size-tanks: " << error.what() << '\n';
    return 1;
  }
}

}  // namespace tarnwick::host

// Applies the settings, sizes the tanks and prints the table of results.
#include "host/size_tanks.h"

#include <cmath>
#include <iomanip>
#include <sstream>

#include "host/readable_log.h"

namespace tarnwick::host {
namespace {

constexpr const char* kTanks[] = {"tank_vl", "tank_vr", "tank_ml", "tank_mr"};
constexpr const char* kResults[] = {
    "V_inner",     "r_inner",         "r_outer",         "L",      "L_outer", "layer1.thickness",
    "massTankDry", "massAccessories", "massHydAvail",    "T_surf", "Q_flow",  "m_flow_boilOff",
    "t_dormancy",  "massHydBoilOff",  "gravimetricRatio"};

constexpr int kNameWidth = 18;
constexpr int kUnitWidth = 4;
constexpr int kValueWidth = 15;
constexpr int kDigits = 8;

const char* expected_value(VariableType type) {
  if (type == VariableType::kBoolean) return "true or false";
  return type == VariableType::kInteger ? "a whole number" : "a finite number";
}

fmi2Status set_from_text(Instance& instance, const Variable& variable, const std::string& text) {
  if (variable.type == VariableType::kString) return instance.set_string(variable.name, text);
  const std::optional<double> value = parse_value(variable.type, text);
  if (!value || !std::isfinite(*value)) {
    throw std::runtime_error(variable.name + " must be " + expected_value(variable.type) +
                             ", not \"" + text + "\".");
  }
  return instance.set(variable.name, *value);
}

void apply_setting(Instance& instance, const Description& description, std::string_view setting) {
  const std::size_t equals = setting.find('=');
  if (equals == std::string_view::npos) {
    throw std::runtime_error("Expected name=value, such as tank_vr.radius=2.0, not \"" +
                             std::string(setting) + "\".");
  }
  const Variable& variable = description.variable(setting.substr(0, equals));
  if (!variable.is_parameter()) {
    throw std::runtime_error(variable.name + " is not a parameter that can be set.");
  }
  if (set_from_text(instance, variable, std::string(setting.substr(equals + 1))) > fmi2Warning) {
    throw std::runtime_error("The unit refuses " + std::string(setting) + ".");
  }
}

// A heading, then the problems, one to a line.
std::string listed(std::string heading, const std::vector<std::string>& problems) {
  for (const std::string& line : problems) heading += "\n  " + line;
  return heading;
}

void solve(Instance& instance, const Description& description) {
  if (instance.initialize() <= fmi2Warning) return;
  throw std::runtime_error(listed("This design cannot be sized. The unit reports:",
                                  problems_in(instance.log(), description)));
}

std::string results_table(Instance& instance, const Description& description) {
  std::ostringstream table;
  table << std::setprecision(kDigits) << std::setw(kNameWidth + kUnitWidth) << "";
  for (const char* tank : kTanks) table << std::setw(kValueWidth) << tank;
  table << '\n';
  for (const char* result : kResults) {
    const auto name_in = [result](const char* tank) { return std::string(tank) + '.' + result; };
    table << std::left << std::setw(kNameWidth) << result << std::setw(kUnitWidth)
          << description.variable(name_in(kTanks[0])).unit << std::right;
    for (const char* tank : kTanks) table << std::setw(kValueWidth) << instance.get(name_in(tank));
    table << '\n';
  }
  return table.str();
}

}  // namespace

int size_tanks(const std::filesystem::path& archive, std::span<const std::string_view> settings,
               std::ostream& out, std::ostream& errors) {
  try {
    const Unit unit(archive);
    Instance instance(unit);
    for (const std::string_view setting : settings) {
      apply_setting(instance, unit.description(), setting);
    }
    solve(instance, unit.description());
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

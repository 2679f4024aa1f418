// Reads a unit's modelDescription.xml.
#include "host/description.h"

#include <algorithm>
#include <charconv>
#include <pugixml.hpp>
#include <stdexcept>

namespace tarnwick::host {
namespace {

// Turns the XML into a list of variables with an index from name to position, and converts the
// text of values to numbers. The Description constructor fills the list and the index once.
// Afterwards variable() goes through the index, while find() scans the list. An unusable file or
// an unknown name throws, but text that does not fit its type only gives an empty optional.
template <class Number>
std::optional<double> parse_number(std::string_view text) {
  // std::from_chars accepts no leading plus, so "+5" is read as "5". "+-5" keeps its plus and is
  // refused, where dropping it would yield -5.
  if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
  const char* const end = text.data() + text.size();
  Number number{};
  const std::from_chars_result result = std::from_chars(text.data(), end, number);
  // Empty or out-of-range text sets ec. The pointer test refuses leftovers: as an integer, "1.5"
  // stops at the point and gives nothing, not 1.
  if (result.ec != std::errc{} || result.ptr != end) return std::nullopt;
  return number;
}

VariableType type_named(std::string_view name) {
  if (name == "Real") return VariableType::kReal;
  if (name == "Boolean") return VariableType::kBoolean;
  if (name == "String") return VariableType::kString;
  return VariableType::kInteger;
}

Variable read_variable(pugi::xml_node element) {
  const pugi::xml_node typed = element.first_child();
  Variable variable{.name = element.attribute("name").value(),
                    .reference = element.attribute("valueReference").as_uint(),
                    .type = type_named(typed.name()),
                    .causality = element.attribute("causality").as_string("local"),
                    .unit = typed.attribute("unit").value(),
                    .description = element.attribute("description").value()};
  // An absent start stays an empty optional, which differs from a start that is the empty string.
  if (const pugi::xml_attribute start = typed.attribute("start")) variable.start = start.value();
  return variable;
}

}  // namespace

std::optional<double> parse_value(VariableType type, std::string_view text) {
  if (type == VariableType::kReal) return parse_number<double>(text);
  if (type == VariableType::kInteger) return parse_number<int>(text);
  if (type == VariableType::kBoolean) {
    if (text == "true" || text == "1") return 1;
    if (text == "false" || text == "0") return 0;
  }
  return std::nullopt;
}

Description::Description(const std::filesystem::path& file) {
  pugi::xml_document document;
  const bool is_well_formed = document.load_file(file.c_str());
  const pugi::xml_node root = document.child("fmiModelDescription");
  guid_ = root.attribute("guid").value();
  model_identifier_ = root.child("ModelExchange").attribute("modelIdentifier").value();
  if (!is_well_formed || model_identifier_.empty()) {
    throw std::runtime_error("The archive does not describe a model-exchange unit.");
  }
  for (const pugi::xml_node element : root.child("ModelVariables").children("ScalarVariable")) {
    variables_.push_back(read_variable(element));
    // An index stays valid when variables_ reallocates as it grows, as a pointer would not.
    // emplace keeps the first position if a name occurs twice.
    positions_.emplace(variables_.back().name, variables_.size() - 1);
  }
}

const Variable& Description::variable(std::string_view name) const {
  const auto position = positions_.find(name);
  if (position == positions_.end()) {
    throw std::runtime_error("The unit has no variable named \"" + std::string(name) + "\".");
  }
  return variables_[position->second];
}

const Variable* Description::find(VariableType type, fmi2ValueReference reference) const {
  const auto found = std::ranges::find_if(variables_, [&](const Variable& variable) {
    // References are unique only within a type, so a Real and an Integer may share one; both
    // fields must match.
    return variable.type == type && variable.reference == reference;
  });
  return found != variables_.end() ? &*found : nullptr;
}

}  // namespace tarnwick::host

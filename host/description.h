// What an importer needs to know from a unit's modelDescription.xml.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fmi2/fmi2_types.h"

namespace tarnwick::host {

// Each value is the letter that marks the type in a log message. Enumerations count as integers.
enum class VariableType : char { kReal = 'r', kInteger = 'i', kBoolean = 'b', kString = 's' };

struct Variable {
  std::string name;
  fmi2ValueReference reference = 0;
  VariableType type = VariableType::kReal;
  std::string causality;
  std::string unit;
  std::string description;
  std::optional<std::string> start;

  bool is_parameter() const { return causality == "parameter"; }
};

// The number, or for a Boolean 0 or 1, that the whole of `text` spells for a variable of this type.
std::optional<double> parse_value(VariableType type, std::string_view text);

class Description {
 public:
  // Throws std::runtime_error unless the file describes a model-exchange unit.
  explicit Description(const std::filesystem::path& file);

  const std::string& guid() const { return guid_; }
  const std::string& model_identifier() const { return model_identifier_; }
  const std::vector<Variable>& variables() const { return variables_; }

  // Throws std::runtime_error for an unknown name.
  const Variable& variable(std::string_view name) const;
  // The first variable with this reference, or null.
  const Variable* find(VariableType type, fmi2ValueReference reference) const;

 private:
  std::string guid_;
  std::string model_identifier_;
  std::vector<Variable> variables_;
  std::map<std::string, std::size_t, std::less<>> positions_;  // In variables_, by name.
};

}  // namespace tarnwick::host

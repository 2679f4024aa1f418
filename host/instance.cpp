// Drives one instance through the FMI functions, and collects its log.
#include "host/instance.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "rte/support/c_locale.h"
#include "rte/support/types.h"

namespace tarnwick::host {
namespace {

// Looks up each variable by name and passes its reference and one value to the function for its
// type. The constructor hands the unit a resource URI and a set of callbacks whose environment is
// log_, so collect() can append messages without knowing the Instance. Getters throw when a read
// fails, whereas setters, initialize() and reset() return the unit's status.
std::string file_uri(const std::filesystem::path& directory) {
  constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  constexpr std::string_view kUnescapedSigns = "/-._~";
  const std::string path = std::filesystem::absolute(directory);
  std::string uri = "file://";
  for (const char c : path) {
    // A negative char would give negative indexes below. A space, 32, becomes "%20": 32 / 16 is 2
    // and 32 % 16 is 0.
    const auto byte = static_cast<unsigned char>(c);
    if (is_letter(c) || is_digit(c) || kUnescapedSigns.find(c) != std::string_view::npos) {
      uri += c;
    } else {
      uri += {'%', kHexDigits[byte / 16], kHexDigits[byte % 16]};
    }
  }
  return uri;
}

template <class Value, class Getter>
Value read(Getter getter, fmi2Component component, const Variable& variable) {
  Value value{};
  // Even a warning counts as a failed read here.
  if (getter(component, &variable.reference, 1, &value) != fmi2OK) {
    throw std::runtime_error("Cannot read " + variable.name + ".");
  }
  return value;
}

}  // namespace

// Members are initialized in the order of their declaration, so log_ and callbacks_ are ready
// before Instantiate, which may already log. The unit is given the addresses of both, so they must
// not move while it lives.
Instance::Instance(const Unit& unit, const std::filesystem::path& resources, const char* name)
    : description_(unit.description()),
      fmi_(unit.fmi()),
      callbacks_{collect, std::calloc, std::free, nullptr, &log_},
      component_(fmi_.Instantiate(name, fmi2ModelExchange, description_.guid().c_str(),
                                  file_uri(resources).c_str(), &callbacks_, fmi2False, fmi2True)) {
  if (component_ == nullptr) throw std::runtime_error("The unit cannot be instantiated.");
}

Instance::~Instance() { fmi_.FreeInstance(component_); }

double Instance::get(std::string_view name) {
  const Variable& variable = description_.variable(name);
  if (variable.type == VariableType::kReal) return read<double>(fmi_.GetReal, component_, variable);
  const bool is_boolean = variable.type == VariableType::kBoolean;
  return read<int>(is_boolean ? fmi_.GetBoolean : fmi_.GetInteger, component_, variable);
}

fmi2Status Instance::set(std::string_view name, double value) {
  const Variable& variable = description_.variable(name);
  if (variable.type == VariableType::kReal) {
    return fmi_.SetReal(component_, &variable.reference, 1, &value);
  }
  const auto setter = variable.type == VariableType::kBoolean ? fmi_.SetBoolean : fmi_.SetInteger;
  const int whole_value = to_int(value);
  return setter(component_, &variable.reference, 1, &whole_value);
}

std::string Instance::get_string(std::string_view name) {
  const auto text = read<fmi2String>(fmi_.GetString, component_, description_.variable(name));
  // The copy is made at once, because the unit owns the characters and may reuse them at its next
  // call.
  return text != nullptr ? text : "";
}

fmi2Status Instance::set_string(std::string_view name, const std::string& value) {
  const fmi2String text = value.c_str();
  return fmi_.SetString(component_, &description_.variable(name).reference, 1, &text);
}

fmi2Status Instance::initialize(double start_time) {
  fmi2Status worst = fmi2OK;
  // Records each status and tells whether to go on. This relies on fmi2Status growing with
  // severity: a warning followed by successes still returns fmi2Warning, while fmi2Error ends the
  // sequence.
  const auto succeeds = [&worst](fmi2Status status) {
    worst = std::max(worst, status);
    return status <= fmi2Warning;
  };
  if (!succeeds(fmi_.SetupExperiment(component_, fmi2False, 0.0, start_time, fmi2False, 0.0)) ||
      !succeeds(fmi_.EnterInitializationMode(component_)) ||
      !succeeds(fmi_.ExitInitializationMode(component_))) {
    return worst;
  }
  fmi2EventInfo event{};
  do {
    if (!succeeds(fmi_.NewDiscreteStates(component_, &event))) return worst;
  } while (event.newDiscreteStatesNeeded);
  return std::max(worst, fmi_.EnterContinuousTimeMode(component_));
}

fmi2Status Instance::reset() {
  // Cleared before the call, so that messages from the reset itself are kept.
  log_.clear();
  return fmi_.Reset(component_);
}

void Instance::collect(fmi2ComponentEnvironment environment, fmi2String /*instance_name*/,
                       fmi2Status status, fmi2String /*category*/, fmi2String format,
                       ...) noexcept {
  std::va_list values;
  va_start(values, format);
  char* text = nullptr;
  const int length = vasprintf(&text, format, values);
  va_end(values);
  // On failure vasprintf leaves text undefined, so this return must precede the handle that would
  // free it.
  if (length < 0) return;
  const Handle<char, std::free> owner(text);
  static_cast<std::vector<LogLine>*>(environment)->push_back({status, text});
}

}  // namespace tarnwick::host

/*
 * Loads the unit once, makes quiet instances of it, and reads back their variables and serialized
 * states. quiet_callbacks supplies the logger and the allocator that a QuietInstance hands to the
 * unit. The allocator's countdown is shared by the whole process, so each new set of callbacks
 * replaces it for existing instances too.
 */
#include "fuzz/loaded_unit.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tarnwick::fuzz {
namespace {

constexpr std::array<std::string_view, 4> kHeldOptions = {"_nle_solver_max_iter",
                                                          "_nle_solver_max_iter_no_jacobian",
                                                          "_log_level", "_runtime_log_to_file"};
constexpr std::size_t kMessageLength = 256;

// The importer's allocator takes no environment, so its countdown is the process's.
int* allocations_left = nullptr;

void drop_message(fmi2ComponentEnvironment /*environment*/, fmi2String /*instance_name*/,
                  fmi2Status /*status*/, fmi2String /*category*/, fmi2String format, ...) {
  // Formatting still reads the arguments that the format names; longer text is cut to 255
  // characters and a terminator.
  std::array<char, kMessageLength> text{};
  std::va_list values;
  va_start(values, format);
  std::vsnprintf(text.data(), text.size(), format, values);
  va_end(values);
}

// With a countdown of 2, two calls succeed and leave 0; the third returns null and leaves -1, and
// later calls fail as well. Memory from calloc matches the std::free in quiet_callbacks.
void* allocate_counted(std::size_t count, std::size_t size) {
  if (allocations_left != nullptr && (*allocations_left)-- <= 0) return nullptr;
  return std::calloc(count, size);
}

template <class Value, class Getter>
void read_all_of(const host::Unit& unit, host::VariableType type, Getter getter, fmi2Component c) {
  std::vector<fmi2ValueReference> references;
  for (const host::Variable& variable : unit.description().variables()) {
    if (variable.type == type) references.push_back(variable.reference);
  }
  std::vector<Value> values(references.size());
  getter(c, references.data(), references.size(), values.data());
}

}  // namespace

const host::Unit& loaded_unit() {
  static const host::Unit unit(TARNWICK_ARCHIVE);
  return unit;
}

fmi2CallbackFunctions quiet_callbacks(int* countdown) {
  // A call without an argument stores null and so lifts an earlier limit, as constructing a
  // QuietInstance does. The int must outlive the allocations that count it down.
  allocations_left = countdown;
  return {drop_message, allocate_counted, std::free, nullptr, nullptr};
}

std::filesystem::path staged_resources() { return TARNWICK_STAGED_RESOURCES; }

std::string resource_uri() { return "file://" + staged_resources().string(); }

// Members initialize in the order of their declaration, which matters here: Instantiate is called
// through fmi_ and takes the address of callbacks_, so both must come before component_.
QuietInstance::QuietInstance(const host::Unit& unit)
    : fmi_(unit.fmi()),
      callbacks_(quiet_callbacks()),
      component_(fmi_.Instantiate("fuzz", fmi2ModelExchange, unit.description().guid().c_str(),
                                  resource_uri().c_str(), &callbacks_, fmi2False, fmi2True)) {}

QuietInstance::~QuietInstance() { fmi_.FreeInstance(component_); }

bool is_held_option(const host::Variable& variable) {
  return std::ranges::find(kHeldOptions, variable.name) != kHeldOptions.end();
}

// One call for each type, since a getter evaluates the model again after each failed evaluation.
void read_all_variables(const host::Unit& unit, fmi2Component c) {
  const host::FmiFunctions& fmi = unit.fmi();
  read_all_of<fmi2Real>(unit, host::VariableType::kReal, fmi.GetReal, c);
  read_all_of<fmi2Integer>(unit, host::VariableType::kInteger, fmi.GetInteger, c);
  read_all_of<fmi2Boolean>(unit, host::VariableType::kBoolean, fmi.GetBoolean, c);
  read_all_of<fmi2String>(unit, host::VariableType::kString, fmi.GetString, c);
}

std::vector<fmi2Byte> serialize_state(const host::Unit& unit, fmi2Component c) {
  const host::FmiFunctions& fmi = unit.fmi();
  fmi2FMUstate state = nullptr;
  std::size_t size = 0;
  std::vector<fmi2Byte> image;
  if (fmi.GetFMUstate(c, &state) == fmi2OK &&
      fmi.SerializedFMUstateSize(c, state, &size) == fmi2OK) {
    image.resize(size);
    if (fmi.SerializeFMUstate(c, state, image.data(), size) != fmi2OK) image.clear();
  }
  // Reached on every path, so a state that was obtained is released even when its size or its
  // bytes are not.
  fmi.FreeFMUstate(c, &state);
  return image;
}

}  // namespace tarnwick::fuzz

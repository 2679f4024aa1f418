// The built unit, for the fuzz targets that drive it through its FMI functions.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/unit.h"

namespace tarnwick::fuzz {

// Loaded once for the life of the process, since libFuzzer counts the coverage of a library from
// the moment it is loaded.
const host::Unit& loaded_unit();

// Callbacks whose logger formats each message and drops it: a hostile input may make the unit log
// without end. `countdown`, unless null, counts down the allocations that are to succeed.
fmi2CallbackFunctions quiet_callbacks(int* countdown = nullptr);

// The resources that the build staged for the archive. Instances take them in place of those of the
// unpacked copy, whose directory changes from run to run, since a saved state holds their paths.
std::filesystem::path staged_resources();
std::string resource_uri();

// A model-exchange instance of the loaded unit, with quiet callbacks and logging on.
class QuietInstance {
 public:
  explicit QuietInstance(const host::Unit& unit);
  QuietInstance(const QuietInstance&) = delete;
  QuietInstance& operator=(const QuietInstance&) = delete;
  ~QuietInstance();

  fmi2Component component() const { return component_; }

 private:
  const host::FmiFunctions& fmi_;
  fmi2CallbackFunctions callbacks_;
  fmi2Component component_;
};

// The options that the targets keep at their start values: the most Newton iterations and the log
// level, which bound the work of a call, and the copy of the log in a file. Any value is the
// importer's to choose, but with a billion iterations a fuzzer stalls instead of searching, and a
// log file grows with every input.
bool is_held_option(const host::Variable& variable);

// Every variable's value, read through the getter of its type; the statuses are not looked at.
void read_all_variables(const host::Unit& unit, fmi2Component c);

// Saves the instance's state and serializes it. Empty when either step fails.
std::vector<fmi2Byte> serialize_state(const host::Unit& unit, fmi2Component c);

}  // namespace tarnwick::fuzz

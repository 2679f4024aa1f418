// One instance of a loaded unit, with its variables by name and its log.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/unit.h"

namespace tarnwick::host {

struct LogLine {
  fmi2Status status;
  std::string text;  // As the unit wrote it.
};

// An unknown name, and a value that cannot be read, throw std::runtime_error. What a design can
// cause comes back as a status.
class Instance {
 public:
  // Logging is on. The unit must outlive the instance.
  explicit Instance(const Unit& unit) : Instance(unit, unit.resources()) {}
  Instance(const Unit& unit, const std::filesystem::path& resources, const char* name = "tanks");
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  ~Instance();

  // For calls through unit.fmi().
  fmi2Component component() const { return component_; }
  const std::vector<LogLine>& log() const { return log_; }

  // Reals, integers and Booleans alike.
  double get(std::string_view name);
  fmi2Status set(std::string_view name, double value);
  std::string get_string(std::string_view name);
  fmi2Status set_string(std::string_view name, const std::string& value);

  // Goes through initialization and the first event into continuous-time mode. Returns the worst
  // status on the way, and stops at the first that is worse than a warning.
  fmi2Status initialize(double start_time = 0.0);
  // Also empties the log.
  fmi2Status reset();

 private:
  static void collect(fmi2ComponentEnvironment environment, fmi2String instance_name,
                      fmi2Status status, fmi2String category, fmi2String format, ...) noexcept;

  const Description& description_;
  const FmiFunctions& fmi_;
  std::vector<LogLine> log_;
  fmi2CallbackFunctions callbacks_;
  fmi2Component component_;
};

}  // namespace tarnwick::host

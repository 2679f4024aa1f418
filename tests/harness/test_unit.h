// Runs the runtime with a small model that a test describes in a few lines.
#pragma once

#include <cstdarg>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fmi2/fmi2_me.h"
#include "rte/instance/instance.h"
#include "rte/instance/store.h"

namespace tarnwick::test {

inline constexpr const char* kTestGuid = "0123456789abcdef0123456789abcdef";

// The sizes and callbacks of a model. A callback left empty does nothing and succeeds.
//
// The store begins with one real constant and one real parameter for each runtime option; the
// model's own parameters follow them (see `parameters`). Switch 0 has the text "x > 0", all others
// have none. The only Modelica library is "Known", in /libraries/Known.
struct TestModel {
  using Callback = std::function<int(rte_t*)>;

  int n_parameters = 0;
  int n_dependent_parameters = 0;
  int n_states = 0;
  int n_inputs = 0;
  int n_algebraics = 0;
  int n_discrete_reals = 0;
  int n_integers = 0;
  int n_integer_inputs = 0;
  int n_booleans = 0;
  int n_boolean_inputs = 0;
  int n_string_parameters = 0;
  int n_strings = 0;
  std::vector<int> relations;  // The kind of each switch.
  int n_blocks = 0;
  int n_init_blocks = 0;
  int n_delays = 0;
  int n_spatial_distributions = 0;
  int n_dynamic_state_sets = 0;
  int n_external_objects = 0;

  // Start values of runtime options. The others start at the runtime's defaults, "_log_level" at 3.
  std::map<std::string, double> options;

  Callback create;  // Ends rte_new: registers blocks and dynamic state sets.
  Callback start_values;
  Callback dependent_parameters;
  Callback initialize;  // When empty, `equations` is the initialization system too.
  Callback equations;
  Callback directional_derivative;
  std::function<int(rte_t*, rte_real_t* indicators)> event_indicators;
  std::function<int(rte_t*, rte_real_t* nominals)> state_nominals;  // When empty, all are 1.
  std::function<int(rte_t*, rte_time_event_t*)> next_time_event;
  Callback update_old;
  Callback init_delays;
  Callback sample_delays;
  Callback destruct_external_objects;
};

// The model's own real parameters. The first has the value reference kFirstParameter.
inline constexpr fmi2ValueReference kFirstParameter = 44;
inline rte_real_t* parameters(rte_t* rte) { return &rte->z[kFirstParameter]; }

// An importer with one instance of a test model, and logging on.
class TestUnit {
 public:
  explicit TestUnit(TestModel definition, fmi2Type type = fmi2ModelExchange,
                    const char* resource_location = "file:///", const char* name = "unit");
  TestUnit(const TestUnit&) = delete;
  TestUnit& operator=(const TestUnit&) = delete;
  ~TestUnit();

  // Null when instantiation failed.
  fmi2Component c() const { return component_; }
  rte_t* rte() const { return &static_cast<fmi2_me_t*>(component_)->rte; }

  // Sets up an experiment and goes through initialization mode. A model-exchange instance is then
  // taken through its first event into continuous-time mode.
  fmi2Status initialize(double start_time = 0.0);
  // Goes from continuous-time mode through an event and back.
  fmi2Status handle_event();

  // NaN when the call fails.
  double get(fmi2ValueReference vr) const;
  fmi2Status set(fmi2ValueReference vr, double value) const;

  // Appends a message of the logger to `log`.
  void record(const char* format, std::va_list values);

  TestModel model;
  std::string log;  // All that reached the logger, line by line.
  fmi2EventInfo event_info{};
  fmi2CallbackFunctions functions{};

 private:
  fmi2Status finish_event();

  fmi2Component component_ = nullptr;
};

}  // namespace tarnwick::test

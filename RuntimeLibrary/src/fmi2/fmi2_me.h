// The FMI 2.0 model-exchange functions, under the runtime's names. The exported functions of a unit
// forward to these.
//
// They check the component and the arguments, keep the mode, and turn the runtime's results into
// status codes. No exception leaves them.
#pragma once

#include <cstddef>
#include <limits>
#include <memory>

#include "fmi2/fmi2_types.h"
#include "rte/instance/events.h"
#include "rte/instance/instance.h"

namespace tarnwick {

enum fmi2_mode_t : int {
  initializationMode,
  eventMode,
  continuousTimeMode,
  instantiatedMode,
  slaveInitialized,  // Never entered.
  terminated,        // Only by a state saved after termination, which is otherwise a flag.
};

// The end of the log window until the options give one.
inline constexpr fmi2Real kNoStopTime = 1e20;

// The stop time of an experiment that has none: every finite time lies before it.
inline constexpr fmi2Real kUnlimitedStopTime = std::numeric_limits<fmi2Real>::infinity();

struct ImporterDeleter {
  fmi2CallbackFreeMemory free_memory = nullptr;
  void operator()(void* memory) const { free_memory(memory); }
};

// Memory from the importer's allocateMemory.
template <class T>
using ImporterPtr = std::unique_ptr<T, ImporterDeleter>;

// What an fmi2Component points at. It is constructed in the importer's memory.
struct fmi2_me_t {
  rte_t rte;
  fmi2_mode_t fmu_mode = instantiatedMode;
  fmi2Type fmu_type = fmi2ModelExchange;
  ImporterPtr<char[]> fmu_instance_name;
  ImporterPtr<char[]> fmu_GUID;
  ImporterPtr<char[]> resource_path;
  fmi2Boolean initial_logging_on = fmi2False;
  fmi2Real stopTime = kUnlimitedStopTime;
  const fmi2CallbackFunctions* fmi_functions = nullptr;
  ImporterPtr<rte_event_info_t> event_info;
  fmi2Integer has_entered_continuous_mode = 0;
  bool has_instance = false;  // False after a failed reset: the component can only be freed.
  // After a refused experiment, initialization waits for one that can be run, a reset or a state.
  bool needs_experiment = false;
};

extern "C" {

const char* fmi2_get_types_platform();
const char* fmi2_get_version();
fmi2Status fmi2_set_debug_logging(fmi2Component c, fmi2Boolean loggingOn, std::size_t nCategories,
                                  const fmi2String categories[]);

// Life cycle.
fmi2Component fmi2_instantiate(fmi2String instanceName, fmi2Type fmuType, fmi2String fmuGUID,
                               fmi2String fmuResourceLocation,
                               const fmi2CallbackFunctions* functions, fmi2Boolean visible,
                               fmi2Boolean loggingOn);
void fmi2_free_instance(fmi2Component c);
fmi2Status fmi2_reset(fmi2Component c);
fmi2Status fmi2_terminate(fmi2Component c);

// Fill and empty a component that the caller has constructed.
fmi2Status fmi2_me_instantiate(fmi2Component c, fmi2String instanceName, fmi2Type fmuType,
                               fmi2String fmuGUID, fmi2String fmuResourceLocation,
                               const fmi2CallbackFunctions* functions, fmi2Boolean visible,
                               fmi2Boolean loggingOn);
void fmi2_me_free_instance(fmi2Component c);

// Modes.
fmi2Status fmi2_setup_experiment(fmi2Component c, fmi2Boolean toleranceDefined, fmi2Real tolerance,
                                 fmi2Real startTime, fmi2Boolean stopTimeDefined,
                                 fmi2Real stopTime);
fmi2Status fmi2_enter_initialization_mode(fmi2Component c);
fmi2Status fmi2_exit_initialization_mode(fmi2Component c);
fmi2Status fmi2_enter_event_mode(fmi2Component c);
fmi2Status fmi2_new_discrete_state(fmi2Component c, fmi2EventInfo* fmiEventInfo);
fmi2Status fmi2_enter_continuous_time_mode(fmi2Component c);

// Variables.
fmi2Status fmi2_get_real(fmi2Component c, const fmi2ValueReference vr[], std::size_t nvr,
                         fmi2Real value[]);
fmi2Status fmi2_get_integer(fmi2Component c, const fmi2ValueReference vr[], std::size_t nvr,
                            fmi2Integer value[]);
fmi2Status fmi2_get_boolean(fmi2Component c, const fmi2ValueReference vr[], std::size_t nvr,
                            fmi2Boolean value[]);
fmi2Status fmi2_get_string(fmi2Component c, const fmi2ValueReference vr[], std::size_t nvr,
                           fmi2String value[]);
fmi2Status fmi2_set_real(fmi2Component c, const fmi2ValueReference vr[], std::size_t nvr,
                         const fmi2Real value[]);
fmi2Status fmi2_set_integer(fmi2Component c, const fmi2ValueReference vr[], std::size_t nvr,
                            const fmi2Integer value[]);
fmi2Status fmi2_set_boolean(fmi2Component c, const fmi2ValueReference vr[], std::size_t nvr,
                            const fmi2Boolean value[]);
fmi2Status fmi2_set_string(fmi2Component c, const fmi2ValueReference vr[], std::size_t nvr,
                           const fmi2String value[]);
fmi2Status fmi2_get_directional_derivative(fmi2Component c, const fmi2ValueReference vUnknown_ref[],
                                           std::size_t nUnknown,
                                           const fmi2ValueReference vKnown_ref[],
                                           std::size_t nKnown, const fmi2Real dvKnown[],
                                           fmi2Real dvUnknown[]);

// Integration.
fmi2Status fmi2_set_time(fmi2Component c, fmi2Real time);
fmi2Status fmi2_set_continuous_states(fmi2Component c, const fmi2Real x[], std::size_t nx);
fmi2Status fmi2_get_continuous_states(fmi2Component c, fmi2Real x[], std::size_t nx);
fmi2Status fmi2_get_nominals_of_continuous_states(fmi2Component c, fmi2Real x_nominal[],
                                                  std::size_t nx);
fmi2Status fmi2_get_derivatives(fmi2Component c, fmi2Real derivatives[], std::size_t nx);
fmi2Status fmi2_get_event_indicators(fmi2Component c, fmi2Real eventIndicators[], std::size_t ni);
fmi2Status fmi2_completed_integrator_step(fmi2Component c,
                                          fmi2Boolean noSetFMUStatePriorToCurrentPoint,
                                          fmi2Boolean* enterEventMode,
                                          fmi2Boolean* terminateSimulation);

// Saved states.
fmi2Status fmi2_get_fmu_state(fmi2Component c, fmi2FMUstate* FMUstate);
fmi2Status fmi2_set_fmu_state(fmi2Component c, fmi2FMUstate FMUstate);
fmi2Status fmi2_free_fmu_state(fmi2Component c, fmi2FMUstate* FMUstate);
fmi2Status fmi2_serialized_fmu_state_size(fmi2Component c, fmi2FMUstate FMUstate,
                                          std::size_t* size);
fmi2Status fmi2_serialize_fmu_state(fmi2Component c, fmi2FMUstate FMUstate,
                                    fmi2Byte serializedState[], std::size_t size);
fmi2Status fmi2_de_serialize_fmu_state(fmi2Component c, const fmi2Byte serializedState[],
                                       std::size_t size, fmi2FMUstate* FMUstate);

}  // extern "C"

}  // namespace tarnwick

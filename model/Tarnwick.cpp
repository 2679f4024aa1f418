// The exported FMI 2.0 model-exchange functions.
#include "model/Tarnwick.h"

#include <cstddef>

#include "fmi2/component_call.h"

namespace {

// The runtime could co-simulate, but the unit does not export the functions for it.
bool can_instantiate(fmi2Type fmuType, fmi2String instanceName,
                     const fmi2CallbackFunctions* functions) {
  // Only co-simulation is turned away here; any other value goes on to the runtime. The importer
  // learns the reason through its own callbacks, as a null component alone would not tell it.
  if (fmuType != fmi2CoSimulation) return true;
  tarnwick::tell_importer(functions, instanceName,
                          "The model is not compiled as a Co-Simulation FMU.");
  return false;
}

}  // namespace

// Needs no component, so an importer can check the platform's types before it instantiates
// anything.
const char* fmi2GetTypesPlatform() { return tarnwick::fmi2_get_types_platform(); }

const char* fmi2GetVersion() { return tarnwick::fmi2_get_version(); }

// The categories narrow the log to the kinds of message named; under FMI 2.0, a count of 0 with
// logging on asks for all of them.
fmi2Status fmi2SetDebugLogging(fmi2Component c, fmi2Boolean loggingOn, std::size_t nCategories,
                               const fmi2String categories[]) {
  return tarnwick::fmi2_set_debug_logging(c, loggingOn, nCategories, categories);
}

// The kind of simulation is checked before the runtime is called, so a refusal leaves nothing to
// free. The component returned is the handle that the functions below take as c; null means that
// there is no instance to use.
fmi2Component fmi2Instantiate(fmi2String instanceName, fmi2Type fmuType, fmi2String fmuGUID,
                              fmi2String fmuResourceLocation,
                              const fmi2CallbackFunctions* functions, fmi2Boolean visible,
                              fmi2Boolean loggingOn) {
  if (!can_instantiate(fmuType, instanceName, functions)) return nullptr;
  return tarnwick::fmi2_instantiate(instanceName, fmuType, fmuGUID, fmuResourceLocation, functions,
                                    visible, loggingOn);
}

// Ends the life of c: the importer must not pass it to any function afterwards.
void fmi2FreeInstance(fmi2Component c) { tarnwick::fmi2_free_instance(c); }

// The tolerance and the stop time count only if the flag before each is true; otherwise their
// values are to be ignored.
fmi2Status fmi2SetupExperiment(fmi2Component c, fmi2Boolean toleranceDefined, fmi2Real tolerance,
                               fmi2Real startTime, fmi2Boolean stopTimeDefined, fmi2Real stopTime) {
  return tarnwick::fmi2_setup_experiment(c, toleranceDefined, tolerance, startTime, stopTimeDefined,
                                         stopTime);
}

// Start values and parameters are set before this call or during the mode it opens, which
// fmi2ExitInitializationMode closes.
fmi2Status fmi2EnterInitializationMode(fmi2Component c) {
  return tarnwick::fmi2_enter_initialization_mode(c);
}

fmi2Status fmi2ExitInitializationMode(fmi2Component c) {
  return tarnwick::fmi2_exit_initialization_mode(c);
}

// Ends the simulation but not the instance, which can still be read, reset or freed.
fmi2Status fmi2Terminate(fmi2Component c) { return tarnwick::fmi2_terminate(c); }

// Takes the instance back to where fmi2Instantiate left it, so an importer can run another design
// without loading the unit again.
fmi2Status fmi2Reset(fmi2Component c) { return tarnwick::fmi2_reset(c); }

// The arrays run in parallel: value[i] receives the variable whose reference is vr[i], for i below
// nvr. The four getters and four setters share this scheme. A reference is unique only within its
// type, so the function called is part of what identifies a variable.
fmi2Status fmi2GetReal(fmi2Component c, const fmi2ValueReference vr[], std::size_t nvr,
                       fmi2Real value[]) {
  return tarnwick::fmi2_get_real(c, vr, nvr, value);
}

fmi2Status fmi2GetInteger(fmi2Component c, const fmi2ValueReference vr[], std::size_t nvr,
                          fmi2Integer value[]) {
  return tarnwick::fmi2_get_integer(c, vr, nvr, value);
}

// fmi2Boolean is an int in FMI 2.0, so the array must not be taken for one of C++ bool.
fmi2Status fmi2GetBoolean(fmi2Component c, const fmi2ValueReference vr[], std::size_t nvr,
                          fmi2Boolean value[]) {
  return tarnwick::fmi2_get_boolean(c, vr, nvr, value);
}

// The strings remain the unit's. An importer has to copy them before its next call, which may
// reuse or free their memory.
fmi2Status fmi2GetString(fmi2Component c, const fmi2ValueReference vr[], std::size_t nvr,
                         fmi2String value[]) {
  return tarnwick::fmi2_get_string(c, vr, nvr, value);
}

fmi2Status fmi2SetReal(fmi2Component c, const fmi2ValueReference vr[], std::size_t nvr,
                       const fmi2Real value[]) {
  return tarnwick::fmi2_set_real(c, vr, nvr, value);
}

fmi2Status fmi2SetInteger(fmi2Component c, const fmi2ValueReference vr[], std::size_t nvr,
                          const fmi2Integer value[]) {
  return tarnwick::fmi2_set_integer(c, vr, nvr, value);
}

fmi2Status fmi2SetBoolean(fmi2Component c, const fmi2ValueReference vr[], std::size_t nvr,
                          const fmi2Boolean value[]) {
  return tarnwick::fmi2_set_boolean(c, vr, nvr, value);
}

// The importer may change or free its strings once the call returns, so what is kept of them must
// be a copy.
fmi2Status fmi2SetString(fmi2Component c, const fmi2ValueReference vr[], std::size_t nvr,
                         const fmi2String value[]) {
  return tarnwick::fmi2_set_string(c, vr, nvr, value);
}

// By the standard, a pointer to null asks for a new snapshot, while one to an earlier snapshot
// asks for that one to be overwritten.
fmi2Status fmi2GetFMUstate(fmi2Component c, fmi2FMUstate* FMUstate) {
  return tarnwick::fmi2_get_fmu_state(c, FMUstate);
}

// The snapshot stays valid after it is restored, so it can serve several times.
fmi2Status fmi2SetFMUstate(fmi2Component c, fmi2FMUstate FMUstate) {
  return tarnwick::fmi2_set_fmu_state(c, FMUstate);
}

// Takes the address of the handle, so that the handle can be cleared along with the snapshot.
fmi2Status fmi2FreeFMUstate(fmi2Component c, fmi2FMUstate* FMUstate) {
  return tarnwick::fmi2_free_fmu_state(c, FMUstate);
}

// Comes before fmi2SerializeFMUstate, whose buffer the importer allocates with the size reported
// here.
fmi2Status fmi2SerializedFMUstateSize(fmi2Component c, fmi2FMUstate FMUstate, std::size_t* size) {
  return tarnwick::fmi2_serialized_fmu_state_size(c, FMUstate, size);
}

fmi2Status fmi2SerializeFMUstate(fmi2Component c, fmi2FMUstate FMUstate, fmi2Byte serializedState[],
                                 std::size_t size) {
  return tarnwick::fmi2_serialize_fmu_state(c, FMUstate, serializedState, size);
}

// Turns the bytes back into a snapshot, which does not take effect until fmi2SetFMUstate and is
// later freed like any other.
fmi2Status fmi2DeSerializeFMUstate(fmi2Component c, const fmi2Byte serializedState[],
                                   std::size_t size, fmi2FMUstate* FMUstate) {
  return tarnwick::fmi2_de_serialize_fmu_state(c, serializedState, size, FMUstate);
}

// dvKnown holds nKnown seeds and dvUnknown receives nUnknown results: the matrix of partial
// derivatives times the seeds.
fmi2Status fmi2GetDirectionalDerivative(fmi2Component c, const fmi2ValueReference vUnknown_ref[],
                                        std::size_t nUnknown, const fmi2ValueReference vKnown_ref[],
                                        std::size_t nKnown, const fmi2Real dvKnown[],
                                        fmi2Real dvUnknown[]) {
  return tarnwick::fmi2_get_directional_derivative(c, vUnknown_ref, nUnknown, vKnown_ref, nKnown,
                                                   dvKnown, dvUnknown);
}

fmi2Status fmi2EnterEventMode(fmi2Component c) { return tarnwick::fmi2_enter_event_mode(c); }

// The runtime's name has the singular, state. An importer repeats the call until the event info
// asks for no further iteration.
fmi2Status fmi2NewDiscreteStates(fmi2Component c, fmi2EventInfo* fmiEventInfo) {
  return tarnwick::fmi2_new_discrete_state(c, fmiEventInfo);
}

fmi2Status fmi2EnterContinuousTimeMode(fmi2Component c) {
  return tarnwick::fmi2_enter_continuous_time_mode(c);
}

// Both answers come back through the last two pointers: whether to enter event mode, and whether
// to stop.
fmi2Status fmi2CompletedIntegratorStep(fmi2Component c,
                                       fmi2Boolean noSetFMUStatePriorToCurrentPoint,
                                       fmi2Boolean* enterEventMode,
                                       fmi2Boolean* terminateSimulation) {
  return tarnwick::fmi2_completed_integrator_step(c, noSetFMUStatePriorToCurrentPoint,
                                                  enterEventMode, terminateSimulation);
}

fmi2Status fmi2SetTime(fmi2Component c, fmi2Real time) { return tarnwick::fmi2_set_time(c, time); }

// The length nx must agree with the number of continuous states, here and in the other functions
// that take it.
fmi2Status fmi2SetContinuousStates(fmi2Component c, const fmi2Real x[], std::size_t nx) {
  return tarnwick::fmi2_set_continuous_states(c, x, nx);
}

fmi2Status fmi2GetDerivatives(fmi2Component c, fmi2Real derivatives[], std::size_t nx) {
  return tarnwick::fmi2_get_derivatives(c, derivatives, nx);
}

// The model supplies its values in model_ode_event_indicators; a change of sign between two points
// tells the importer of an event.
fmi2Status fmi2GetEventIndicators(fmi2Component c, fmi2Real eventIndicators[], std::size_t ni) {
  return tarnwick::fmi2_get_event_indicators(c, eventIndicators, ni);
}

fmi2Status fmi2GetContinuousStates(fmi2Component c, fmi2Real x[], std::size_t nx) {
  return tarnwick::fmi2_get_continuous_states(c, x, nx);
}

fmi2Status fmi2GetNominalsOfContinuousStates(fmi2Component c, fmi2Real x_nominal[],
                                             std::size_t nx) {
  return tarnwick::fmi2_get_nominals_of_continuous_states(c, x_nominal, nx);
}

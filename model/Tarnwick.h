// The 35 functions that an FMI 2.0 importer looks up in the unit. Each has the signature of the
// function of the runtime to which it forwards.
#pragma once

#include "fmi2/fmi2_me.h"

extern "C" {

// The decltype of a function is its type, so each line declares a function with exactly the
// parameters of its counterpart. Should a definition in Tarnwick.cpp differ in them, the compiler
// rejects it. Those definitions also take their C linkage from here: without these declarations
// their names would be mangled, and a lookup by plain name would fail.
decltype(tarnwick::fmi2_get_types_platform) fmi2GetTypesPlatform;
decltype(tarnwick::fmi2_get_version) fmi2GetVersion;
decltype(tarnwick::fmi2_set_debug_logging) fmi2SetDebugLogging;
// The one function whose definition does more than forward: it first turns co-simulation away.
decltype(tarnwick::fmi2_instantiate) fmi2Instantiate;
decltype(tarnwick::fmi2_free_instance) fmi2FreeInstance;
decltype(tarnwick::fmi2_setup_experiment) fmi2SetupExperiment;
decltype(tarnwick::fmi2_enter_initialization_mode) fmi2EnterInitializationMode;
decltype(tarnwick::fmi2_exit_initialization_mode) fmi2ExitInitializationMode;
decltype(tarnwick::fmi2_terminate) fmi2Terminate;
decltype(tarnwick::fmi2_reset) fmi2Reset;
decltype(tarnwick::fmi2_get_real) fmi2GetReal;
decltype(tarnwick::fmi2_get_integer) fmi2GetInteger;
decltype(tarnwick::fmi2_get_boolean) fmi2GetBoolean;
decltype(tarnwick::fmi2_get_string) fmi2GetString;
decltype(tarnwick::fmi2_set_real) fmi2SetReal;
decltype(tarnwick::fmi2_set_integer) fmi2SetInteger;
decltype(tarnwick::fmi2_set_boolean) fmi2SetBoolean;
decltype(tarnwick::fmi2_set_string) fmi2SetString;
// Importers look names up letter by letter, so the capitals of FMUstate matter, unlike in the
// runtime's own names.
decltype(tarnwick::fmi2_get_fmu_state) fmi2GetFMUstate;
decltype(tarnwick::fmi2_set_fmu_state) fmi2SetFMUstate;
decltype(tarnwick::fmi2_free_fmu_state) fmi2FreeFMUstate;
decltype(tarnwick::fmi2_serialized_fmu_state_size) fmi2SerializedFMUstateSize;
decltype(tarnwick::fmi2_serialize_fmu_state) fmi2SerializeFMUstate;
decltype(tarnwick::fmi2_de_serialize_fmu_state) fmi2DeSerializeFMUstate;
decltype(tarnwick::fmi2_get_directional_derivative) fmi2GetDirectionalDerivative;
// From here on, the functions belong to model exchange alone.
decltype(tarnwick::fmi2_enter_event_mode) fmi2EnterEventMode;
// Plural here but singular in the runtime.
decltype(tarnwick::fmi2_new_discrete_state) fmi2NewDiscreteStates;
decltype(tarnwick::fmi2_enter_continuous_time_mode) fmi2EnterContinuousTimeMode;
decltype(tarnwick::fmi2_completed_integrator_step) fmi2CompletedIntegratorStep;
decltype(tarnwick::fmi2_set_time) fmi2SetTime;
decltype(tarnwick::fmi2_set_continuous_states) fmi2SetContinuousStates;
decltype(tarnwick::fmi2_get_derivatives) fmi2GetDerivatives;
decltype(tarnwick::fmi2_get_event_indicators) fmi2GetEventIndicators;
decltype(tarnwick::fmi2_get_continuous_states) fmi2GetContinuousStates;
decltype(tarnwick::fmi2_get_nominals_of_continuous_states) fmi2GetNominalsOfContinuousStates;

}  // extern "C"

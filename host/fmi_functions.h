// The 35 model-exchange functions of FMI 2.0, as found in a loaded library.
#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "fmi2/fmi2_types.h"

namespace tarnwick::host {

// Resolves every function while the object is being constructed, so an existing object has no null
// entry. Each public member is a function pointer whose default initializer calls find(), and the
// Symbol that returns converts itself to that member's type. The first missing name throws out of
// the constructor. The handle is neither opened nor closed here, so the library must stay loaded
// for as long as the pointers are called.
class FmiFunctions {
  template <class... Arguments>
  using Call = fmi2Status (*)(fmi2Component, Arguments...);
  // The shape shared by getters and setters: references, their count, then the values. A const
  // Value makes a setter, so Access<const fmi2Real> takes a const fmi2Real* that the unit only
  // reads.
  template <class Value>
  using Access = Call<const fmi2ValueReference*, std::size_t, Value*>;

  // Takes on the type of the member that it initializes.
  struct Symbol {
    void* address;

    // Function is deduced from the pointer being initialized, so the signature is written once, in
    // the member's declaration. Nothing compares it with the library: a wrong parameter type still
    // compiles and links, and the call is then undefined.
    template <class Function>
    operator Function*() const {
      return reinterpret_cast<Function*>(address);
    }
  };

  Symbol find(const char* name) const {
    if (void* address = dlsym(library_, name)) return {address};
    throw std::runtime_error(std::string("The unit's library lacks ") + name + ".");
  }

  void* library_;  // Comes first, because the initializers below read it.

 public:
  // Takes a handle from dlopen. Throws std::runtime_error when a function is missing.
  explicit FmiFunctions(void* library) : library_(library) {}

  const char* (*GetTypesPlatform)() = find("fmi2GetTypesPlatform");
  const char* (*GetVersion)() = find("fmi2GetVersion");
  Call<fmi2Boolean, std::size_t, const fmi2String*> SetDebugLogging = find("fmi2SetDebugLogging");

  // Spelled out instead of using Call, because it takes no component and returns one instead of a
  // status. FreeInstance likewise returns no status.
  fmi2Component (*Instantiate)(fmi2String name, fmi2Type, fmi2String guid, fmi2String resources,
                               const fmi2CallbackFunctions*, fmi2Boolean visible,
                               fmi2Boolean logging_on) = find("fmi2Instantiate");
  void (*FreeInstance)(fmi2Component) = find("fmi2FreeInstance");

  Call<fmi2Boolean, fmi2Real, fmi2Real, fmi2Boolean, fmi2Real> SetupExperiment =
      find("fmi2SetupExperiment");
  Call<> EnterInitializationMode = find("fmi2EnterInitializationMode");
  Call<> ExitInitializationMode = find("fmi2ExitInitializationMode");
  Call<> Terminate = find("fmi2Terminate");
  Call<> Reset = find("fmi2Reset");

  Access<fmi2Real> GetReal = find("fmi2GetReal");
  Access<fmi2Integer> GetInteger = find("fmi2GetInteger");
  Access<fmi2Boolean> GetBoolean = find("fmi2GetBoolean");
  Access<fmi2String> GetString = find("fmi2GetString");
  Access<const fmi2Real> SetReal = find("fmi2SetReal");
  Access<const fmi2Integer> SetInteger = find("fmi2SetInteger");
  Access<const fmi2Boolean> SetBoolean = find("fmi2SetBoolean");
  Access<const fmi2String> SetString = find("fmi2SetString");

  Call<fmi2FMUstate*> GetFMUstate = find("fmi2GetFMUstate");
  Call<fmi2FMUstate> SetFMUstate = find("fmi2SetFMUstate");
  // Takes the address of the state, unlike SetFMUstate, because freeing also clears the caller's
  // handle.
  Call<fmi2FMUstate*> FreeFMUstate = find("fmi2FreeFMUstate");
  Call<fmi2FMUstate, std::size_t*> SerializedFMUstateSize = find("fmi2SerializedFMUstateSize");
  Call<fmi2FMUstate, fmi2Byte*, std::size_t> SerializeFMUstate = find("fmi2SerializeFMUstate");
  Call<const fmi2Byte*, std::size_t, fmi2FMUstate*> DeSerializeFMUstate =
      find("fmi2DeSerializeFMUstate");

  // The unknowns come first, then the knowns, then the seed for the knowns and the result for the
  // unknowns. Both pairs of references and count have the same types, so the compiler does not
  // notice a swap.
  Call<const fmi2ValueReference*, std::size_t, const fmi2ValueReference*, std::size_t,
       const fmi2Real*, fmi2Real*>
      GetDirectionalDerivative = find("fmi2GetDirectionalDerivative");

  Call<> EnterEventMode = find("fmi2EnterEventMode");
  Call<fmi2EventInfo*> NewDiscreteStates = find("fmi2NewDiscreteStates");
  Call<> EnterContinuousTimeMode = find("fmi2EnterContinuousTimeMode");
  // The first Boolean is an input; the two pointers receive whether to enter event mode and
  // whether to terminate.
  Call<fmi2Boolean, fmi2Boolean*, fmi2Boolean*> CompletedIntegratorStep =
      find("fmi2CompletedIntegratorStep");
  Call<fmi2Real> SetTime = find("fmi2SetTime");
  Call<const fmi2Real*, std::size_t> SetContinuousStates = find("fmi2SetContinuousStates");
  Call<fmi2Real*, std::size_t> GetDerivatives = find("fmi2GetDerivatives");
  Call<fmi2Real*, std::size_t> GetEventIndicators = find("fmi2GetEventIndicators");
  Call<fmi2Real*, std::size_t> GetContinuousStates = find("fmi2GetContinuousStates");
  Call<fmi2Real*, std::size_t> GetNominalsOfContinuousStates =
      find("fmi2GetNominalsOfContinuousStates");
};

}  // namespace tarnwick::host

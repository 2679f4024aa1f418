// What every FMI function does around its work.
#pragma once

#include <cstddef>
#include <exception>

#include "fmi2/fmi2_me.h"
#include "rte/instance/failure.h"
#include "rte/instance/try_point.h"

namespace tarnwick {

inline fmi2Status status_of(int result) { return result == 0 ? fmi2OK : fmi2Error; }

// Logs an error without the runtime's log, for when there is none. `format` takes `argument`.
void tell_importer(const fmi2CallbackFunctions* functions, fmi2String instance_name,
                   const char* format, const char* argument = nullptr);

// Runs `action` on a component that can be used, and lets no exception out.
template <class Action>
fmi2Status with_component(fmi2Component c, const Action& action) {
  if (c == nullptr) return fmi2Fatal;
  fmi2_me_t& component = *static_cast<fmi2_me_t*>(c);
  if (!component.has_instance) {
    tell_importer(component.fmi_functions, component.fmu_instance_name.get(),
                  "The instance could not be reset and can only be freed.");
    return fmi2Error;
  }
  try {
    return action(component);
  } catch (const std::exception&) {  // Only allocations throw.
    log_out_of_memory(&component.rte);
    return fmi2Error;
  }
}

// Whether the importer has left out, as a null pointer, any of some arrays of `count` elements.
// That is logged as an error.
template <class... Elements>
bool is_missing(const fmi2_me_t& component, std::size_t count, const Elements*... arrays) {
  if (count == 0 || ((arrays != nullptr) && ...)) return false;
  fail(&component.rte, "Error", "A required argument is a null pointer.");
  return true;
}

}  // namespace tarnwick

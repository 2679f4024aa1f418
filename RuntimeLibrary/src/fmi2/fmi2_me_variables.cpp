// Access to variables by value reference. A slave's integrator is told of every changed input.

#include <algorithm>
#include <vector>

#include "fmi2/component_call.h"
#include "fmi2/fmi2_cs.h"
#include "fmi2/fmi2_me.h"
#include "modules/rte_get_set_module/rte_get_set_module.h"
#include "rte/instance/directional_derivative.h"

namespace tarnwick {
namespace {

// Forwards the FMI 2.0 calls that read and write variables to the get and set functions of the
// runtime. Each call runs inside with_component and checks its arrays with is_missing before it
// reads or writes them. Calls that need no extra work share access, while Booleans go through a
// temporary vector because the two sides use different element types. The setters of real, integer
// and Boolean values ask first whether an input is about to change, then write, and tell the
// solver only after the write has succeeded.
template <class Value>
using Accessor = int (*)(rte_t*, const rte_value_reference*, std::size_t, Value*);

// Value is deduced from the accessor and from the array alike, so both must agree exactly. For a
// setter it is const: fmi2_set_string makes it const char* const.
template <class Value>
fmi2Status access(fmi2Component c, Accessor<Value> accessor, const fmi2ValueReference* vr,
                  std::size_t nvr, Value* value) {
  return with_component(c, [&](fmi2_me_t& component) {
    if (is_missing(component, nvr, vr, value)) return fmi2Error;
    return status_of(accessor(&component.rte, vr, nvr, value));
  });
}

// A changed discrete input is an event.
template <class Value>
fmi2Status set_discrete(fmi2_me_t& component, Accessor<const Value> setter, rte_type_t type,
                        const fmi2ValueReference* vr, std::size_t nvr, const Value* value) {
  rte_ode_solver_t* solver = ode_solver_of(component);
  // The check has to come before the setter, because afterwards the store holds the new values and
  // shows no difference. Without a solver it is skipped.
  const bool event =
      solver != nullptr && rte_cs_check_discrete_input_change(&component.rte, vr, nvr, value, type);
  // A refused set returns here, so the solver hears of no event for values that were not stored.
  if (setter(&component.rte, vr, nvr, value) != 0) return fmi2Error;
  if (event) rte_ode_solver_external_event(solver);
  return fmi2OK;
}

}  // namespace

fmi2Status fmi2_get_real(fmi2Component c, const fmi2ValueReference vr[], std::size_t nvr,
                         fmi2Real value[]) {
  return access(c, rte_get_real, vr, nvr, value);
}

fmi2Status fmi2_get_integer(fmi2Component c, const fmi2ValueReference vr[], std::size_t nvr,
                            fmi2Integer value[]) {
  return access(c, rte_get_integer, vr, nvr, value);
}

fmi2Status fmi2_get_boolean(fmi2Component c, const fmi2ValueReference vr[], std::size_t nvr,
                            fmi2Boolean value[]) {
  return with_component(c, [&](fmi2_me_t& component) {
    if (is_missing(component, nvr, vr, value)) return fmi2Error;
    // The flags are read into a vector of the runtime's own type and widened one by one. The
    // caller's array is written only after the whole read has succeeded.
    std::vector<rte_boolean> flags(nvr);
    if (rte_get_boolean(&component.rte, vr, nvr, flags.data()) != 0) return fmi2Error;
    std::ranges::copy(flags, value);
    return fmi2OK;
  });
}

fmi2Status fmi2_get_string(fmi2Component c, const fmi2ValueReference vr[], std::size_t nvr,
                           fmi2String value[]) {
  return access(c, rte_get_string, vr, nvr, value);
}

// A changed real input makes the history of a multistep method useless.
fmi2Status fmi2_set_real(fmi2Component c, const fmi2ValueReference vr[], std::size_t nvr,
                         const fmi2Real value[]) {
  return with_component(c, [&](fmi2_me_t& component) {
    if (is_missing(component, nvr, vr, value)) return fmi2Error;
    rte_ode_solver_t* solver = ode_solver_of(component);
    // Decided before the write, as in set_discrete, but the consequence differs: a real input
    // makes the solver initialize again instead of reporting an external event.
    const bool jump =
        solver != nullptr && rte_cs_check_input_change(&component.rte, vr, nvr, value);
    if (rte_set_real(&component.rte, vr, nvr, value) != 0) return fmi2Error;
    if (jump) rte_ode_solver_need_to_initialize(solver);
    return fmi2OK;
  });
}

fmi2Status fmi2_set_integer(fmi2Component c, const fmi2ValueReference vr[], std::size_t nvr,
                            const fmi2Integer value[]) {
  return with_component(c, [&](fmi2_me_t& component) {
    if (is_missing(component, nvr, vr, value)) return fmi2Error;
    return set_discrete(component, rte_set_integer, RTE_INTEGER, vr, nvr, value);
  });
}

fmi2Status fmi2_set_boolean(fmi2Component c, const fmi2ValueReference vr[], std::size_t nvr,
                            const fmi2Boolean value[]) {
  return with_component(c, [&](fmi2_me_t& component) {
    if (is_missing(component, nvr, vr, value)) return fmi2Error;
    std::vector<rte_boolean> flags(nvr);
    // Anything but fmi2False becomes true, so a 2 from the importer is passed on as 1. The change
    // check and the setter then both see the same normalized flags.
    std::transform(value, value + nvr, flags.begin(), [](fmi2Boolean b) { return b != fmi2False; });
    return set_discrete(component, rte_set_boolean, RTE_BOOLEAN, vr, nvr, flags.data());
  });
}

fmi2Status fmi2_set_string(fmi2Component c, const fmi2ValueReference vr[], std::size_t nvr,
                           const fmi2String value[]) {
  return access(c, rte_set_string, vr, nvr, value);
}

fmi2Status fmi2_get_directional_derivative(fmi2Component c, const fmi2ValueReference vUnknown_ref[],
                                           std::size_t nUnknown,
                                           const fmi2ValueReference vKnown_ref[],
                                           std::size_t nKnown, const fmi2Real dvKnown[],
                                           fmi2Real dvUnknown[]) {
  return with_component(c, [&](fmi2_me_t& component) {
    // Each count belongs to two arrays. With 2 unknowns and 3 knowns, dvKnown supplies 3 seed
    // values and dvUnknown receives 2 results.
    if (is_missing(component, nUnknown, vUnknown_ref, dvUnknown) ||
        is_missing(component, nKnown, vKnown_ref, dvKnown)) {
      return fmi2Error;
    }
    return status_of(rte_get_directional_derivative(&component.rte, vUnknown_ref, nUnknown,
                                                    vKnown_ref, nKnown, dvKnown, dvUnknown));
  });
}

}  // namespace tarnwick

// FMU states: the mode, the snapshot of the instance and, for a slave, that of its ODE problem. An
// image holds the three in this order.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "fmi2/component_call.h"
#include "fmi2/fmi2_cs.h"
#include "fmi2/fmi2_cs_state.h"
#include "fmi2/fmi2_me.h"
#include "rte/instance/snapshot.h"
#include "rte/support/byte_stream.h"

namespace tarnwick {
namespace {

// What an fmi2FMUstate points at.
struct fmi2_save_me_t {
  rte_save_t rte_state;
  fmi2_mode_t fmu_mode = instantiatedMode;  // `terminated` exactly when rte_state is.
  // The image has no room for it: a state read from one keeps the instance's.
  std::optional<fmi2Real> stop_time;
  // Filled only for a slave.
  SavedOdeProblem ode_problem;
};

// Runs `action` on a component and one of its states.
template <class Action>
fmi2Status with_state(fmi2Component c, fmi2FMUstate handle, const Action& action) {
  // The component is checked before the handle. The handle itself is only compared with null, so
  // it must be one that fmi2_get_fmu_state or fmi2_de_serialize_fmu_state has handed out.
  return with_component(c, [&](fmi2_me_t& component) {
    if (handle == nullptr) return fmi2Error;
    return action(component, *static_cast<const fmi2_save_me_t*>(handle));
  });
}

bool save(fmi2_me_t& component, fmi2_save_me_t& state) {
  // Termination does not change the component's mode, so it is read from the runtime's flag and
  // stored as a mode of its own.
  state.fmu_mode = component.rte.user_terminate ? terminated : component.fmu_mode;
  state.stop_time = component.stopTime;
  const fmi2_cs_t* slave = as_slave(component);
  return rte_get_state(&component.rte, &state.rte_state) == 0 &&
         (slave == nullptr || get_slave_state(*slave, state.ode_problem));
}

// Accepts 0 to 3 and 5. The value 4, slaveInitialized, is refused because no component is ever in
// that mode. A refusal only marks the reader, and the caller finds out when it checks the whole
// image.
fmi2_mode_t read_mode(ByteReader& in) {
  const auto mode = in.read<std::int32_t>();
  in.require((initializationMode <= mode && mode <= instantiatedMode) || mode == terminated);
  return static_cast<fmi2_mode_t>(mode);
}

// Has to count the same parts that fmi2_serialize_fmu_state writes. The runtime's size comes
// first, and the mode and a slave's part are added to it.
bool measure(fmi2_me_t& component, const fmi2_save_me_t& state, std::size_t& size) {
  if (rte_get_state_size(&component.rte, &state.rte_state, &size) != 0) return false;
  size += sizeof state.fmu_mode;
  const fmi2_cs_t* slave = as_slave(component);
  return slave == nullptr || add_slave_state_size(*slave, state.ode_problem, size);
}

}  // namespace

fmi2Status fmi2_get_fmu_state(fmi2Component c, fmi2FMUstate* FMUstate) {
  return with_component(c, [&](fmi2_me_t& component) {
    if (is_missing(component, 1, FMUstate)) return fmi2Error;
    // A state that the importer passes in is overwritten in place and keeps its handle. Only a
    // null one leads to a new allocation.
    if (*FMUstate != nullptr) {
      return save(component, *static_cast<fmi2_save_me_t*>(*FMUstate)) ? fmi2OK : fmi2Error;
    }
    // Owned here until the save has succeeded, so a failure frees it and leaves the importer's
    // handle null.
    auto state = std::make_unique<fmi2_save_me_t>();
    if (!save(component, *state)) return fmi2Error;
    *FMUstate = state.release();
    return fmi2OK;
  });
}

fmi2Status fmi2_set_fmu_state(fmi2Component c, fmi2FMUstate FMUstate) {
  return with_state(c, FMUstate, [](fmi2_me_t& component, const fmi2_save_me_t& state) {
    fmi2_cs_t* slave = as_slave(component);
    // Asked before anything is changed, so a state that does not suit this slave leaves the
    // component as it was. The dereference of ode_problem further down relies on this answer.
    if (slave != nullptr && !slave_accepts(*slave, state.ode_problem)) return fmi2Error;
    if (rte_set_state(&component.rte, &state.rte_state) != 0) return fmi2Error;
    // An event iteration can go on only if the state was saved in event mode. For any other mode,
    // what is left of the current one must not survive.
    if (state.fmu_mode != eventMode) abandon_event(&component.rte);
    if (slave != nullptr && !set_slave_state(*slave, *state.ode_problem)) return fmi2Error;
    // Set after the steps that can fail, so a failed restore does not announce the new mode.
    component.fmu_mode = state.fmu_mode;
    component.needs_experiment = false;  // The state brings the experiment's tolerances.
    if (state.stop_time) component.stopTime = *state.stop_time;
    return fmi2OK;
  });
}

// Works after a failed reset too, or the importer could not give its states back.
fmi2Status fmi2_free_fmu_state(fmi2Component c, fmi2FMUstate* FMUstate) {
  if (c == nullptr) return fmi2Fatal;
  if (FMUstate == nullptr) return fmi2OK;
  // Deleting null does nothing, and the handle is cleared afterwards, so freeing through the same
  // variable twice does no harm.
  delete static_cast<fmi2_save_me_t*>(*FMUstate);
  *FMUstate = nullptr;
  return fmi2OK;
}

fmi2Status fmi2_serialized_fmu_state_size(fmi2Component c, fmi2FMUstate FMUstate,
                                          std::size_t* size) {
  return with_state(c, FMUstate, [&](fmi2_me_t& component, const fmi2_save_me_t& state) {
    if (is_missing(component, 1, size)) return fmi2Error;
    return measure(component, state, *size) ? fmi2OK : fmi2Error;
  });
}

fmi2Status fmi2_serialize_fmu_state(fmi2Component c, fmi2FMUstate FMUstate,
                                    fmi2Byte serializedState[], std::size_t size) {
  return with_state(c, FMUstate, [&](fmi2_me_t& component, const fmi2_save_me_t& state) {
    if (is_missing(component, size, serializedState)) return fmi2Error;
    ByteWriter out({reinterpret_cast<rte_byte_t*>(serializedState), size});
    // The mode, the snapshot and the slave's part must be written in the order in which
    // fmi2_de_serialize_fmu_state reads them.
    out.write(state.fmu_mode);
    rte_serialize_state(&component.rte, &state.rte_state, &out);
    const fmi2_cs_t* slave = as_slave(component);
    const bool complete = slave == nullptr || serialize_slave_state(*slave, state.ode_problem, out);
    // Checked before `complete`, so that a buffer that is too small gets its own message with the
    // size that was offered.
    if (!out.ok()) {
      return status_of(fail(&component.rte, "SerializeState",
                            "The state does not fit into <size:%u> bytes.", size));
    }
    return complete ? fmi2OK : fmi2Error;
  });
}

fmi2Status fmi2_de_serialize_fmu_state(fmi2Component c, const fmi2Byte serializedState[],
                                       std::size_t size, fmi2FMUstate* FMUstate) {
  return with_component(c, [&](fmi2_me_t& component) {
    if (is_missing(component, size, serializedState) || is_missing(component, 1, FMUstate)) {
      return fmi2Error;
    }
    ByteReader in({reinterpret_cast<const rte_byte_t*>(serializedState), size});
    auto state = std::make_unique<fmi2_save_me_t>();
    state->fmu_mode = read_mode(in);
    rte_deserialize_state(&component.rte, &in, &state->rte_state);
    // Derived from the mode, which keeps the two in agreement as fmi2_save_me_t requires.
    state->rte_state.user_terminate = state->fmu_mode == terminated;
    const fmi2_cs_t* slave = as_slave(component);
    // The slave's part is read with the help of cs_solver from the snapshot, so it is tried only
    // if everything before it was readable.
    if (slave != nullptr && in.ok()) {
      state->ode_problem = deserialize_slave_state(*slave, state->rte_state.cs_solver, in);
    }
    // The image has to be used up exactly: a single byte left over refuses it. The size given must
    // therefore be that of the image, not that of a larger buffer around it.
    if (!in.require(in.remaining() == 0)) {
      return status_of(
          fail(&component.rte, "DeserializeState", "State is corrupt, cannot be set!"));
    }
    // A state that the importer gives is its own to reuse, and stays as it was if the image is
    // refused.
    if (*FMUstate != nullptr) {
      *static_cast<fmi2_save_me_t*>(*FMUstate) = std::move(*state);
    } else {
      *FMUstate = state.release();
    }
    return fmi2OK;
  });
}

}  // namespace tarnwick

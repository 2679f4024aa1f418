// Creation, reset and release of a component, which lives in the importer's memory.

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "fmi2/component_call.h"
#include "fmi2/fmi2_cs.h"
#include "fmi2/fmi2_me.h"
#include "fmi2/fmi2_me_log.h"
#include "rte/instance/driver.h"
#include "uriparse/file_uri.h"
#include "uriparse/percent_encoding.h"

namespace tarnwick {
namespace {

// Until the model's own option has been read: the default of _log_level, so that a new or reset
// instance logs as much as the option's default lets it.
constexpr int kStartUpLogLevel = kLogLevelWarning;

// Throws std::bad_alloc when the importer has no memory.
void* importer_memory(const fmi2CallbackFunctions& importer, std::size_t count, std::size_t size) {
  void* memory = importer.allocateMemory(count, size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

// The size counts the terminating zero, so "abc" takes 4 bytes. The pointer carries the importer's
// freeMemory, so the copy goes back to the allocator it came from. `text` must not be null.
ImporterPtr<char[]> importer_copy(const fmi2CallbackFunctions& importer, const char* text) {
  const std::size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(importer_memory(importer, size, sizeof(char)));
  std::copy_n(text, size, copy);
  return {copy, {importer.freeMemory}};
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Writes the directory of a file URI on this machine into `path`, which has room for the URI.
// Returns 0 on success.
int uri_to_path(char* path, std::string_view uri) {
  const std::optional<std::string_view> encoded = local_file_path(uri);
  if (!encoded) return 1;

  std::size_t length = 0;
  // Each pass writes one character and reads one or three, so the result is never longer than the
  // encoded path. In "a%20b" the escape is met at i = 1, a space is written, i moves to 3 and the
  // loop's own step takes it to 'b' at 4. A malformed escape refuses the whole URI.
  for (std::size_t i = 0; i < encoded->size(); ++i) {
    char c = (*encoded)[i];
    if (c == '%') {
      const std::optional<char> decoded = decode_percent_escape(encoded->substr(i + 1));
      if (!decoded) return 1;
      c = *decoded;
      i += 2;
    }
    path[length++] = c;
  }
  // One trailing separator is dropped, so "/a/resources/" and "/a/resources" give the same path.
  if (is_separator(path[length - 1])) --length;
  path[length] = '\0';
  return 0;
}

// Needs fmi_functions and the instance name to be set already, because both are read here. The
// runtime keeps pointers to the component and to its name, so the component must stay at its
// address and the name must outlive the runtime instance. A model_data that is not null is also
// how the log callbacks recognise a component.
void connect_callbacks(fmi2_me_t& component) {
  component.rte.rte_callbacks = {
      .log_options = {.log_stop_time = kNoStopTime, .log_start_time = -kNoStopTime},
      .emit_log = fmi2_me_emit_log,
      .is_log_category_emitted = fmi2_me_is_log_category_emitted,
      .allocate_memory = component.fmi_functions->allocateMemory,
      .free_memory = component.fmi_functions->freeMemory,
      .model_name = rte_get_model_identifier(),
      .instance_name = component.fmu_instance_name.get(),
      .model_data = &component,
  };
}

// Builds the runtime instance, at instantiation and again at every reset. A failure leaves none.
fmi2Status start_up(fmi2_me_t& component) {
  rte_t& rte = component.rte;
  rte_log_options_t& log_options = rte.rte_callbacks.log_options;
  log_options.log_level = kStartUpLogLevel;
  // Goes back to the flag given at instantiation, so a reset undoes what fmi2_set_debug_logging
  // has changed since.
  log_options.logging_on_flag = component.initial_logging_on != fmi2False;
  log_options.copy_log_to_file_flag = 0;  // Or the start-up would truncate the last run's file.
  component.stopTime = kUnlimitedStopTime;
  component.needs_experiment = false;
  component.fmu_mode = instantiatedMode;
  // Cleared before the attempt, so that it stays false when rte_me_init throws and the assignment
  // below never happens.
  component.has_instance = false;
  try {
    component.has_instance = rte_me_init(&rte.rte_callbacks, &rte, component.fmu_GUID.get(),
                                         component.resource_path.get()) == 0;
  } catch (const std::bad_alloc&) {
    tell_importer(component.fmi_functions, component.fmu_instance_name.get(), "Out of memory.");
  }
  if (component.has_instance) return fmi2OK;
  // Releases what a partial start-up has left, since create() only destroys a component whose
  // instantiation failed. After a failed reset, fmi2_me_free_instance calls rte_delete once more
  // on the same runtime.
  rte_delete(&rte);
  return fmi2Error;
}

// The destructor runs first and then the block goes back. Component must be the type that was
// constructed, so that the right destructor runs and the address is the one that allocateMemory
// returned. The free function is passed in, because the component can no longer be asked for it.
template <class Component>
void destroy(Component* component, fmi2CallbackFreeMemory free_memory) {
  std::destroy_at(component);
  free_memory(component);
}

// Constructs a Component and has `fill` instantiate it.
template <class Component, class Fill>
fmi2Component create(const fmi2CallbackFunctions& importer, const Fill& fill) {
  void* memory = importer.allocateMemory(1, sizeof(Component));
  if (memory == nullptr) return nullptr;
  auto* component = new (memory) Component();
  // Converted to the base type before it becomes an untyped fmi2Component, because the other
  // functions cast that pointer back to fmi2_me_t, for slaves too.
  fmi2_me_t* handle = component;
  if (fill(handle) == fmi2OK) return handle;
  destroy(component, importer.freeMemory);
  return nullptr;
}

}  // namespace

// The checks come before any memory is taken. Missing memory functions are reported if there is a
// logger, whereas a missing logger can only be answered with null.
fmi2Component fmi2_instantiate(fmi2String instanceName, fmi2Type fmuType, fmi2String fmuGUID,
                               fmi2String fmuResourceLocation,
                               const fmi2CallbackFunctions* functions, fmi2Boolean visible,
                               fmi2Boolean loggingOn) {
  if (functions == nullptr) return nullptr;
  if (functions->allocateMemory == nullptr || functions->freeMemory == nullptr) {
    tell_importer(functions, instanceName,
                  "Memory management functions allocateMemory/freeMemory are required.");
    return nullptr;
  }
  if (functions->logger == nullptr) return nullptr;
  if (!try_points_are_available()) {
    tell_importer(functions, instanceName, "The process has run out of thread-specific keys.");
    return nullptr;
  }

  // Binds the importer's arguments, so that create() has to supply only the new component and can
  // serve both kinds.
  const auto through = [&](auto instantiate) {
    return [&, instantiate](fmi2Component c) {
      return instantiate(c, instanceName, fmuType, fmuGUID, fmuResourceLocation, functions, visible,
                         loggingOn);
    };
  };
  // The kind decides which type is constructed, and with it how much memory is asked for. A value
  // outside the two cases falls through to the message below.
  switch (fmuType) {
    case fmi2ModelExchange:
      return create<fmi2_me_t>(*functions, through(fmi2_me_instantiate));
    case fmi2CoSimulation:
      return create<fmi2_cs_t>(*functions, through(fmi2_cs_instantiate));
  }
  tell_importer(functions, instanceName,
                "Valid choices for fmuType are fmi2ModelExchange and fmi2CoSimulation");
  return nullptr;
}

// Expects `functions` to be checked already, as fmi2_instantiate does. On failure nothing is
// released here: what has been allocated so far belongs to the component's own pointers and goes
// when create() destroys it.
fmi2Status fmi2_me_instantiate(fmi2Component c, fmi2String instanceName, fmi2Type fmuType,
                               fmi2String fmuGUID, fmi2String fmuResourceLocation,
                               const fmi2CallbackFunctions* functions, fmi2Boolean /*visible*/,
                               fmi2Boolean loggingOn) {
  if (instanceName == nullptr || fmuGUID == nullptr || fmuResourceLocation == nullptr) {
    tell_importer(functions, instanceName,
                  "The instance name, the GUID and the resource location are required.");
    return fmi2Error;
  }
  fmi2_me_t& component = *static_cast<fmi2_me_t*>(c);
  // The table is kept by pointer and not copied, so the importer has to keep it alive as long as
  // the component.
  component.fmi_functions = functions;
  component.fmu_type = fmuType;
  component.initial_logging_on = loggingOn;
  try {
    component.fmu_instance_name = importer_copy(*functions, instanceName);
    component.fmu_GUID = importer_copy(*functions, fmuGUID);
    // This copy of the URI only provides the buffer. uri_to_path later overwrites it with the
    // decoded path while it reads from the importer's own string.
    component.resource_path = importer_copy(*functions, fmuResourceLocation);
    // The deleter gives the memory back without running a destructor, so rte_event_info_t must not
    // come to own anything that a destructor would have to release.
    component.event_info = {new (importer_memory(*functions, 1, sizeof(rte_event_info_t)))
                                rte_event_info_t(),
                            {functions->freeMemory}};
  } catch (const std::bad_alloc&) {
    tell_importer(functions, instanceName, "Out of memory.");
    return fmi2Error;
  }
  if (uri_to_path(component.resource_path.get(), fmuResourceLocation) != 0) {
    tell_importer(functions, instanceName,
                  "Invalid fmuResourceLocation <URI:%s>. Expected format: "
                  "'file:///absolute/path/resources'",
                  fmuResourceLocation);
    return fmi2Error;
  }
  // Has to come before start_up, which writes its log options into these callbacks and hands them
  // to the runtime.
  connect_callbacks(component);
  return start_up(component);
}

void fmi2_free_instance(fmi2Component c) {
  if (c == nullptr) return;
  auto* component = static_cast<fmi2_me_t*>(c);
  // Read now, because the component that leads to it is destroyed before its memory is given back.
  const fmi2CallbackFreeMemory free_memory = component->fmi_functions->freeMemory;
  if (fmi2_cs_t* slave = as_slave(*component)) {
    fmi2_cs_free_instance(c);
    destroy(slave, free_memory);
  } else {
    fmi2_me_free_instance(c);
    destroy(component, free_memory);
  }
}

// The instance goes first, because it may still log under its name.
void fmi2_me_free_instance(fmi2Component c) {
  fmi2_me_t& component = *static_cast<fmi2_me_t*>(c);
  rte_delete(&component.rte);
  component.has_instance = false;
  // The pointers are left empty, so the destructor that runs afterwards does not free the same
  // memory again.
  component.fmu_instance_name.reset();
  component.fmu_GUID.reset();
  component.resource_path.reset();
  component.event_info.reset();
}

// Rebuilds the runtime instance from the GUID, the resource path and the callbacks that the
// component has kept. A slave's solver goes before the old instance does, and the slave is reset
// only once a new instance exists. If the start-up fails, has_instance stays false.
fmi2Status fmi2_reset(fmi2Component c) {
  return with_component(c, [](fmi2_me_t& component) {
    fmi2_cs_t* slave = as_slave(component);
    if (slave != nullptr) slave->ode_problem->ode_solver.reset();
    rte_delete(&component.rte);
    if (start_up(component) != fmi2OK) return fmi2Error;
    if (slave != nullptr) reset_slave(*slave);
    return fmi2OK;
  });
}

}  // namespace tarnwick

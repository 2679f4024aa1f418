// All that the runtime knows of a model. A program links exactly one definition of these names.
#pragma once

#include <array>
#include <cstddef>

#include "rte/support/callbacks.h"
#include "rte/support/types.h"

namespace tarnwick {

struct rte_t;

// Of two events at the same time, the one with the smaller phase comes first.
struct rte_time_event_t {
  int defined = 0;
  int phase = 0;
  rte_real_t time = 0.0;
};

// Every callback returns 0 on success and runs inside a try point.
using rte_generic_func_t = int (*)(rte_t* rte);
using rte_residual_func_t = int (*)(rte_t* rte, rte_real_t** result);
using rte_state_nominals_func_t = int (*)(rte_t* rte, rte_real_t* nominals, std::size_t nx);
using rte_next_time_event_func_t = int (*)(rte_t* rte, rte_time_event_t* event);

struct rte_model_t {
  rte_residual_func_t ode_event_indicators;  // One indicator per relation, in switch order.
  rte_state_nominals_func_t ode_state_nominals;
  rte_generic_func_t ode_derivatives;          // Solves the simulation system.
  rte_generic_func_t ode_derivatives_dir_der;  // Propagates the seed in `dz` through it.
  rte_generic_func_t ode_initialize;           // Solves the initialization system.
  rte_generic_func_t init_eval_independent;    // Constants, parameters and start values.
  rte_generic_func_t init_eval_dependent;      // Dependent parameters and external objects.
  rte_next_time_event_func_t ode_next_time_event;
  rte_generic_func_t ode_update_old;  // Runs after each accepted step.
};

// How many options the runtime knows. A model may offer fewer.
inline constexpr int kRuntimeOptionCount = 43;

using OptionNames = std::array<const char*, kRuntimeOptionCount + 1>;
using OptionReferences = std::array<rte_value_reference, kRuntimeOptionCount>;

extern "C" {

// Builds the instance in the record that `*rte` points at: partitions the string store, calls
// rte_init, registers the blocks, and calls rte_model_init and rte_init_delay_if.
int rte_new(rte_t** rte, rte_callbacks_t* rte_callbacks);

const char* rte_get_model_identifier();

// The directory of a Modelica library, or null when the model does not know it.
const char* rte_get_library_location(const char* library_name);

// The source text of the relation behind a switch, or "" when there is none.
const char* model_retrieve_event_expression_from_switch(int switch_index);

void model_propagate_fmi_parameters(rte_t* rte, rte_real_t relative_tolerance,
                                    rte_real_t start_time, rte_real_t stop_time,
                                    rte_real_t default_step);

// Destroys the object in every slot of `ext_objs` that holds one, and clears the slot.
int model_destruct_external_objects(rte_t* rte);

// The parameters that configure the runtime, sorted by name byte by byte. A null follows the last
// name. Whoever looks up the two tables by their symbols finds plain C arrays.
extern const OptionNames fmi_runtime_options_map_names;
extern const OptionReferences fmi_runtime_options_map_vrefs;
extern const int fmi_runtime_options_map_length;

}  // extern "C"

}  // namespace tarnwick

// The runtime's options. The importer sets them as model parameters whose names begin with an
// underscore; they take effect when rte_update_runtime_options next copies them.
#pragma once

#include "rte/blocks/block_solver_options.h"
#include "rte/support/callbacks.h"
#include "rte/support/types.h"

namespace tarnwick {

struct rte_t;

struct rte_options_t {
  rte_block_solver_options_t block_solver_options;
  rte_log_options_t* log_options = nullptr;  // The instance's own.

  // A default applies when the experiment gives no tolerance; a factor scales a given one.
  double nle_solver_default_tol = 1e-10;
  double nle_solver_tol_factor = 1e-4;
  double events_default_tol = 1e-10;
  double time_events_default_tol = kAlmostEpsilon;
  double events_tol_factor = 1e-4;

  int cs_solver = 0;
  double cs_rel_tol = 1e-6;
  double cs_step_size = 1e-3;
  int cs_experimental_mode = 0;
  int cs_profiling = 0;

  int mathematical_domain_warnings_limit = -1;  // Negative: no limit.
};

extern "C" {

void rte_init_runtime_options(rte_t* rte, rte_options_t* options);

// Copies every option that the model has a parameter for.
void rte_update_runtime_options(rte_t* rte);

// Chooses the log level for the current time: the user's inside the log window, else the default.
void rte_set_log_level(rte_t* rte);

// The store index of an option's parameter, or 0 when the model has none.
unsigned int get_option_index(const char* option);

// Whether a numeric store index is that of an option's parameter. Options are never strings.
bool is_option_index(int index);

// The order of the model's option map. Each argument is the address of a string pointer.
int compare_option_names(const void* a, const void* b);

}  // extern "C"

}  // namespace tarnwick

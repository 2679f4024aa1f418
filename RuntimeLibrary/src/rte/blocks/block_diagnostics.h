// Finds and reports numbers that no solver can work with, and start values that are missing.
#pragma once

#include "rte/support/log.h"
#include "rte/support/types.h"

namespace tarnwick {

struct rte_block_solver_t;

// The entries of an error indicator.
enum ValueClass : int {
  kLegalValue,
  kNaNValue,
  kInfiniteValue,
  kLimitingValue,  // More than 1e30 times its nominal in magnitude.
};

extern "C" {

// Classifies n values and says which classes occur. Returns -1 when any is illegal, else 0.
int rte_check_illegal_values(int* error_indicator, const rte_real_t* nominal,
                             const rte_real_t* inputs, int n, int* nans_present, int* infs_present,
                             int* lim_vals_present);

// Each warns of what the check found, as `label` of the kind `label_type`, for example "block".
// `value_references` is read only for iteration variables.
void rte_log_illegal_input(rte_log_t* log, const int* error_indicator, int n, int nans_present,
                           int infs_present, int lim_vals_present, const rte_real_t* inputs,
                           const char* label, int is_iter_var_flag, const int* value_references,
                           int log_level, const char* label_type);
void rte_log_illegal_output(rte_log_t* log, const int* error_indicator, int n_outputs, int n_inputs,
                            const rte_real_t* inputs, const rte_real_t* outputs, int nans_present,
                            int infs_present, int lim_vals_present, const char* label,
                            int is_iter_var_flag, int log_level, const char* label_type);

// Check and log in one call. When a value is illegal the first returns -1 and the second 1.
int rte_check_and_log_illegal_iv_input(rte_block_solver_t* block, const rte_real_t* ivs, int N);
int rte_check_and_log_illegal_residual_output(rte_block_solver_t* block, const rte_real_t* f,
                                              const rte_real_t* ivs,
                                              const rte_real_t* residual_heuristic_nominal, int N);

// Both concern Newton blocks only: before initialization solves one, and after that has failed.
void rte_block_log_missing_start_values_warning(const rte_block_solver_t* block);
void rte_block_log_missing_start_values_init_failure(const rte_block_solver_t* block);

}  // extern "C"

}  // namespace tarnwick

/*
 * Moves the runtime's options from model parameters in `z` into the option records of the
 * instance. A name is looked up in the model's sorted table, which yields an index into `z`, and
 * the value there is converted to the type of the field. The record must first be set up by
 * rte_init_runtime_options, because the update writes through its log pointer. Values are copied,
 * so a later change in `z` takes effect only at the next update. The effective log level is chosen
 * separately, from the current time.
 */
#include "rte/instance/options.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>

#include "rte/instance/instance.h"
#include "rte/instance/store.h"
#include "rte/support/value_reference.h"

namespace tarnwick {
namespace {

// Copies option parameters out of the store. An option that the model lacks leaves its field alone.
class OptionReader {
 public:
  // Keeps a view of `z`, not a copy, so a reader must not be used after the vector is resized or
  // destroyed.
  explicit OptionReader(const rte_t& rte) : z_(rte.z) {}

  void operator()(const char* option, double& field) const {
    // Index 0 means that the name was not found, so a parameter stored at `z[0]` could not be read
    // as an option.
    if (const unsigned int index = get_option_index(option)) field = z_[index];
  }

  void operator()(const char* option, int& field) const {
    if (const unsigned int index = get_option_index(option)) field = to_int(z_[index]);
  }

  // A value that is not between 0 and `last` selects `fallback`.
  template <class Mode>
  void operator()(const char* option, Mode& field, Mode last, Mode fallback) const {
    // Starting from the present mode lets a missing option keep it, since the read below then
    // leaves `value` unchanged.
    int value = field;
    (*this)(option, value);
    // The check comes before the cast, so no out-of-range number becomes a mode. With `last` equal
    // to 3, the values 0 to 3 are kept, while -1 and 4 give `fallback`.
    field = 0 <= value && value <= last ? static_cast<Mode>(value) : fallback;
  }

 private:
  std::span<const rte_real_t> z_;
};

void read_log_options(const OptionReader& read, rte_log_options_t& log) {
  read("_log_level", log.user_log_level);
  read("_log_start_time", log.log_start_time);
  read("_log_stop_time", log.log_stop_time);
  read("_runtime_log_to_file", log.copy_log_to_file_flag);
}

// The third argument is the highest mode accepted and the fourth the fallback. A mode added above
// that limit is replaced by the fallback until the limit here is raised. Where both arguments are
// the same, a negative value also ends up at the highest mode.
void read_solver_modes(const OptionReader& read, rte_block_solver_options_t& solver) {
  read("_residual_equation_scaling", solver.residual_equation_scaling_mode,
       rte_residual_scaling_full_jacobian_auto, rte_residual_scaling_auto);
  read("_nle_jacobian_update_mode", solver.jacobian_update_mode, rte_reuse_jacobian_update_mode,
       rte_reuse_jacobian_update_mode);
  read("_nle_jacobian_calculation_mode", solver.jacobian_calculation_mode,
       rte_compression_jacobian_calculation_mode, rte_onesided_diffs_jacobian_calculation_mode);
  read("_nle_active_bounds_mode", solver.active_bounds_mode,
       rte_use_steepest_descent_active_bounds_mode, rte_project_newton_step_active_bounds_mode);
  read("_iteration_variable_scaling", solver.iteration_variable_scaling_mode,
       rte_iter_var_scaling_heuristics, rte_iter_var_scaling_nominal);
  read("_nle_solver_exit_criterion", solver.solver_exit_criterion_mode, rte_exit_criterion_hybrid,
       rte_exit_criterion_hybrid);
}

// These values are stored without a range check, unlike the modes.
void read_solver_settings(const OptionReader& read, rte_block_solver_options_t& solver) {
  read("_enforce_bounds", solver.enforce_bounds_flag);
  read("_use_jacobian_equilibration", solver.use_jacobian_equilibration_flag);
  read("_nle_solver_min_residual_scaling_factor", solver.min_residual_scaling_factor);
  read("_nle_solver_max_residual_scaling_factor", solver.max_residual_scaling_factor);
  read("_nle_solver_use_nominals_as_fallback", solver.use_nominals_as_fallback_in_init);
  read("_nle_solver_use_last_integrator_step", solver.start_from_last_integrator_step);
  read("_nle_solver_max_iter", solver.max_iter);
  read("_nle_solver_max_iter_no_jacobian", solver.max_iter_no_jacobian);
  read("_block_solver_experimental_mode", solver.experimental_mode);
  read("_rescale_each_step", solver.rescale_each_step_flag);
  read("_rescale_after_singular_jac", solver.rescale_after_singular_jac_flag);
  read("_use_Brent_in_1d", solver.use_Brent_in_1d_flag);
  read("_use_newton_for_brent", solver.use_newton_for_brent);
  read("_nle_solver_check_jac_cond", solver.check_jac_cond_flag);
  read("_nle_brent_ignore_error", solver.brent_ignore_error_flag);
  read("_nle_jacobian_finite_difference_delta", solver.jacobian_finite_difference_delta);
  read("_nle_solver_step_limit_factor", solver.step_limit_factor);
  read("_nle_solver_min_tol", solver.min_tol);
  read("_nle_solver_regularization_tolerance", solver.regularization_tolerance);
  read("_block_jacobian_check", solver.block_jacobian_check);
  read("_block_jacobian_check_tol", solver.block_jacobian_check_tol);
  read("_block_solver_profiling", solver.block_profiling);
}

void read_instance_settings(const OptionReader& read, rte_options_t& options) {
  read("_nle_solver_default_tol", options.nle_solver_default_tol);
  read("_nle_solver_tol_factor", options.nle_solver_tol_factor);
  read("_events_default_tol", options.events_default_tol);
  read("_time_events_default_tol", options.time_events_default_tol);
  read("_events_tol_factor", options.events_tol_factor);
  read("_mathematical_domain_warnings_limit", options.mathematical_domain_warnings_limit);
  read("_cs_solver", options.cs_solver);
  read("_cs_rel_tol", options.cs_rel_tol);
  read("_cs_step_size", options.cs_step_size);
  read("_cs_profiling", options.cs_profiling);
  read("_cs_experimental_mode", options.cs_experimental_mode);
}

}  // namespace

// Gives the other fields their defaults and points the log options at the record inside
// `rte_callbacks`. The log settings themselves are not reset, and the pointer is valid only as
// long as `rte` stays in place.
void rte_init_runtime_options(rte_t* rte, rte_options_t* options) {
  *options = {.log_options = &rte->rte_callbacks.log_options};
}

void rte_update_runtime_options(rte_t* rte) {
  const OptionReader read(*rte);
  rte_block_solver_options_t& solver = rte->options.block_solver_options;
  read_log_options(read, *rte->options.log_options);
  read_solver_modes(read, solver);
  read_solver_settings(read, solver);
  read_instance_settings(read, rte->options);
  // Both tolerances come from the instance, not from the tolerance options just read. Whoever
  // changes either one must run the update again before the block solvers' options show it.
  solver.res_tol = rte->newton_tolerance;
  solver.events_epsilon = rte->events_epsilon;
}

// Both ends of the window count as inside. With a window from 1.0 to 2.0, times 1.0 and 2.0 use
// the user's level and 2.1 the default one. The choice holds until the next call, so it has to be
// repeated as time advances.
void rte_set_log_level(rte_t* rte) {
  rte_log_options_t& log = *rte->options.log_options;
  const rte_real_t t = model_time(rte);
  const bool in_window = log.log_start_time <= t && t <= log.log_stop_time;
  log.log_level = in_window ? log.user_log_level : log.default_log_level;
}

unsigned int get_option_index(const char* option) {
  const char* const* names = fmi_runtime_options_map_names.data();
  // bsearch hands the comparison pointers to elements, and the elements are themselves pointers,
  // hence the address of `option` as key. The length must leave out the closing null, which strcmp
  // cannot take.
  const auto* found = static_cast<const char* const*>(std::bsearch(
      &option, names, fmi_runtime_options_map_length, sizeof *names, compare_option_names));
  if (found == nullptr) return 0;
  // The two tables run in parallel, so the position of the name is also that of its value
  // reference.
  return rte_get_index_from_value_ref(fmi_runtime_options_map_vrefs[found - names]);
}

// The references are ordered by option name and not by index, so this search is linear. Only the
// entries in use are examined: a model with 40 options leaves 3 of the 43 slots unused, and their
// contents must not match an index.
bool is_option_index(int index) {
  const auto references = std::span(fmi_runtime_options_map_vrefs)
                              .first(static_cast<std::size_t>(fmi_runtime_options_map_length));
  return std::ranges::any_of(references, [index](rte_value_reference vr) {
    return rte_get_index_from_value_ref(vr) == index;
  });
}

// The order must agree with the one in which the name table is sorted, or the binary search misses
// names that are present.
int compare_option_names(const void* a, const void* b) {
  return std::strcmp(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}

}  // namespace tarnwick

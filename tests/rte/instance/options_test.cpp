// How option parameters reach the runtime, and when.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "tests/harness/test_unit.h"

namespace tarnwick::test {
namespace {

// Options take effect in this call, so a test has to set them first. The tolerance 1e-3 counts
// only if `tolerance_defined` is true.
void set_up(const TestUnit& unit, fmi2Boolean tolerance_defined = fmi2False) {
  ASSERT_EQ(fmi2_setup_experiment(unit.c(), tolerance_defined, 1e-3, 0.0, fmi2False, 0.0), fmi2OK);
}

// Every option gets a value of its own, so that a field that reads the wrong one shows.
TEST(Options, EachReachesItsOwnFieldAtExperimentSetUp) {
  const TestUnit unit({});
  const rte_options_t& options = unit.rte()->options;
  const rte_block_solver_options_t& solver = options.block_solver_options;
  // Integer fields drop the fraction and hold the index, while real fields keep the half. An
  // option with index 7 thus shows as 7 or as 7.5. Indices start at 1, since 0 stands for an
  // unknown name.
  for (int index = 1; index <= fmi_runtime_options_map_length; ++index)
    unit.set(index, index + 0.5);
  // Its nonzero value would otherwise turn on logging to a file.
  unit.set(get_option_index("_runtime_log_to_file"), 0.0);
  // Still the default: setting a parameter alone does not reach the solver's options.
  EXPECT_EQ(solver.max_iter, 100);
  set_up(unit);

  // Flags are listed here as well, because they keep the number given and are not reduced to 0 or
  // 1. Modes with a limited range would fall back instead and have a test of their own.
  const std::pair<const char*, int> integers[] = {
      {"_enforce_bounds", solver.enforce_bounds_flag},
      {"_use_jacobian_equilibration", solver.use_jacobian_equilibration_flag},
      {"_nle_solver_use_nominals_as_fallback", solver.use_nominals_as_fallback_in_init},
      {"_nle_solver_use_last_integrator_step", solver.start_from_last_integrator_step},
      {"_nle_solver_max_iter", solver.max_iter},
      {"_nle_solver_max_iter_no_jacobian", solver.max_iter_no_jacobian},
      {"_block_solver_experimental_mode", solver.experimental_mode},
      {"_rescale_each_step", solver.rescale_each_step_flag},
      {"_rescale_after_singular_jac", solver.rescale_after_singular_jac_flag},
      {"_use_Brent_in_1d", solver.use_Brent_in_1d_flag},
      {"_use_newton_for_brent", solver.use_newton_for_brent},
      {"_nle_solver_check_jac_cond", solver.check_jac_cond_flag},
      {"_nle_brent_ignore_error", solver.brent_ignore_error_flag},
      {"_block_jacobian_check", solver.block_jacobian_check},
      {"_block_solver_profiling", solver.block_profiling},
      {"_mathematical_domain_warnings_limit", options.mathematical_domain_warnings_limit},
      {"_cs_solver", options.cs_solver},
      {"_cs_profiling", options.cs_profiling},
      {"_cs_experimental_mode", options.cs_experimental_mode},
  };
  // The tolerances here are the defaults, which apply because the first set-up defines no
  // tolerance.
  const std::pair<const char*, double> reals[] = {
      {"_nle_solver_min_residual_scaling_factor", solver.min_residual_scaling_factor},
      {"_nle_solver_max_residual_scaling_factor", solver.max_residual_scaling_factor},
      {"_nle_jacobian_finite_difference_delta", solver.jacobian_finite_difference_delta},
      {"_nle_solver_step_limit_factor", solver.step_limit_factor},
      {"_nle_solver_min_tol", solver.min_tol},
      {"_nle_solver_regularization_tolerance", solver.regularization_tolerance},
      {"_block_jacobian_check_tol", solver.block_jacobian_check_tol},
      {"_nle_solver_default_tol", solver.res_tol},
      {"_events_default_tol", solver.events_epsilon},
      {"_time_events_default_tol", solver.time_events_epsilon},
      {"_cs_rel_tol", options.cs_rel_tol},
      {"_cs_step_size", options.cs_step_size},
  };
  // The fields were copied into the tables after the set-up, so these are the values it left.
  for (const auto& [name, value] : integers) EXPECT_EQ(value, get_option_index(name)) << name;
  for (const auto& [name, value] : reals) EXPECT_EQ(value, get_option_index(name) + 0.5) << name;
  EXPECT_EQ(get_option_index("_no_such_option"), 0U);

  // With a tolerance defined, the two tolerances are computed from it and replace the defaults: a
  // factor of 7.5 would give 1e-3 * 7.5 = 0.0075. Setting up a second time has to overwrite what
  // the first left.
  set_up(unit, fmi2True);
  EXPECT_EQ(solver.res_tol, 1e-3 * (get_option_index("_nle_solver_tol_factor") + 0.5));
  EXPECT_EQ(solver.events_epsilon, 1e-3 * (get_option_index("_events_tol_factor") + 0.5));
}

TEST(Options, AModeOutsideItsRangeFallsBack) {
  const TestUnit unit({});
  // Tries both ends of the range 0 to `last` and the values just outside them. The field is taken
  // by reference, since it is read again after each set-up.
  const auto check = [&](const char* option, const auto& field, int last, int fallback) {
    // A value outside the range is not clamped to the nearest end: for a range up to 5 with
    // fallback 1, 6 gives 1, 5 stays 5, and -1 gives 1. Trying -1 right after `last` shows a field
    // that merely kept its value, wherever the fallback differs from `last`.
    for (const auto& [value, mode] :
         {std::pair{0, 0}, {last + 1, fallback}, {last, last}, {-1, fallback}}) {
      // One unit serves all cases, so each value needs its own set-up to arrive.
      unit.set(get_option_index(option), value);
      set_up(unit);
      EXPECT_EQ(field, mode) << option << " = " << value;
    }
  };
  const rte_block_solver_options_t& solver = unit.rte()->options.block_solver_options;
  check("_residual_equation_scaling", solver.residual_equation_scaling_mode, 5, 1);
  // Here the fallback is the last mode itself, so 3 and -1 both give 2.
  check("_nle_jacobian_update_mode", solver.jacobian_update_mode, 2, 2);
  check("_nle_jacobian_calculation_mode", solver.jacobian_calculation_mode, 9, 0);
  check("_nle_active_bounds_mode", solver.active_bounds_mode, 1, 0);
  check("_iteration_variable_scaling", solver.iteration_variable_scaling_mode, 2, 1);
  check("_nle_solver_exit_criterion", solver.solver_exit_criterion_mode, 3, 3);
}

TEST(Options, AChangedLogLevelAppliesInsideTheLogWindow) {
  TestUnit unit({.options = {{"_log_start_time", 10}, {"_log_stop_time", 20}}});
  // Changed after the unit was made but before it is initialized; the level must then hold inside
  // the window only.
  unit.set(get_option_index("_log_level"), 6);
  ASSERT_EQ(unit.initialize(), fmi2OK);
  // Both ends of the window belong to it: the level is 6 at exactly 10 and 20, and 3 just outside.
  for (const auto& [t, level] : {std::pair{9.9, 3}, {10, 6}, {20, 6}, {20.1, 3}}) {
    // Receives both results of the step, which do not matter here.
    fmi2Boolean ignored = fmi2False;
    fmi2_set_time(unit.c(), t);
    // The level is checked once the step is completed, as setting the time alone need not update
    // it.
    ASSERT_EQ(fmi2_completed_integrator_step(unit.c(), fmi2True, &ignored, &ignored), fmi2OK);
    EXPECT_EQ(log_level(unit.rte()->log.get()), level) << t;
  }
}

}  // namespace
}  // namespace tarnwick::test

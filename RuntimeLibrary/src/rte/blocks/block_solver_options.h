// The settings of the equation block solvers. An instance has one such record, and all its blocks
// point at it.
#pragma once

#include "rte/support/types.h"

namespace tarnwick {

enum rte_block_solver_kind_t : int {
  RTE_SIMPLE_NEWTON_SOLVER,
  RTE_KINSOL_SOLVER,
  RTE_LINEAR_SOLVER,
  RTE_MINPACK_SOLVER,
  RTE_REALTIME_SOLVER,
};

// What a block's Jacobian depends on, and so for how long a factorization holds.
enum rte_block_solver_jac_variability_t : int {
  RTE_CONSTANT_VARIABILITY = 0,
  RTE_PARAMETER_VARIABILITY = 1,
  RTE_DISCRETE_VARIABILITY = 2,
  RTE_CONTINUOUS_VARIABILITY = 4,
};

enum rte_block_solver_exit_criterion_mode_t : int {
  rte_exit_criterion_step_residual,
  rte_exit_criterion_step,
  rte_exit_criterion_residual,
  rte_exit_criterion_hybrid,
};

enum rte_block_solver_jacobian_update_mode_t : int {
  rte_full_jacobian_update_mode,
  rte_broyden_jacobian_update_mode,
  rte_reuse_jacobian_update_mode,
};

enum rte_block_solver_jacobian_calculation_mode_t : int {
  rte_onesided_diffs_jacobian_calculation_mode,
  rte_central_diffs_jacobian_calculation_mode,
  rte_central_diffs_at_bound_jacobian_calculation_mode,
  rte_central_diffs_at_bound_and_zero_jacobian_calculation_mode,
  rte_central_diffs_solve2_jacobian_calculation_mode,
  rte_central_diffs_at_bound_solve2_jacobian_calculation_mode,
  rte_central_diffs_at_bound_and_zero_solve2_jacobian_calculation_mode,
  rte_central_diffs_at_small_res_jacobian_calculation_mode,
  rte_calculate_externally_jacobian_calculation_mode,
  rte_compression_jacobian_calculation_mode,
};

enum rte_block_solver_residual_scaling_mode_t : int {
  rte_residual_scaling_none,
  rte_residual_scaling_auto,
  rte_residual_scaling_manual,
  rte_residual_scaling_hybrid,
  rte_residual_scaling_aggressive_auto,
  rte_residual_scaling_full_jacobian_auto,
};

enum rte_block_solver_iv_scaling_mode_t : int {
  rte_iter_var_scaling_none,
  rte_iter_var_scaling_nominal,
  rte_iter_var_scaling_heuristics,
};

enum rte_block_solver_active_bounds_mode_t : int {
  rte_project_newton_step_active_bounds_mode,
  rte_use_steepest_descent_active_bounds_mode,
};

// Bits of `experimental_mode`. The two Brent bits are reserved and change nothing.
enum rte_block_solver_experimental_mode_t : int {
  rte_block_solver_experimental_none = 0,
  rte_block_solver_experimental_steepest_descent = 1,
  rte_block_solver_experimental_steepest_descent_first = 2,
  rte_block_solver_experimental_Brent = 4,
  rte_block_solver_experimental_LU_through_sundials = 8,
  rte_block_solver_experimental_Brent_with_newton = 16,
  rte_block_solver_experimental_active_bounds_threshold = 32,
  rte_block_solver_experimental_Broyden_with_zeros = 64,
  rte_block_solver_experimental_Sparse_Broyden = 2048,
  rte_block_solver_experimental_use_modifiedBFGS = 4096,
};

struct rte_block_solver_options_t {
  double res_tol = 1e-6;          // Of a solve; also decides whether two iterates are the same.
  double min_tol = 1e-12;         // The smallest tolerance that the Newton-type solvers use.
  double step_limit_factor = 10;  // The longest Newton step, in nominals.
  double regularization_tolerance = -1;  // -1: derive it from res_tol.
  int max_iter = 100;
  int max_iter_no_jacobian = 10;  // Iterations between two Jacobian evaluations.
  rte_block_solver_exit_criterion_mode_t solver_exit_criterion_mode = rte_exit_criterion_hybrid;
  int enforce_bounds_flag = 1;
  int use_jacobian_equilibration_flag = 0;
  int use_Brent_in_1d_flag = 0;
  int block_jacobian_check = 0;  // Compare an analytic Jacobian with finite differences.
  double block_jacobian_check_tol = 1e-6;
  rte_block_solver_jacobian_update_mode_t jacobian_update_mode = rte_reuse_jacobian_update_mode;
  rte_block_solver_jacobian_calculation_mode_t jacobian_calculation_mode =
      rte_onesided_diffs_jacobian_calculation_mode;
  rte_block_solver_residual_scaling_mode_t residual_equation_scaling_mode =
      rte_residual_scaling_auto;
  rte_block_solver_active_bounds_mode_t active_bounds_mode =
      rte_project_newton_step_active_bounds_mode;
  double max_residual_scaling_factor = 1e10;
  double min_residual_scaling_factor = 1e-10;
  rte_block_solver_iv_scaling_mode_t iteration_variable_scaling_mode = rte_iter_var_scaling_nominal;
  int rescale_each_step_flag = 0;
  int rescale_after_singular_jac_flag = 0;
  int check_jac_cond_flag = 0;
  int brent_ignore_error_flag = 0;
  int experimental_mode = rte_block_solver_experimental_none;
  double events_epsilon = 1e-10;
  double time_events_epsilon = kAlmostEpsilon;
  int use_newton_for_brent = 0;
  double active_bounds_threshold = 0.0;  // Applies only with its experimental bit.
  int use_nominals_as_fallback_in_init = 0;
  int start_from_last_integrator_step = 0;
  double jacobian_finite_difference_delta = kSqrtEpsilon;  // Relative step.
  int block_profiling = 0;

  // Not settings: the registration of a block hands these to the constructor of its solver.
  rte_block_solver_kind_t solver = RTE_KINSOL_SOLVER;
  rte_block_solver_jac_variability_t jacobian_variability = RTE_CONTINUOUS_VARIABILITY;
  const char* label = "";

  bool experimental(rte_block_solver_experimental_mode_t bit) const {
    return (experimental_mode & bit) != 0;
  }

  // The bound on the scaled residual's max-norm within which the Newton-type solvers take a root.
  double residual_tolerance() const { return res_tol < min_tol ? min_tol : res_tol; }
};

extern "C" void rte_block_solver_init_default_options(rte_block_solver_options_t* options);

}  // namespace tarnwick

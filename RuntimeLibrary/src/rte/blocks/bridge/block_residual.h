// The bridge between a model's equation blocks and their solvers: registration, the solve that the
// model's equations call, and the directional derivative through a block.
#pragma once

#include <cstdint>
#include <vector>

#include "rte/blocks/block_modes.h"
#include "rte/blocks/block_solver.h"
#include "rte/blocks/block_solver_options.h"
#include "rte/support/dense_matrix.h"
#include "rte/support/types.h"

namespace tarnwick {

struct rte_t;
struct rte_block_residual_t;

// The functions of a block; block_modes.h says what they are asked. Each returns 0 on success and
// runs inside a try point.
using rte_block_residual_func_t = int (*)(rte_t* rte, rte_real_t* x, rte_real_t* residual,
                                          int mode);
using rte_block_dir_der_func_t = int (*)(rte_t* rte, rte_real_t* x, rte_real_t* dx,
                                         rte_real_t* residual, rte_real_t* dRes, int mode);
using rte_block_jacobian_func_t = int (*)(rte_t* rte, rte_real_t* x, rte_real_t** jac, int mode);
using rte_block_jacobian_structure_func_t = int (*)(rte_t* rte, rte_real_t* x, rte_int_t** out,
                                                    int mode);

// Writes the n by n Jacobian of the residuals, column-major. Returns 0 on success.
using rte_block_residual_jacobian_func_t = int (*)(rte_block_residual_t* block,
                                                   rte_real_t* jacobian);

// After the first solve, only a string that grows makes it allocate.
struct rte_block_residual_t {
  rte_t* rte = nullptr;
  rte_block_residual_func_t F = nullptr;
  rte_block_jacobian_func_t J = nullptr;  // This and the next two are optional.
  rte_block_jacobian_structure_func_t J_structure = nullptr;
  rte_block_dir_der_func_t dF = nullptr;
  int index = 0;  // The block's place in its system.
  rte_string_t label;
  int jacobian_variability = RTE_CONTINUOUS_VARIABILITY;

  int n = 0;     // Iteration variables, and residuals.
  int n_sr = 0;  // Torn variables.
  // The discrete reals, integers and Booleans ("non-reals"), strings and switches that it computes.
  int n_dr = 0, n_nr = 0, n_str = 0, n_sw = 0;
  int n_nrt = 0;  // Temporaries among the non-reals.
  // Those that the residuals depend on directly.
  int n_direct_nr = 0, n_direct_bool = 0, n_direct_sw = 0;

  // Where these variables and their previous values are, fetched at the first solve.
  bool has_tables = false;
  std::vector<int> value_references;  // Of the iteration variables.
  std::vector<rte_int_t> sr_vref, nr_vref, str_vref, dr_vref;
  std::vector<rte_int_t> sw_index, nr_index, str_index, dr_index;
  std::vector<rte_int_t> nr_pre_index, str_pre_index, dr_pre_index;
  std::vector<rte_int_t> sw_direct_index, nr_direct_index, bool_direct_index;
  std::vector<rte_real_t> discrete_nominals;

  // The history of the current event iteration: slot k holds the values after its k-th update.
  int event_iter = 0;  // The number of the next update.
  std::vector<rte_real_t> sw_old, nr_old, dr_old, x_old;
  std::vector<rte_string_t> str_old;

  // What a check of a trial point puts back afterwards.
  std::vector<rte_real_t> work_switches, work_non_reals, work_discrete_reals, work_ivs;
  std::vector<rte_string_t> work_strings;

  std::vector<rte_real_t> x, res;  // Arguments of evaluations that the bridge makes itself.
  // Of a linear block: n * n_sr reals each, for the block function to form its Jacobian in.
  std::vector<rte_real_t> Q1, Q2;

  // The directional derivative solves jac dv = b, with the LU factors in `fac` and `ipiv`.
  rte_block_residual_jacobian_func_t evaluate_jacobian = nullptr;
  std::vector<rte_real_t> dx, dv, dres;
  DenseMatrix jac, fac;
  std::vector<int> ipiv;
  std::vector<rte_real_t> dgelss_rwork;
  bool has_factors = false;
  int singular_jacobian = 0;

  BlockSolverHandle block_solver;
  bool needs_new_solver = false;  // The next solve must not build on earlier ones.
  int init = 1;                   // 1 until the first solve has ended.
  std::int64_t nb_calls = 0;
  double time_spent = 0.0;  // Seconds, counted only while profiling is on.
};

// The block behind the first argument of a solver's callback.
inline rte_block_residual_t& block_of(void* problem_data) {
  return *static_cast<rte_block_residual_t*>(problem_data);
}

extern "C" {

// Register a block at `index` of the simulation or the initialization system; 0, or -1 on failure.
// `label` must outlive the instance. `attribute_variability` and `parent_index` are not used.
int rte_dae_add_equation_block(rte_t* rte, rte_block_residual_func_t F, rte_block_dir_der_func_t dF,
                               rte_block_jacobian_func_t J,
                               rte_block_jacobian_structure_func_t J_structure, int n, int n_sr,
                               int n_dr, int n_nr, int n_dinr, int n_nrt, int n_str, int n_sw,
                               int n_disw, int jacobian_variability, int attribute_variability,
                               rte_block_solver_kind_t solver, int index, const char* label,
                               int parent_index);
int rte_dae_init_add_equation_block(rte_t* rte, rte_block_residual_func_t F,
                                    rte_block_dir_der_func_t dF, rte_block_jacobian_func_t J,
                                    rte_block_jacobian_structure_func_t J_structure, int n,
                                    int n_sr, int n_dr, int n_nr, int n_dinr, int n_nrt, int n_str,
                                    int n_sw, int n_disw, int jacobian_variability,
                                    int attribute_variability, rte_block_solver_kind_t solver,
                                    int index, const char* label, int parent_index);

int rte_new_block_residual(rte_block_residual_t** block, rte_t* rte, rte_block_solver_kind_t solver,
                           rte_block_residual_func_t F, rte_block_dir_der_func_t dF,
                           rte_block_jacobian_func_t J,
                           rte_block_jacobian_structure_func_t J_structure, int n, int n_sr,
                           int n_dr, int n_nr, int n_dinr, int n_nrt, int n_str, int n_sw,
                           int n_disw, int jacobian_variability, int index, const char* label);
int rte_delete_block_residual(rte_block_residual_t* block);

// Solves the block at the instance's current state and leaves the solution in the store. Returns 0
// on success.
int rte_solve_block_residual(rte_block_residual_t* block);
int rte_block_residual_completed_integrator_step(rte_block_residual_t* block);

// The block's functions inside a try point, as its solver calls them. `block` is the record above.
int rte_block_residual(void* block, rte_real_t* x, rte_real_t* residual, int mode);
int rte_block_dir_der(void* block, rte_real_t* x, rte_real_t* dx, rte_real_t* residual,
                      rte_real_t* dRes, int mode);
int rte_block_jacobian(void* block, rte_real_t* x, rte_real_t** jac, int mode);
int rte_block_jacobian_structure(void* block, rte_real_t* x, rte_int_t** out, int mode);

// Propagates the seed in the instance's `dz` through a solved block that has `dF`. Returns 0 on
// success.
int rte_ode_unsolved_block_dir_der(rte_t* rte, rte_block_residual_t* block);

// The two choices for `evaluate_jacobian`: through `dF`, and from the matrix of a linear block.
int rte_kinsol_solver_evaluate_jacobian(rte_block_residual_t* block, rte_real_t* jacobian);
int rte_linear_solver_evaluate_jacobian(rte_block_residual_t* block, rte_real_t* jacobian);

// For debugging: central differences at x into `jac`, each element also printed to standard output.
int rte_block_jacobian_fd(rte_block_residual_t* block, rte_real_t* x, rte_real_t delta_rel,
                          rte_real_t delta_abs);

}  // extern "C"

// Makes every block whose Jacobian depends on nothing but parameters factorize it anew.
void drop_parameter_factorizations(rte_t* rte);
// The same for every block of both systems.
void drop_all_factorizations(rte_t* rte);

}  // namespace tarnwick

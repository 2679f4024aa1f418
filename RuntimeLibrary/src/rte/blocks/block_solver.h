// The frame around the solver of one equation block: the state that all kinds of solver share, and
// the solve that drives them. It knows the block only through callbacks.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "rte/blocks/block_modes.h"
#include "rte/blocks/block_solver_options.h"
#include "rte/blocks/root_check.h"
#include "rte/support/callbacks.h"
#include "rte/support/dense_matrix.h"
#include "rte/support/handle.h"
#include "rte/support/log.h"
#include "rte/support/types.h"

namespace tarnwick {

struct rte_block_solver_t;

// The outcome of one update of a block's discrete variables.
enum rte_block_solver_status_t : int {
  rte_block_solver_status_success,
  rte_block_solver_status_err_event_eval,
  rte_block_solver_status_inf_event_loop,
  rte_block_solver_status_event_non_converge,
  rte_block_solver_status_err_f_eval,
  rte_block_solver_status_err_jac_eval,
};

// What would change if a block's discrete variables were evaluated at a trial point.
enum DiscreteChange : int {
  kNothingChanges = 1,
  kSwitchesAndNonRealsChange = -1,
  kNonRealsChange = -2,  // Strings count as non-reals here.
  kSwitchesChange = -3,
  kDiscreteRealsChange = -4,
  kSwitchesAndDiscreteRealsChange = -5,
  kEverythingChanges = -6,
  kNonRealsAndDiscreteRealsChange = -7,
};

// The callbacks. The first four take the modes of block_modes.h and return 0 on success. These
// and the logging one never unwind, so they may be called from inside a C library.
using rte_block_solver_residual_func_t = int (*)(void* problem_data, rte_real_t* x,
                                                 rte_real_t* residual, int mode);
using rte_block_solver_dir_der_func_t = int (*)(void* problem_data, rte_real_t* x, rte_real_t* dx,
                                                rte_real_t* residual, rte_real_t* dRes, int mode);
using rte_block_solver_jacobian_func_t = int (*)(void* problem_data, rte_real_t* x,
                                                 rte_real_t** jac, int mode);
using rte_block_solver_jacobian_structure_func_t = int (*)(void* problem_data, rte_real_t* x,
                                                           rte_int_t** out, int mode);
// Returns a DiscreteChange and leaves the model as it was.
using rte_block_solver_check_discrete_variables_change_func_t = int (*)(void* problem_data,
                                                                        rte_real_t* x);
// Clears the flag once the discrete variables have settled.
using rte_block_solver_update_discrete_variables_func_t =
    rte_block_solver_status_t (*)(void* problem_data, int* non_reals_changed_flag);
using rte_block_solver_log_discrete_variables_func_t = int (*)(void* problem_data,
                                                               rte_log_node_t node);
// Non-zero when the solver may go back to its state at the last completed step.
using rte_block_solver_restore_solver_state_mode_func_t = int (*)(void* problem_data);
using rte_block_solver_update_results_func_t = void (*)(rte_callbacks_t* callbacks);

// Start from rte_block_solver_default_callbacks(). Of those it leaves null, only F is required.
struct rte_block_solver_callbacks_t {
  rte_block_solver_residual_func_t F = nullptr;
  rte_block_solver_dir_der_func_t dF = nullptr;
  rte_block_solver_jacobian_func_t Jacobian = nullptr;
  rte_block_solver_jacobian_structure_func_t Jacobian_structure = nullptr;
  rte_block_solver_check_discrete_variables_change_func_t check_discrete_variables_change = nullptr;
  rte_block_solver_update_discrete_variables_func_t update_discrete_variables = nullptr;
  rte_block_solver_log_discrete_variables_func_t log_discrete_variables = nullptr;
  rte_block_solver_restore_solver_state_mode_func_t restore_solver_state_mode = nullptr;
  rte_block_solver_update_results_func_t update_results = nullptr;
};

// The operations of a kind of solver.
using rte_block_solver_solve_func_t = int (*)(rte_block_solver_t* block);
using rte_block_solver_delete_func_t = void (*)(rte_block_solver_t* block);
using rte_block_solver_completed_integrator_step_func_t = int (*)(rte_block_solver_t* block);

// The base of the record that a kind of solver keeps for one block.
struct SolverRecord {
  virtual ~SolverRecord() = default;

  // The model has changed behind the solver's back, through a restored state or a new parameter.
  // Factors that outlive a solve and that a saved state does not hold must be computed anew.
  virtual void drop_factorization(rte_block_solver_t* /*block*/) {}
};

// Marks a live record. A debug build verifies it at deletion, to catch a stray pointer.
extern "C" const double rte_block_solver_canari;

// Vectors have length n unless said otherwise. They are sized at creation and never reallocated, so
// a solver may keep views of them.
struct rte_block_solver_t : rte_block_solver_callbacks_t {
  void* problem_data = nullptr;                   // The first argument of every callback.
  rte_block_solver_options_t* options = nullptr;  // Shared by all blocks of an instance.
  rte_callbacks_t* callbacks = nullptr;
  rte_log_t* log = nullptr;
  const char* label = "";  // Static text of the model.

  int n = 0;     // Iteration variables, and residuals.
  int n_sr = 0;  // Torn variables, which the block computes explicitly.
  std::vector<rte_real_t> x;
  std::vector<rte_real_t> last_accepted_x;  // At the last completed integrator step.

  // Attributes of the iteration variables, fetched at the first solve.
  std::vector<rte_real_t> min, max;  // -kNotGiven and kNotGiven where there is no bound.
  std::vector<rte_real_t> nominal;   // Positive.
  std::vector<rte_real_t> initial;   // Within the bounds.
  std::vector<rte_real_t> start_set, unbounded;  // 0 or 1.
  std::vector<int> value_references;

  DenseMatrix J;        // n by n, filled by the solver.
  DenseMatrix J_scale;  // J with column j multiplied by the size of variable j.

  // Residual i is judged as f_scale[i] * residual[i].
  std::vector<rte_real_t> f_scale;
  std::vector<rte_real_t> residual_nominal;            // As the model gives them.
  std::vector<rte_real_t> residual_heuristic_nominal;  // The same, else estimated; never 0.
  double scale_update_time = -1.0;
  int force_rescaling = 0;
  int using_max_min_scaling_flag = 0;  // The last update limited a factor to the maximum.
  bool has_residual_nominals = false;

  // Work space for the solvers. `jac` is n by n, column-major, and `ipiv` has 2n + 1 entries.
  std::vector<rte_real_t> dx, res, dres, jac;
  std::vector<int> ipiv;
  std::vector<int> residual_error_indicator;

  // Work space of the event iteration: x on entry, the ends of a step, and a point between them.
  std::vector<rte_real_t> x_entry, x_from, x_to, x_trial;
  RootCheckSpace root_check;  // Of the check of a point that a solver accepts.

  int jacobian_variability = RTE_CONTINUOUS_VARIABILITY;
  rte_block_solver_kind_t solver_type = RTE_KINSOL_SOLVER;
  std::unique_ptr<SolverRecord> solver;
  rte_block_solver_solve_func_t solve = nullptr;
  rte_block_solver_delete_func_t delete_solver = nullptr;
  rte_block_solver_completed_integrator_step_func_t completed_integrator_step = nullptr;

  // 1 until the first solve has ended. Restoring a saved state can set it again, and can also clear
  // it in a block that was never solved, so a solver must note for itself what it has set up.
  int init = 1;
  int at_event = 1;  // The current solve handles discrete changes.
  double cur_time = 0.0;
  // Set by the block: the first discrete update of the current event iteration changed something.
  int inf_loop_condition = 0;

  std::int64_t nb_calls = 0, nb_iters = 0, nb_jevals = 0, nb_fevals = 0;

  // Processor time in seconds, counted only while profiling is on.
  double time_spent = 0.0;
  double func_eval_time = 0.0, jac_eval_time = 0.0, broyden_update_time = 0.0;
  double step_calc_time = 0.0, factorization_time = 0.0, bounds_handling_time = 0.0;
  double logging_time = 0.0;

  double canari = 0.0;

  int call_F(rte_real_t* ivs, rte_real_t* residual, int mode) const {
    return F(problem_data, ivs, residual, mode);
  }

  // The record of the block's kind.
  template <class Record>
  Record& record() const {
    return static_cast<Record&>(*solver);
  }
};

// The only norm that rte_scaled_vector_norm knows.
inline constexpr int kMaxNorm = 0;

extern "C" {

rte_block_solver_callbacks_t rte_block_solver_default_callbacks();

// The kind, the Jacobian's variability and the label are taken from `options`. Returns 0, or 1 when
// memory is short or the kind does not exist.
int rte_new_block_solver(rte_block_solver_t** block_solver, rte_callbacks_t* callbacks,
                         rte_log_t* log, rte_block_solver_callbacks_t solver_callbacks, int n,
                         rte_block_solver_options_t* options, void* problem_data);
void rte_delete_block_solver(rte_block_solver_t** block_solver);

// Returns 0 on success, -1 for a nominal of zero, 1 when the event iteration finds no consistent
// solution, and otherwise the failure code of the block's solver.
int rte_block_solver_solve(rte_block_solver_t* block, double cur_time, int handle_discrete_changes,
                           int at_initial);
int rte_block_solver_completed_integrator_step(rte_block_solver_t* block);

// Both give 0 without reading the clock unless profiling is on.
std::clock_t rte_block_solver_start_clock(const rte_block_solver_t* block);
double rte_block_solver_elapsed_time(const rte_block_solver_t* block, std::clock_t start_clock);

// 1 when the two points agree within the tolerance of a solve.
int rte_block_solver_compare_iter_vars(const rte_block_solver_t* block, const rte_real_t* x_pre,
                                       const rte_real_t* x_post);
// 1 when a solve is to start from the state at the last completed integrator step.
int rte_block_solver_use_save_restore_state_behaviour(const rte_block_solver_t* block);

// Fetches `residual_nominal` and `residual_heuristic_nominal` from the block.
void rte_setup_f_residual_scaling(rte_block_solver_t* block);
// Recomputes `J_scale` and `f_scale` from `J` and `x`.
void rte_update_f_scale(rte_block_solver_t* block);
rte_real_t* rte_solver_get_f_scales(rte_block_solver_t* block);

// The largest |x[i] scale[i]|, or NaN if any is. Returns -1 unless `norm` is kMaxNorm.
int rte_scaled_vector_norm(const rte_real_t* x, const rte_real_t* scale, int n, int norm,
                           rte_real_t* out);

}  // extern "C"

inline void release_block_solver(rte_block_solver_t* block) { rte_delete_block_solver(&block); }
using BlockSolverHandle = Handle<rte_block_solver_t, release_block_solver>;

// Adds the processor time of the rest of a scope to one of a block's timers.
class BlockTimer {
 public:
  BlockTimer(const rte_block_solver_t* block, double& total)
      : block_(block), total_(total), start_(rte_block_solver_start_clock(block)) {}
  BlockTimer(const BlockTimer&) = delete;
  BlockTimer& operator=(const BlockTimer&) = delete;
  ~BlockTimer() { total_ += rte_block_solver_elapsed_time(block_, start_); }

 private:
  const rte_block_solver_t* block_;
  double& total_;
  std::clock_t start_;
};

}  // namespace tarnwick

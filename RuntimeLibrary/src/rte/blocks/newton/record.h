// The Newton solver's record for one block. All its storage is obtained when it is created.
#pragma once

#include <sundials/sundials_types.h>

#include <array>
#include <optional>
#include <vector>

#include "rte/blocks/block_solver.h"
#include "rte/blocks/brent/brent_solver.h"
#include "rte/blocks/newton/kinsol_adapter.h"
#include "rte/blocks/newton/saved_state.h"
#include "rte/support/dense_matrix.h"

namespace tarnwick {
namespace newton {

// Where the LU factors that a step is solved with come from.
enum class Factors { kNone, kLapack, kSundials, kRestored };

// The value is the direction in which a variable leaves through the bound.
enum BoundKind : int { kMinimum = -1, kMaximum = 1 };

// What a bound did to the last step.
enum class BoundEffect {
  kNone,
  kLimiting,  // The step would cross it, and is shortened as a whole.
  kActive,    // The variable is held at it, and the others go on.
};

struct Bound {
  int bound_vindex = 0;
  BoundKind bound_kind = kMaximum;
  double value = 0.0;
  BoundEffect bound_limiting = BoundEffect::kNone;
};

// What the step limits did to the last step.
struct StepLimits {
  double last_xnorm = 0.0;           // |D_u p|, before shortening unless a bound is active.
  double max_step_ratio = 1.0;       // The fraction of the step that is allowed.
  int last_bounding_index = -1;      // The variable that decided it, if any,
  bool range_most_limiting = false;  // and whether by its range and not by a bound.
  int last_num_limiting_bounds = 0;  // Includes the active ones.
  int last_num_active_bounds = 0;

  bool has_limiting_bounds() const { return last_num_limiting_bounds > 0; }
  bool has_active_bounds() const { return last_num_active_bounds > 0; }
};

// The largest scaled residual, as it was when the line search last cut a step short.
struct StagnationWatch {
  int idx_for_max_res = 0;
  double first_res_val_for_idx = 0.0;
  int iter_of_first_occurence = 0;
};

// The next row of the progress table. Only the log reads this, so that its level can never change
// a result.
struct Progress {
  static constexpr int kMaxLetters = 8;
  std::array<char, kMaxLetters + 1> char_log = {};
  int char_log_length = 0;
  bool iterationProgressFlag = false;  // The iteration has moved the iterate.
  double last_fnorm = 0.0;
  double last_max_residual = 0.0;
  int last_max_residual_index = 0;
  double lambda = 0.0;
  double lambda_max = 0.0;
};

}  // namespace newton

// The base serves a block of one variable when that is handed to the Brent solver.
struct rte_kinsol_solver_t : rte_brent_solver_t {
  explicit rte_kinsol_solver_t(rte_block_solver_t* block);

  std::vector<double> kin_y_scale;  // The diagonal of D_u.
  newton::Kinsol kinsol;            // Iterates on the block's x.
  rte_kinsol_solver_reset_t saved_state;
  std::optional<double> time_of_last_completed_step;
  bool is_configured = false;  // KINSOL's settings and the bound tables match the block.

  double kin_stol = 0.0;     // The tolerance of a solve, for scaled steps and scaled residuals.
  double kin_reg_tol = 0.0;  // A Jacobian with a larger condition number may count as singular.

  // The solve under way.
  bool is_first_newton_solve_flag = true;  // Its first run has not ended.
  bool use_steepest_descent_flag = false;
  bool force_new_newton_solve = false;  // A residual scale was lowered, so a second run must check.
  int current_nni = 0;                  // The iteration that last asked for a step.
  bool accepted_less_accurately = false;  // Near a completed step, within the allowance for it.

  // The Jacobian, which is the block's J.
  bool updated_jacobian_flag = false;  // It was evaluated at the iterate, and no step has used it.
  bool has_secant_updates = false;     // Steps have changed it since its evaluation.
  bool force_new_J_flag = false;
  DenseMatrix J_Dependency;  // Non-zero where residual i depends on variable j.
  // Column jac_compression_group_index[k] is in group jac_compression_groups[k]. The groups are
  // consecutive in k and numbered from 1.
  std::vector<int> jac_compression_groups, jac_compression_group_index;
  bool has_compression_setup_flag = false;

  // Its factors. J_LU and JTJ share the pivots, which belong to the one factorized last.
  newton::Factors factors = newton::Factors::kNone;
  DenseMatrix J_LU;    // Of diag(rScale) J diag(cScale), as far as `equed` says.
  DenseMatrix JTJ;     // Of J^T D_F^2 J + D_u^2.
  DenseMatrix J_sing;  // The copy of J that the minimum-norm solve destroys.
  std::vector<int> lapack_ipiv;
  std::vector<sunindextype> sundials_permutationwork;
  char equed = 'N';  // Equilibrated are: 'R' the rows, 'C' the columns, 'B' both, 'N' neither.
  std::vector<double> rScale, cScale;
  bool J_is_singular_flag = false;
  SingularHandling handling_of_singular_jacobian_flag = kNoHandlingChosen;
  std::vector<double> singular_values;

  // The last step.
  std::vector<double> last_residual;  // -F where it began.
  std::vector<double> gradient;       // -J^T D_F^2 F, along which |D_F F| falls fastest.
  double sJpnorm = 0.0;               // |D_F J p| before the line search.
  double lambda = 0.0;                // The fraction of it that was taken,
  int lambda_calc_iter = -1;          // as worked out in this iteration.
  std::optional<newton::StagnationWatch> stagnation;

  // Bounds and ranges.
  std::vector<newton::Bound> bounds;  // In the order of the variables, a maximum first.
  std::vector<double> active_bounds;  // The step to a variable's active bound, else 0.
  std::vector<double> range_limits;   // The longest step that a variable's two bounds suggest.
  std::vector<bool> range_limited;
  newton::StepLimits limits;
  bool has_had_bounds_limitations = false;

  newton::Progress progress;

  // Scratch space, which holds nothing from one function to the next.
  std::vector<double> work_vector, work_vector2, work_vector3;
  std::vector<double> lapack_work;  // 5 n
  std::vector<int> lapack_iwork;
  std::vector<double*> column_pointers;
};

namespace newton {

inline rte_kinsol_solver_t& solver_of(const rte_block_solver_t* block) {
  return block->record<rte_kinsol_solver_t>();
}

// A matrix as the array of columns that the block and SUNDIALS take. Valid until the next call.
double** columns_of(const rte_block_solver_t* block, DenseMatrix& matrix);

}  // namespace newton
}  // namespace tarnwick

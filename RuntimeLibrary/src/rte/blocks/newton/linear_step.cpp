// The direction of a step: Newton's where the Jacobian is regular, and a substitute elsewhere.
#include "rte/blocks/newton/linear_step.h"

#include <algorithm>

#include "rte/blocks/newton/factorization.h"
#include "rte/blocks/newton/jacobian.h"
#include "rte/blocks/newton/newton_log.h"
#include "rte/blocks/newton/rescaling.h"
#include "rte/blocks/newton/secant_update.h"
#include "rte/blocks/newton/step_limits.h"
#include "rte/blocks/newton/vector_math.h"
#include "rte/support/linear_algebra.h"

namespace tarnwick::newton {
namespace {

constexpr double kSingularScalarStep = 0.1;  // In nominals.

bool has_scaled_rows(const rte_kinsol_solver_t& solver) {
  return solver.equed == 'R' || solver.equed == 'B';
}

bool has_scaled_columns(const rte_kinsol_solver_t& solver) {
  return solver.equed == 'C' || solver.equed == 'B';
}

bool descends_along_bounds(const rte_block_solver_t* block) {
  return block->options->active_bounds_mode == rte_use_steepest_descent_active_bounds_mode;
}

// gradient = J^T D_F^2 b, with the column scales of an equilibration as a preconditioner.
void find_gradient(rte_block_solver_t* block, ConstVector b) {
  rte_kinsol_solver_t& solver = solver_of(block);
  weight_twice(b, block->f_scale, solver.work_vector);
  multiply_transposed(block->J, solver.work_vector, solver.gradient);
  if (has_scaled_columns(solver)) weight(solver.gradient, solver.cScale);
}

// J p = b
int newton_direction(rte_block_solver_t* block, ConstVector b, Vector p, const LogScope& scope) {
  rte_kinsol_solver_t& solver = solver_of(block);
  std::ranges::copy(b, p.begin());
  if (has_scaled_rows(solver)) weight(p, solver.rScale);
  log_linear_system(block, scope, p);
  const int info = rte_LU_solve(block, solver.J_LU, p);
  log_vector(block, scope, "solution", p);
  if (has_scaled_columns(solver)) weight(p, solver.cScale);
  return info;
}

// A direction from a singular Jacobian is good for one step only.
void demand_new_jacobian(rte_block_solver_t* block) {
  solver_of(block).force_new_J_flag = true;
  if (block->options->rescale_after_singular_jac_flag) block->force_rescaling = 1;
}

// (J^T D_F^2 J + D_u^2) p = J^T D_F^2 b
int regularized_direction(rte_block_solver_t* block, ConstVector b, Vector p) {
  rte_kinsol_solver_t& solver = solver_of(block);
  find_gradient(block, b);
  std::ranges::copy(solver.gradient, p.begin());
  const double slope = weighted_norm(p, solver.kin_y_scale);
  const bool stationary = slope < solver.kin_stol;
  log_singular_gradient(block, slope, stationary);
  if (stationary) {
    // The derivatives point nowhere, so all variables get the same push, sized by the residual.
    double push = 0.0;
    for (int i = 0; i < block->n; ++i) {
      push += b[i] * block->f_scale[i] * block->f_scale[i] / solver.kin_y_scale[i];
    }
    std::ranges::fill(p, push);
  }
  kin_char_log(block, kLetterRegularized);
  demand_new_jacobian(block);
  return rte_LU_solve(block, solver.JTJ, p);
}

// The shortest p that minimizes |J p - b|.
int minimum_norm_direction(rte_block_solver_t* block, ConstVector b, Vector p) {
  rte_kinsol_solver_t& solver = solver_of(block);
  solver.J_sing = block->J;
  std::ranges::copy(b, p.begin());
  int rank = 0;
  const int info = solve_least_squares(block->n, block->n, solver.J_sing.data(), p.data(),
                                       solver.singular_values.data(), solver.lapack_work, &rank);
  kin_char_log(block, kLetterMinimumNorm);
  if (info == 0) log_minimum_norm_solution(block, rank);
  demand_new_jacobian(block);
  return info;
}

int singular_direction(rte_block_solver_t* block, ConstVector b, Vector p) {
  if (block->n == 1) {
    const bool upward = (b[0] > 0.0) == (block->J(0, 0) > 0.0);
    p[0] = (upward ? kSingularScalarStep : -kSingularScalarStep) * block->nominal[0];
    return 0;
  }
  switch (solver_of(block).handling_of_singular_jacobian_flag) {
    case kRegularization:
      return regularized_direction(block, b, p);
    case kMinimumNorm:
      return minimum_norm_direction(block, b, p);
    case kNoHandlingChosen:
      break;
  }
  // Singular only by its condition. Should this guess fail, KINSOL asks for new factors.
  weight_twice(b, block->f_scale, p);
  return 0;
}

// At an event the Jacobian may be singular only because the switches are about to turn.
void update_switches(rte_block_solver_t* block) {
  const LogScope scope = log_switch_update(block);
  log_discrete_variables(block, scope, "Pre discrete variables");
  block->call_F(block->x.data(), block->res.data(),
                RTE_BLOCK_MODE_RESIDUAL | RTE_BLOCK_MODE_UPDATE_SWITCHES);
  log_discrete_variables(block, scope, "Post discrete variables");
}

int find_direction(rte_block_solver_t* block, const StepRequest& step) {
  const BlockTimer timer(block, block->step_calc_time);
  const LogScope scope = log_linear_solve(block);
  rte_kinsol_solver_t& solver = solver_of(block);

  // The line search is told what holds for an exact solution of J p = b.
  step.sJpnorm = solver.sJpnorm = weighted_norm(step.b, block->f_scale);
  step.sFdotJp = -rte_kinsol_calc_v1twwv2(step.b, step.b, block->f_scale);

  if (solver.use_steepest_descent_flag || descends_along_bounds(block)) {
    find_gradient(block, step.b);
  }
  if (solver.use_steepest_descent_flag) {
    std::ranges::copy(solver.gradient, step.p.begin());
    kin_char_log(block, kLetterDescent);
    return 0;
  }
  if (!solver.J_is_singular_flag) return newton_direction(block, step.b, step.p, scope);

  const int info = singular_direction(block, step.b, step.p);
  if (block->at_event) update_switches(block);
  return info;
}

// With some of its components held at their bounds, the Newton step may lead uphill. The projected
// gradient never does. Its length is that at which the tangent of |D_F F| would reach zero.
void ensure_descent(rte_block_solver_t* block, const StepRequest& step, const LogScope& scope) {
  rte_kinsol_solver_t& solver = solver_of(block);
  const ConstVector gradient = solver.gradient;
  double descent = rte_kinsol_calc_v1twwv2(step.p, gradient);
  if (descent <= 0.0) {
    const double norm = solver.kinsol.residual_norm();
    const double length = norm * norm / rte_kinsol_calc_v1twwv2(gradient, gradient);
    log_turn_to_gradient(block, scope, step.p, descent, length);
    solver.kinsol.forget_beta_condition_failures();
    for (int j = 0; j < block->n; ++j) step.p[j] = length * gradient[j];
    rte_kinsol_limit_step(block, step);
    descent = rte_kinsol_calc_v1twwv2(step.p, gradient);
    if (descent == 0.0) log_zero_step(block);
  }
  const BlockTimer timer(block, block->step_calc_time);
  multiply(block->J, step.p, step.b);
  step.sJpnorm = solver.sJpnorm = weighted_norm(step.b, block->f_scale);
  step.sFdotJp = -descent;
}

void keep_within_bounds(rte_block_solver_t* block, const StepRequest& step) {
  const LogScope scope = log_unbounded_step(block, step.p);
  rte_kinsol_limit_step(block, step);
  if (solver_of(block).limits.has_active_bounds() && descends_along_bounds(block)) {
    ensure_descent(block, step, scope);
  }
  log_projected_step(block, scope, step.p);
}

}  // namespace

void adopt_evaluated_jacobian(rte_block_solver_t* block) {
  rte_kinsol_solver_t& solver = solver_of(block);
  solver.updated_jacobian_flag = true;
  solver.has_secant_updates = false;
  if (solver.use_steepest_descent_flag) return;

  rte_kin_factorize_jacobian(block);
  solver.force_new_J_flag = false;
  if (block->force_rescaling) rescale_residuals(block);
}

int rte_kin_lsetup(rte_block_solver_t* block) {
  rte_kinsol_solver_t& solver = solver_of(block);
  if (solver.current_nni > 0 && solver.current_nni == solver.kinsol.iterations()) {
    kin_char_log(block, kLetterSecondSetup);
  }
  if (solver.updated_jacobian_flag) return 0;

  if (const int status = evaluate_jacobian(block); status != 0) return status;
  adopt_evaluated_jacobian(block);
  return 0;
}

int rte_kin_lsolve(rte_block_solver_t* block, const StepRequest& step) {
  rte_kinsol_solver_t& solver = solver_of(block);
  solver.current_nni = solver.kinsol.iterations();
  if (block->update_results != nullptr) block->update_results(block->callbacks);

  // Learn from the last step, if this run has taken one.
  if (solver.current_nni > 1 && !solver.updated_jacobian_flag) {
    update_jacobian(block, step.p, step.b);
  }
  adapt_residual_scales(block, step.b);
  std::ranges::copy(step.b, solver.last_residual.begin());
  solver.updated_jacobian_flag = false;
  if (solver.force_new_J_flag) return kRecoverable;

  if (const int info = find_direction(block, step); info != 0) return info;
  keep_within_bounds(block, step);
  return 0;
}

}  // namespace tarnwick::newton

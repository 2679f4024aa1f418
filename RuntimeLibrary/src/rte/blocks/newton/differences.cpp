// The block's Jacobian from finite differences of its residual.
#include "rte/blocks/newton/differences.h"

#include <algorithm>
#include <cmath>

#include "rte/blocks/newton/newton_log.h"
#include "rte/blocks/newton/residual.h"

namespace tarnwick::newton {
namespace {

constexpr double kSmallResidualNorm = 0.01;

// Where central differences take the place of one-sided ones.
enum class Central { kNowhere, kEverywhere, kNearBounds, kNearBoundsAndZero };

Central where_central(const rte_block_solver_t* block) {
  const rte_kinsol_solver_t& solver = solver_of(block);
  const auto after_first_run = [&](Central where) {
    return solver.is_first_newton_solve_flag ? Central::kNowhere : where;
  };
  switch (block->options->jacobian_calculation_mode) {
    case rte_central_diffs_jacobian_calculation_mode:
      return Central::kEverywhere;
    case rte_central_diffs_at_bound_jacobian_calculation_mode:
      return Central::kNearBounds;
    case rte_central_diffs_at_bound_and_zero_jacobian_calculation_mode:
      return Central::kNearBoundsAndZero;
    case rte_central_diffs_solve2_jacobian_calculation_mode:
      return after_first_run(Central::kEverywhere);
    case rte_central_diffs_at_bound_solve2_jacobian_calculation_mode:
      return after_first_run(Central::kNearBounds);
    case rte_central_diffs_at_bound_and_zero_solve2_jacobian_calculation_mode:
      return after_first_run(Central::kNearBoundsAndZero);
    case rte_central_diffs_at_small_res_jacobian_calculation_mode: {
      const double norm = solver.kinsol.residual_norm();
      return 0.0 < norm && norm < kSmallResidualNorm ? Central::kEverywhere : Central::kNowhere;
    }
    default:
      return Central::kNowhere;
  }
}

// One variable of the iterate, as a difference quotient sees it.
struct Variable {
  Variable(const rte_block_solver_t* block, int j, double delta)
      : u(block->x[j]),
        min(block->min[j]),
        max(block->max[j]),
        h(delta * std::max(std::abs(u), 1.0 / solver_of(block).kin_y_scale[j])) {}

  double room_above() const { return max - u; }
  double room_below() const { return u - min; }

  // Away from zero, unless that crosses a bound.
  double one_sided_increment() const {
    const double outward = u >= 0.0 ? h : -h;
    return u + outward > max || u + outward < min ? -outward : outward;
  }

  // These are the places where the one-sided increment changes its sign.
  bool is_near_bound() const {
    return (room_above() < 2 * h && max > 0.0) || (room_below() < 2 * h && min < 0.0);
  }
  bool is_near_zero() const { return std::abs(u) < h && max != 0.0 && min != 0.0; }

  double u, min, max;
  double h;  // The length of the increment: `delta` times the value or its nominal, if larger.
};

bool is_central(const Variable& variable, Central where) {
  switch (where) {
    case Central::kNearBounds:
      return variable.is_near_bound();
    case Central::kNearBoundsAndZero:
      return variable.is_near_bound() || variable.is_near_zero();
    default:
      return where == Central::kEverywhere;
  }
}

// The weight of the right-hand quotient; the left-hand one gets the rest. Where central differences
// are used only in places, it fades from 1/2 to the one-sided value at their edge, so that the
// Jacobian is a continuous function of the iterate.
double right_weight(const Variable& variable, Central where, double right, double left) {
  const double u = variable.u;
  const double h = variable.h;
  if (where != Central::kEverywhere) {
    const double room = u >= 0.0 ? variable.room_above() : variable.room_below();
    const double outward = u >= 0.0 ? 0.5 : -0.5;
    if (h < room && room < 2 * h) return 0.5 + outward * (room - h) / h;
    if (where == Central::kNearBoundsAndZero && std::abs(u) < h) return 0.5 + 0.5 * u / h;
  }
  return right / (right + left);
}

// quotient = (F(u + h e_j) - F(u)) / h, which is left as it was if the evaluation fails.
int difference_quotient(rte_block_solver_t* block, int j, double h, Vector quotient) {
  rte_kinsol_solver_t& solver = solver_of(block);
  const Vector shifted = solver.work_vector;
  const double u = block->x[j];
  block->x[j] = u + h;
  const int status = kin_f(block->x, shifted, block);
  block->x[j] = u;
  if (status != 0) return status;
  rte_linear_algebra_daxpby(1.0 / h, shifted.data(), -1.0 / h, solver.kinsol.residual().data(),
                            quotient.data(), block->n);
  return 0;
}

// A mean of the quotients to the right and to the left, neither of which crosses a bound. A side
// without room, or on which the residual fails, is left out.
int central_difference(rte_block_solver_t* block, int j, const Variable& variable, Central where) {
  const Vector column = block->J.column(j);
  const Vector left_quotient = solver_of(block).work_vector2;
  const double right = std::min(variable.room_above(), variable.h);
  const double left = std::min(variable.room_below(), variable.h);
  const int right_status = right > 0.0 ? difference_quotient(block, j, right, column) : 0;
  const int left_status = left > 0.0 ? difference_quotient(block, j, -left, left_quotient) : 0;
  const bool has_right = right > 0.0 && right_status == 0;
  const bool has_left = left > 0.0 && left_status == 0;

  if (has_right && has_left) {
    const double weight = right_weight(variable, where, right, left);
    rte_linear_algebra_daxpby(weight, column.data(), 1.0 - weight, left_quotient.data(),
                              column.data(), block->n);
  } else if (has_left) {
    std::ranges::copy(left_quotient, column.begin());
  } else if (!has_right) {
    std::ranges::fill(column, 0.0);  // Without a failure, the bounds hold the variable fixed.
    return left_status != 0 ? left_status : right_status;
  }
  return 0;
}

// Shifts all variables of the group at once. The pattern tells which of them moved a residual.
int difference_group(rte_block_solver_t* block, std::span<const int> columns) {
  rte_kinsol_solver_t& solver = solver_of(block);
  const Vector shifted = solver.work_vector;
  const Vector point = solver.work_vector2;
  const Vector h = solver.work_vector3;
  const double delta = block->options->jacobian_finite_difference_delta;

  std::ranges::copy(block->x, point.begin());
  for (const int j : columns) {
    h[j] = Variable(block, j, delta > 0.0 ? delta : 1.0).one_sided_increment();
    point[j] += h[j];
  }
  if (const int status = kin_f(point, shifted, block); status != 0) return status;

  const ConstVector F = solver.kinsol.residual();
  for (const int j : columns) {
    for (int i = 0; i < block->n; ++i) {
      block->J(i, j) = solver.J_Dependency(i, j) != 0.0 ? (shifted[i] - F[i]) / h[j] : 0.0;
    }
  }
  return 0;
}

}  // namespace

int rte_kinsol_one_sided_differences_for_one_column(rte_block_solver_t* block, double delta, int j,
                                                    Vector column) {
  const double h = Variable(block, j, delta).one_sided_increment();
  const int status = difference_quotient(block, j, h, column);
  return status == kRecoverable ? difference_quotient(block, j, -h, column) : status;
}

int difference_columns(rte_block_solver_t* block) {
  const double delta = block->options->jacobian_finite_difference_delta;
  const Central where = where_central(block);
  for (int j = 0; j < block->n; ++j) {
    const Variable variable(block, j, delta);
    const int status =
        is_central(variable, where)
            ? central_difference(block, j, variable, where)
            : rte_kinsol_one_sided_differences_for_one_column(block, delta, j, block->J.column(j));
    if (status != 0) return status;
  }
  return 0;
}

int difference_column_groups(rte_block_solver_t* block) {
  const rte_kinsol_solver_t& solver = solver_of(block);
  const std::span<const int> columns = solver.jac_compression_group_index;
  const std::span<const int> groups = solver.jac_compression_groups;
  for (int first = 0, end = 0; first < block->n; first = end) {
    while (end < block->n && groups[end] == groups[first]) ++end;
    const int status = difference_group(block, columns.subspan(first, end - first));
    if (status != 0) return status;
  }
  return 0;
}

// Greedy: each group takes, in order, every remaining column that shares no row with it so far.
int rte_kin_setup_column_partition(rte_block_solver_t* block) {
  rte_kinsol_solver_t& solver = solver_of(block);
  const int n = block->n;
  const Vector rows_taken = solver.work_vector;
  const std::span<int> is_placed = solver.lapack_iwork;
  std::ranges::fill(is_placed, 0);
  for (double& entry : solver.J_Dependency.values()) entry = std::abs(entry);

  int placed = 0;
  for (int group = 1; group <= n && placed < n; ++group) {
    std::ranges::fill(rows_taken, 0.0);
    for (int j = 0; j < n; ++j) {
      const ConstVector rows = solver.J_Dependency.column(j);
      if (is_placed[j] || rte_kinsol_calc_v1twwv2(rows, rows_taken) != 0.0) continue;
      rte_linear_algebra_daxpy(1.0, rows.data(), rows_taken.data(), n);
      solver.jac_compression_groups[placed] = group;
      solver.jac_compression_group_index[placed++] = j;
      is_placed[j] = 1;
    }
  }
  if (placed == n) return 0;
  log_partition_failure(block);
  return -1;
}

}  // namespace tarnwick::newton

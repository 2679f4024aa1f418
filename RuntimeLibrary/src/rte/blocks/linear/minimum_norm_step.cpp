// The shortest step d that minimizes | [J; E] d - [r; 0] |, where J is the matrix of the solve.
//
// A singular J leaves some sets of variables free to move together. A variable of such a set is
// active when the smallest move would turn a switch. The unit rows E hold the active variables, so
// that the freedom is not spent on causing another event.
#include "rte/blocks/linear/minimum_norm_step.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "rte/support/lapack.h"
#include "rte/support/linear_algebra.h"

namespace tarnwick {
namespace {

using Solver = rte_linear_solver_t;

// Singular values and components of singular vectors up to this count as zero. It is absolute, not
// relative to the largest singular value.
constexpr double kNegligible = 1e-15;

constexpr const char* kSetsNode = "LinearSolveDependentSet";
constexpr const char* kSetsText = "Linear solver set calculation invoked for <block:%s>";

bool decompose(const rte_block_solver_t& block, Solver& solver) {
  std::ranges::copy(solver.system.values(), solver.jacobian_temp.begin());
  const int n = block.n;
  const int work_size = static_cast<int>(solver.dgesdd_work.size());
  int info = 0;
  dgesdd_("O", &n, &n, solver.jacobian_temp.data(), &n, solver.singular_values.data(), nullptr, &n,
          solver.singular_vectors.data(), &n, solver.dgesdd_work.data(), &work_size,
          solver.dgesdd_iwork.data(), &info);
  if (info == 0) return true;
  rte_log_node(block.log, logError, "Error",
               "DGESDD failed to compute the SVD in <block: %s> with error code <error: %s>",
               block.label, std::to_string(info));
  return false;
}

void log_dependent_sets(const rte_block_solver_t& block, const Solver& solver) {
  const LogScope scope(block.log, kLogLevelVerbose, kSetsNode, kSetsText, block.label);
  if (!scope) return;
  rte_log_real_matrix(block.log, scope.node(), logInfo, "DependentSet", solver.dependent_set.data(),
                      block.n, block.n);
  rte_log_real_matrix(block.log, scope.node(), logInfo, "SingularVectors",
                      solver.singular_vectors.data(), block.n, block.n);
}

void log_extended_system(const rte_block_solver_t& block, const Solver& solver, int rows) {
  const LogScope scope(block.log, kLogLevelVerbose, kSetsNode, kSetsText, block.label);
  if (!scope) return;
  rte_log_real_matrix(block.log, scope.node(), logInfo, "ExtendedJacobian",
                      solver.jacobian_temp.data(), rows, block.n);
  rte_log_reals(block.log, scope.node(), logInfo, "ExtendedRightHandSide", solver.rhs.data(), rows);
}

bool turns_a_switch(rte_block_solver_t& block) {
  const int change = block.check_discrete_variables_change(block.problem_data, block.x.data());
  return change == kSwitchesChange || change == kSwitchesAndNonRealsChange ||
         change == kSwitchesAndDiscreteRealsChange || change == kEverythingChanges;
}

bool rte_linear_check_active_variable(rte_block_solver_t& block, int variable) {
  const double value = block.x[variable];
  const auto turns_toward = [&](double side) {
    block.x[variable] = value + side * block.options->events_epsilon + side * kNegligible;
    return turns_a_switch(block);
  };
  const bool active = turns_toward(1.0) || turns_toward(-1.0);
  block.x[variable] = value;
  return active;
}

// Sets may overlap, but no variable gets two rows, so n rows always suffice.
void hold_variable(Solver& solver, int variable) {
  DenseMatrix& extension = solver.jacobian_extension;
  if (std::ranges::count(extension.column(variable).first(solver.n_extra_rows), 1.0) > 0) return;
  const int row = solver.n_extra_rows++;
  for (int j = 0; j < extension.columns(); ++j) extension(row, j) = j == variable ? 1.0 : 0.0;
}

void hold_active_members(rte_block_solver_t& block, Solver& solver, int set) {
  const int rows_before = solver.n_extra_rows;
  const int members = to_int(solver.dependent_set(set, block.n - 1));
  int active = 0;
  for (const double member : solver.dependent_set.column(set).first(members)) {
    const int variable = to_int(member);
    if (!rte_linear_check_active_variable(block, variable)) continue;
    rte_log_node(block.log, logInfo, "ActiveVariable",
                 "Found active iteration variable, number <iv: %I> in <set: %I> from <block: %s>",
                 variable, set, block.label);
    hold_variable(solver, variable);
    ++active;
  }
  // With every member held, none would be left to satisfy the equations.
  if (active == members) solver.n_extra_rows = rows_before;
}

void rte_linear_find_active_set(rte_block_solver_t& block, Solver& solver) {
  if (block.check_discrete_variables_change != nullptr && solver.update_active_set != 0) {
    solver.n_extra_rows = 0;
    for (int set = 0; set < block.n - 1; ++set) hold_active_members(block, solver, set);
  }
  solver.update_active_set = 0;
}

// Puts [J; E] into `jacobian_temp` and [r; 0] into `rhs`.
void assemble_extended_system(const rte_block_solver_t& block, Solver& solver) {
  auto next = solver.jacobian_temp.begin();
  for (int j = 0; j < block.n; ++j) {
    next = std::ranges::copy(solver.system.column(j), next).out;
    next = std::copy_n(solver.jacobian_extension.column(j).begin(), solver.n_extra_rows, next);
  }
  std::fill_n(solver.rhs.begin() + block.n, solver.n_extra_rows, 0.0);
}

}  // namespace

void rte_linear_find_dependent_set(const rte_block_solver_t& block, Solver& solver) {
  const int n = block.n;
  const std::span<double> counts = solver.dependent_set.column(n - 1);
  std::ranges::fill(counts, 0.0);
  if (!decompose(block, solver)) return;

  const int rank = static_cast<int>(
      std::ranges::count_if(solver.singular_values, [](double s) { return s > kNegligible; }));
  if (rank == n) return;
  for (int set = 0; set < std::min(n - rank, n - 1); ++set) {
    int members = 0;
    for (int j = 0; j < n; ++j) {
      if (std::abs(solver.singular_vectors(rank + set, j)) > kNegligible) {
        solver.dependent_set(members++, set) = j;
      }
    }
    counts[set] = members == n ? 0 : members;
  }
  log_dependent_sets(block, solver);
}

int compute_minimum_norm_step(rte_block_solver_t& block, Solver& solver) {
  rte_linear_find_active_set(block, solver);
  assemble_extended_system(block, solver);
  const int rows = block.n + solver.n_extra_rows;
  if (rows > block.n) log_extended_system(block, solver, rows);
  return solve_least_squares(rows, block.n, solver.jacobian_temp.data(), solver.rhs.data(),
                             solver.singular_values.data(), solver.rwork);
}

}  // namespace tarnwick

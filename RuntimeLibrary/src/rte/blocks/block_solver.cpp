// The life of a block solver, and the outline of one solve.
#include "rte/blocks/block_solver.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <new>

#include "rte/blocks/event_iteration.h"
#include "rte/blocks/iteration_variables.h"
#include "rte/blocks/linear/linear_solver.h"
#include "rte/blocks/minpack_solver.h"
#include "rte/blocks/newton/newton_solver.h"
#include "rte/blocks/newton/record.h"
#include "rte/blocks/realtime_solver.h"
#include "rte/blocks/residual_scaling.h"
#include "rte/blocks/simple_newton_solver.h"

namespace tarnwick {

// Creates, runs and deletes block solvers whose numerical method is chosen by `options->solver`
// from a table. Creation fills the common fields and arrays, lets the method build its own record
// and copies its functions into the block, through which later calls reach it. A solve sets up the
// iteration variables while `init` is set, runs with or without event handling, then clears `init`
// and updates the counters. Deletion runs the method's own clean-up before the block is freed.
const double rte_block_solver_canari = 3.14159;

namespace {

// A row of the table. `create` answers false on failure, and its functions find their record
// through the block.
struct SolverKind {
  rte_block_solver_kind_t kind;
  bool (*create)(rte_block_solver_t* block);  // Null for a kind without a record.
  rte_block_solver_solve_func_t solve;
  rte_block_solver_delete_func_t destroy;
  rte_block_solver_completed_integrator_step_func_t completed_step;  // May be null.
};

template <class Record, auto New>
bool create_record(rte_block_solver_t* block) {
  // Starts as null, so a `New` that leaves it untouched is taken as a failure. Its return value is
  // not looked at; the pointer alone decides.
  Record* record = nullptr;
  New(&record, block);
  // The block takes over the record here, before the result is known to the caller.
  block->solver.reset(record);
  return record != nullptr;
}

// Rows are found by `kind`, so their order is free. A new solver needs a row here, or creation
// rejects it as unknown.
constexpr std::array kSolverKinds = {
    SolverKind{RTE_SIMPLE_NEWTON_SOLVER, nullptr, rte_simple_newton_solve, rte_simple_newton_delete,
               nullptr},
    SolverKind{RTE_KINSOL_SOLVER, create_record<rte_kinsol_solver_t, rte_kinsol_solver_new>,
               rte_kinsol_solver_solve, rte_kinsol_solver_delete,
               rte_kinsol_completed_integrator_step},
    SolverKind{RTE_LINEAR_SOLVER, create_record<rte_linear_solver_t, rte_linear_solver_new>,
               rte_linear_solver_solve, rte_linear_solver_delete,
               rte_linear_completed_integrator_step},
    SolverKind{RTE_MINPACK_SOLVER, create_record<rte_minpack_solver_t, rte_minpack_solver_new>,
               rte_minpack_solver_solve, rte_minpack_solver_delete, nullptr},
    SolverKind{RTE_REALTIME_SOLVER, create_record<rte_realtime_solver_t, rte_realtime_solver_new>,
               rte_realtime_solver_solve, rte_realtime_solver_delete, nullptr},
};

rte_block_solver_status_t rte_block_default_update_discrete_variables(void*, int* changed) {
  *changed = 0;
  // Reports success with nothing changed, for models without discrete variables to update.
  return rte_block_solver_status_success;
}

int rte_block_default_log_discrete_variables(void*, rte_log_node_t) { return 0; }

// Agrees to restoring, so that without a callback of the model's own the option alone decides in
// `rte_block_solver_use_save_restore_state_behaviour`.
int rte_block_default_restore_solver_state_mode(void*) { return 1; }

void allocate_arrays(rte_block_solver_t& block) {
  const auto n = static_cast<std::size_t>(block.n);
  for (auto* zeros : {&block.x, &block.last_accepted_x, &block.min, &block.max, &block.nominal,
                      &block.initial, &block.start_set, &block.unbounded, &block.dx, &block.res,
                      &block.dres, &block.x_entry, &block.x_from, &block.x_to, &block.x_trial}) {
    // The new elements are zero, so `start_set` and `unbounded` read as "not given" until the
    // set-up fills them.
    zeros->resize(n);
  }
  for (auto* ones : {&block.f_scale, &block.residual_nominal, &block.residual_heuristic_nominal}) {
    // Scales and nominals begin at 1, which leaves a value unchanged when it is multiplied or
    // divided by them.
    ones->assign(n, 1.0);
  }
  block.J = block.J_scale = DenseMatrix(block.n, block.n);
  // `n` was widened to `std::size_t` above, so the product is not computed in `int`.
  block.jac.resize(n * n);
  block.ipiv.resize(2 * n + 1);
  block.value_references.resize(n);
  block.residual_error_indicator.resize(n);
  block.root_check = RootCheckSpace(block.n);
}

// Null when memory is short.
BlockSolverHandle create_block_solver(const SolverKind& kind, rte_callbacks_t* callbacks,
                                      rte_log_t* log,
                                      const rte_block_solver_callbacks_t& solver_callbacks, int n,
                                      rte_block_solver_options_t* options, void* problem_data) try {
  // The handle owns the block from here on, so an early return or an exception does not leak it.
  BlockSolverHandle block(new rte_block_solver_t{solver_callbacks});
  // Set before the arrays are allocated, because deletion asserts this value.
  block->canari = rte_block_solver_canari;
  block->problem_data = problem_data;
  block->options = options;
  block->callbacks = callbacks;
  block->log = log;
  block->label = options->label;
  block->jacobian_variability = options->jacobian_variability;
  block->solver_type = kind.kind;
  block->n = n;
  allocate_arrays(*block);

  // Comes after the common fields and arrays, since the kind's constructor receives the block and
  // may read them.
  if (kind.create != nullptr && !kind.create(block.get())) return nullptr;
  block->solve = kind.solve;
  // Assigned once the record exists, so the kind's destroy function is not installed for a block
  // whose creation failed.
  block->delete_solver = kind.destroy;
  block->completed_integrator_step = kind.completed_step;
  return block;
} catch (const std::bad_alloc&) {
  // The handle has already been destroyed when this handler runs, so there is nothing left to
  // free.
  return nullptr;
}

void go_back_to_start_values(rte_block_solver_t& block) {
  const LogScope scope(block.log,
                       rte_log_enter_fmt(block.log, logWarning, "BlockInitializationFailure",
                                         "at <t:%E>.", block.cur_time));
  rte_log_fmt(block.log, scope.node(), logWarning,
              "Failed to initialize block <block: %s> with solution from initial system, trying "
              "start values instead.",
              block.label);
  // Must precede the reset, which overwrites `x`; the failed values would be lost to the log.
  rte_log_reals(block.log, scope.node(), logWarning, "ivs (failed block-initialization)     ",
                block.x.data(), block.n);
  reset_to_start_values(block);
  rte_log_reals(block.log, scope.node(), logWarning, "ivs (new block-initialization attempt)",
                block.x.data(), block.n);
}

// A simulation block first starts from the solution of the initialization system. Where that leads
// nowhere, its own start values may do better.
int solve_without_events(rte_block_solver_t& block, bool at_initial) {
  const int result = block.solve(&block);
  // `init` still tells of a first solve here, because `rte_block_solver_solve` clears it
  // afterwards. The option must be exactly 1 for a retry.
  const bool may_retry =
      !at_initial && block.init != 0 && block.options->start_from_last_integrator_step == 1;
  if (result == 0 || !may_retry) return result;
  go_back_to_start_values(block);
  // The second attempt is final, and its result replaces that of the first.
  return block.solve(&block);
}

void count_solve(rte_block_solver_t& block, double seconds) {
  // Failed solves count too. Without profiling the calls are still counted, but `seconds` is 0.
  ++block.nb_calls;
  block.time_spent += seconds;
  if (block.options->block_profiling == 0) return;
  rte_log_node(block.log, logInfo, "BlockSolverProfiling",
               "Elapsed time for solving block <block:%s> <time: %f>", block.label, seconds);
}

}  // namespace

rte_block_solver_callbacks_t rte_block_solver_default_callbacks() {
  return {.update_discrete_variables = rte_block_default_update_discrete_variables,
          .log_discrete_variables = rte_block_default_log_discrete_variables,
          .restore_solver_state_mode = rte_block_default_restore_solver_state_mode};
}

int rte_new_block_solver(rte_block_solver_t** block_solver, rte_callbacks_t* callbacks,
                         rte_log_t* log, rte_block_solver_callbacks_t solver_callbacks, int n,
                         rte_block_solver_options_t* options, void* problem_data) {
  *block_solver = nullptr;
  // Compares the option with the `kind` member of the rows.
  const auto kind = std::ranges::find(kSolverKinds, options->solver, &SolverKind::kind);
  if (kind == kSolverKinds.end()) {
    rte_log_node(log, logError, "Error", "Unknown <solver: %d> for <block: %s>", options->solver,
                 options->label);
    return 1;
  }
  *block_solver =
      create_block_solver(*kind, callbacks, log, solver_callbacks, n, options, problem_data)
          .release();
  // A null block also covers a kind whose `create` returned false, which is reported as a memory
  // shortage as well.
  if (*block_solver != nullptr) return 0;
  rte_log_node(log, logError, "MemoryAllocationFailed",
               "Could not allocate memory for block solver");
  return 1;
}

void rte_delete_block_solver(rte_block_solver_t** block_solver) {
  // Takes the block over, so it is freed on return, and the caller's pointer is cleared so that a
  // second call does nothing.
  const std::unique_ptr<rte_block_solver_t> block(*block_solver);
  *block_solver = nullptr;
  if (!block) return;
  assert(block->canari == rte_block_solver_canari);
  // Runs while the block is still whole, because the kind's function receives it; the block itself
  // goes at the end of the scope.
  if (block->delete_solver != nullptr) block->delete_solver(block.get());
}

int rte_block_solver_solve(rte_block_solver_t* block, double cur_time, int handle_discrete_changes,
                           int at_initial) {
  const std::clock_t start = rte_block_solver_start_clock(block);
  block->at_event = handle_discrete_changes;
  block->cur_time = cur_time;

  if (block->init != 0) {
    // Leaves before `init` is cleared, so the next call tries the set-up again. This call is not
    // counted.
    if (!set_up_iteration_variables(*block, at_initial != 0)) return -1;
  } else if (!block->has_residual_nominals) {
    // A restored state has skipped the set-up, and holds all that it fetches but these.
    fetch_heuristic_residual_nominals(*block);
  }

  const int result = handle_discrete_changes != 0 ? solve_with_events(*block, at_initial != 0)
                                                  : solve_without_events(*block, at_initial != 0);
  // Cleared whatever the result, so a failed solve does not repeat the set-up. It must follow the
  // solve, whose retry depends on it.
  block->init = 0;
  count_solve(*block, rte_block_solver_elapsed_time(block, start));
  return result;
}

int rte_block_solver_completed_integrator_step(rte_block_solver_t* block) {
  return block->completed_integrator_step != nullptr ? block->completed_integrator_step(block) : 0;
}

std::clock_t rte_block_solver_start_clock(const rte_block_solver_t* block) {
  // The 0 is a mere placeholder: `rte_block_solver_elapsed_time` tests the same option and then
  // ignores it.
  return block->options->block_profiling != 0 ? std::clock() : 0;
}

double rte_block_solver_elapsed_time(const rte_block_solver_t* block, std::clock_t start_clock) {
  if (block->options->block_profiling == 0) return 0.0;
  // Measures processor time, not wall-clock time. The cast comes before the division to keep
  // fractions of a second.
  return static_cast<double>(std::clock() - start_clock) / CLOCKS_PER_SEC;
}

int rte_block_solver_compare_iter_vars(const rte_block_solver_t* block, const rte_real_t* x_pre,
                                       const rte_real_t* x_post) {
  for (int i = 0; i < block->n; ++i) {
    // The tolerance is relative to `x_pre`, and the nominal keeps it above zero near 0. With
    // `x_pre` 3, nominal 1 and `res_tol` 1e-4 it is 4e-4, so 3.0003 matches and 3.0005 does not.
    const double tolerance = (std::abs(x_pre[i]) + block->nominal[i]) * block->options->res_tol;
    // Written as a negated "at most", so that a NaN on either side counts as a difference.
    if (!(std::abs(x_pre[i] - x_post[i]) <= tolerance)) return 0;
  }
  return 1;
}

int rte_block_solver_use_save_restore_state_behaviour(const rte_block_solver_t* block) {
  // With the option off, the model's callback is not asked.
  return block->options->start_from_last_integrator_step != 0 &&
         block->restore_solver_state_mode(block->problem_data) != 0;
}

}  // namespace tarnwick

// Registers a model's equation blocks, and solves them on the instance's variables.
#include "rte/blocks/bridge/block_residual.h"

#include <algorithm>
#include <memory>
#include <new>

#include "rte/blocks/block_diagnostics.h"
#include "rte/blocks/bridge/block_tables.h"
#include "rte/blocks/bridge/discrete_iteration.h"
#include "rte/instance/directional_derivative.h"
#include "rte/instance/instance.h"
#include "rte/instance/store.h"
#include "rte/instance/try_point.h"
#include "rte/support/linear_algebra.h"

namespace tarnwick {
namespace {

using Block = rte_block_residual_t;
using System = std::vector<std::unique_ptr<Block>>;

// Counts a solve as under way for the rest of a scope.
class NestedSolve {
 public:
  // The outermost solve sees a `block_level` of 1, and a block solved while its residual is
  // evaluated sees 2. Copying is ruled out because each copy would lower the count once more.
  explicit NestedSolve(rte_t* rte) : rte_(rte) { ++rte_->block_level; }
  NestedSolve(const NestedSolve&) = delete;
  NestedSolve& operator=(const NestedSolve&) = delete;
  ~NestedSolve() { --rte_->block_level; }

 private:
  rte_t* rte_;
};

// There is no state to go back to before the first solve has saved one.
int rte_block_restore_solver_state_mode(void* problem_data) {
  const Block& block = block_of(problem_data);
  return block.rte->save_restore_solver_state_mode != 0 && block.init == 0;
}

// The solver hands these callbacks the block itself as their problem data, which block_of turns
// back into a Block.
rte_block_solver_callbacks_t callbacks_for(const Block& block) {
  rte_block_solver_callbacks_t callbacks = rte_block_solver_default_callbacks();
  callbacks.F = rte_block_residual;
  // The wrappers call the model's functions without testing them for null, so the optional ones
  // are registered only where the model supplied a function.
  if (block.dF != nullptr) callbacks.dF = rte_block_dir_der;
  if (block.J != nullptr) callbacks.Jacobian = rte_block_jacobian;
  if (block.J_structure != nullptr) callbacks.Jacobian_structure = rte_block_jacobian_structure;
  callbacks.check_discrete_variables_change = rte_block_check_discrete_variables_change;
  callbacks.update_discrete_variables = rte_block_update_discrete_variables;
  callbacks.log_discrete_variables = rte_block_log_discrete_variables;
  callbacks.restore_solver_state_mode = rte_block_restore_solver_state_mode;
  return callbacks;
}

void allocate_work_space(Block& block, rte_block_solver_kind_t kind) {
  const auto n = static_cast<std::size_t>(block.n);
  for (auto* vector : {&block.x, &block.res, &block.dx, &block.dv, &block.dres}) vector->resize(n);
  // Two matrices of the same size, because factorizing overwrites `fac` while `jac` keeps the
  // values.
  block.jac = block.fac = DenseMatrix(block.n, block.n);
  block.ipiv.resize(n);
  block.dgelss_rwork.resize(kLeastSquaresWorkPerVariable * n);
  // Q1 and Q2 have one column of length n for each of the `n_sr` entries, and only linear blocks
  // get them.
  if (kind == RTE_LINEAR_SOLVER) {
    block.Q1.resize(n * block.n_sr);
    block.Q2.resize(n * block.n_sr);
  }
}

bool create_solver(Block& block, rte_block_solver_kind_t kind, const char* label) {
  rte_t* rte = block.rte;
  // A reference to the options of the whole instance, not a copy. They still describe the block
  // created last, so the label, kind and variability must be set before every creation.
  rte_block_solver_options_t& options = rte->options.block_solver_options;
  options.label = label;
  options.solver = kind;
  options.jacobian_variability =
      static_cast<rte_block_solver_jac_variability_t>(block.jacobian_variability);

  rte_block_solver_t* solver = nullptr;
  if (rte_new_block_solver(&solver, &rte->rte_callbacks, rte->log.get(), callbacks_for(block),
                           block.n, &options, &block) != 0) {
    return false;
  }
  // Replaces, and thereby destroys, the previous solver. That happens only once the new one
  // exists, so a failed creation leaves the old one in place.
  block.block_solver.reset(solver);
  solver->n_sr = block.n_sr;
  return true;
}

bool renew_solver(Block& block) {
  // `old` is gone as soon as create_solver succeeds, so nothing may read it after that call.
  const rte_block_solver_t& old = *block.block_solver;
  if (!create_solver(block, old.solver_type, old.label)) return false;
  block.needs_new_solver = false;
  // The new solver has no history. Marking the block as unsolved makes the next solve fetch the
  // tables again and keeps it from restoring a state that was never saved.
  block.init = 1;
  return true;
}

// A block that is solved inside another's solve leaves the events to that one.
bool handles_discrete_changes(const Block& block) {
  // The level includes the solve that is asking, so a NestedSolve must already exist when this is
  // called. At level 2, as for a block inside another's residual, the answer is no even during an
  // event.
  const rte_t& rte = *block.rte;
  return (rte.atInitial == RTE_TRUE || rte.atEvent == RTE_TRUE) && rte.block_level == 1 &&
         has_discrete_part(block);
}

int run_solver(Block& block) {
  rte_t* rte = block.rte;
  // Must come before handles_discrete_changes is evaluated below, which expects this solve to be
  // counted. The destructor lowers the level on each way out, including the early return.
  const NestedSolve nested(rte);
  block.event_iter = 0;
  // A restored state can say that a block has been solved which, in this instance, has not.
  if ((block.init != 0 || !block.has_tables) && !fetch_block_tables(block)) return -1;

  const LogScope scope(rte->log.get(), kLogLevelInfo, "SolverInvocation",
                       "Starting solver at <t:%E> in <block:%s> with <nvars:%d> variables",
                       model_time(rte), block.block_solver->label, block.n);
  return rte_block_solver_solve(block.block_solver.get(), model_time(rte),
                                handles_discrete_changes(block), to_int(rte->atInitial));
}

// Runs after a failed first solve as well: `init` is cleared either way. The integrator step is
// reported here so that the solver can take over the current values, as the Brent solver does with
// its start value.
void finish_first_solve(Block& block, int result) {
  block.init = 0;
  rte_block_residual_completed_integrator_step(&block);
  // Missing start values are worth a message only when the solve failed during initialization.
  if (result != 0 && block.rte->atInitial != RTE_FALSE) {
    rte_block_log_missing_start_values_init_failure(block.block_solver.get());
  }
}

// Two sets of factors are dropped: those kept in the block for directional derivatives, and those
// of the block's solver. Clearing just one would leave the other path working with an outdated
// matrix.
void drop_factorizations_if(rte_t* rte, bool (*is_stale)(const Block& block)) {
  for (const System* system : {&rte->dae_block_residuals, &rte->dae_init_block_residuals}) {
    for (const std::unique_ptr<Block>& block : *system) {
      // Entries stay null until a block has been registered at their index.
      if (!block || !is_stale(*block)) continue;
      block->has_factors = false;
      rte_block_solver_t* solver = block->block_solver.get();
      if (solver->solver) solver->solver->drop_factorization(solver);
    }
  }
}

// `description` is all that rte_new_block_residual takes after the block.
template <class... Description>
int add_block(System& system, int index, Description... description) {
  Block* block = nullptr;
  // The system must have been sized beforehand, since an index outside it is refused rather than
  // added. The check comes before the creation, so there is nothing to release.
  if (index < 0 || index >= std::ssize(system)) return -1;
  if (rte_new_block_residual(&block, description...) != 0) return -1;
  // The system takes ownership. A block that was registered at this index before is deleted, but
  // only after its successor has been created.
  system[index].reset(block);
  return 0;
}

}  // namespace

int rte_dae_add_equation_block(rte_t* rte, rte_block_residual_func_t F, rte_block_dir_der_func_t dF,
                               rte_block_jacobian_func_t J,
                               rte_block_jacobian_structure_func_t J_structure, int n, int n_sr,
                               int n_dr, int n_nr, int n_dinr, int n_nrt, int n_str, int n_sw,
                               int n_disw, int jacobian_variability, int /*attribute_variability*/,
                               rte_block_solver_kind_t solver, int index, const char* label,
                               int /*parent_index*/) {
  // The order is that of rte_new_block_residual, where the solver kind comes first and the index
  // and label last. The counts are all plain ints, so two that are swapped still compile.
  return add_block(rte->dae_block_residuals, index, rte, solver, F, dF, J, J_structure, n, n_sr,
                   n_dr, n_nr, n_dinr, n_nrt, n_str, n_sw, n_disw, jacobian_variability, index,
                   label);
}

int rte_dae_init_add_equation_block(rte_t* rte, rte_block_residual_func_t F,
                                    rte_block_dir_der_func_t dF, rte_block_jacobian_func_t J,
                                    rte_block_jacobian_structure_func_t J_structure, int n,
                                    int n_sr, int n_dr, int n_nr, int n_dinr, int n_nrt, int n_str,
                                    int n_sw, int n_disw, int jacobian_variability,
                                    int /*attribute_variability*/, rte_block_solver_kind_t solver,
                                    int index, const char* label, int /*parent_index*/) {
  // Differs from the function above only in the system that receives the block; the initialization
  // problem has blocks and indices of its own.
  return add_block(rte->dae_init_block_residuals, index, rte, solver, F, dF, J, J_structure, n,
                   n_sr, n_dr, n_nr, n_dinr, n_nrt, n_str, n_sw, n_disw, jacobian_variability,
                   index, label);
}

int rte_new_block_residual(rte_block_residual_t** block, rte_t* rte, rte_block_solver_kind_t solver,
                           rte_block_residual_func_t F, rte_block_dir_der_func_t dF,
                           rte_block_jacobian_func_t J,
                           rte_block_jacobian_structure_func_t J_structure, int n, int n_sr,
                           int n_dr, int n_nr, int n_dinr, int n_nrt, int n_str, int n_sw,
                           int n_disw, int jacobian_variability, int index, const char* label) try {
  *block = nullptr;
  // Held by a unique pointer until the end, so that a failure on the way releases the block with
  // whatever has been allocated for it.
  auto created = std::make_unique<Block>(Block{.rte = rte,
                                               .F = F,
                                               .J = J,
                                               .J_structure = J_structure,
                                               .dF = dF,
                                               .index = index,
                                               .label = label,
                                               .jacobian_variability = jacobian_variability,
                                               .n = n,
                                               .n_sr = n_sr,
                                               .n_dr = n_dr,
                                               .n_nr = n_nr,
                                               .n_str = n_str,
                                               .n_sw = n_sw,
                                               .n_nrt = n_nrt,
                                               .n_direct_nr = n_dinr,
                                               .n_direct_sw = n_disw});
  // A linear block can write out its matrix in one call. Other kinds build theirs from one
  // directional derivative per variable, which requires a `dF`.
  created->evaluate_jacobian = solver == RTE_LINEAR_SOLVER ? rte_linear_solver_evaluate_jacobian
                                                           : rte_kinsol_solver_evaluate_jacobian;
  allocate_work_space(*created, solver);
  allocate_discrete_history(*created);
  if (!create_solver(*created, solver, label)) return -1;
  *block = created.release();
  return 0;
} catch (const std::bad_alloc&) {
  // Reached when one of the allocations above runs out of memory. The caller's pointer is still
  // null then, because it is set last.
  return -1;
}

int rte_delete_block_residual(rte_block_residual_t* block) {
  // Null is accepted, since delete ignores it. A block that was added to a system belongs to that
  // system and must not be passed here.
  delete block;
  return 0;
}

int rte_solve_block_residual(rte_block_residual_t* block) {
  // Comes before the timer, which is given the solver's pointer and would otherwise hold one that
  // the renewal destroys.
  if (block->needs_new_solver && !renew_solver(*block)) return -1;
  const BlockTimer timer(block->block_solver.get(), block->time_spent);
  const int result = run_solver(*block);
  // If the tables could not be fetched, `init` stays set and the next call tries again as a first
  // solve.
  if (block->init != 0 && block->has_tables) finish_first_solve(*block, result);
  // Failed solves count too, but not a call that ended because the solver could not be renewed.
  ++block->nb_calls;
  return result;
}

int rte_block_residual_completed_integrator_step(rte_block_residual_t* block) {
  return rte_block_solver_completed_integrator_step(block->block_solver.get());
}

int rte_block_residual(void* block, rte_real_t* x, rte_real_t* residual, int mode) {
  // `x` is passed on unchecked, and it is null when rte_linear_solver_evaluate_jacobian asks for
  // the matrix. The block's function must not read it in that mode.
  const Block& self = block_of(block);
  return guarded(self.rte, [&] { return self.F(self.rte, x, residual, mode); });
}

// A solver differentiates with respect to the iteration variables alone, so all other derivatives
// start at zero.
int rte_block_dir_der(void* block, rte_real_t* x, rte_real_t* dx, rte_real_t* residual,
                      rte_real_t* dRes, int mode) {
  const Block& self = block_of(block);
  // Lives until the call into the model has returned. call_dF has no such buffer, because it needs
  // the derivatives of the inputs that are already there.
  const DerivativeBuffer buffer(self.rte);
  return guarded(self.rte, [&] { return self.dF(self.rte, x, dx, residual, dRes, mode); });
}

int rte_block_jacobian(void* block, rte_real_t* x, rte_real_t** jac, int mode) {
  const Block& self = block_of(block);
  return guarded(self.rte, [&] { return self.J(self.rte, x, jac, mode); });
}

int rte_block_jacobian_structure(void* block, rte_real_t* x, rte_int_t** out, int mode) {
  const Block& self = block_of(block);
  return guarded(self.rte, [&] { return self.J_structure(self.rte, x, out, mode); });
}

// Meant for a change of parameters: only Jacobians declared to vary with them are dropped, and
// blocks of any other variability keep their factors.
void drop_parameter_factorizations(rte_t* rte) {
  drop_factorizations_if(rte, [](const Block& block) {
    return block.jacobian_variability == RTE_PARAMETER_VARIABILITY;
  });
}

void drop_all_factorizations(rte_t* rte) {
  // Takes every registered block of both systems, including those whose Jacobian is declared
  // constant.
  drop_factorizations_if(rte, [](const Block&) { return true; });
}

}  // namespace tarnwick

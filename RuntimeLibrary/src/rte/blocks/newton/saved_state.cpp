// Keeping, restoring and serializing the state of the Newton solver.
#include "rte/blocks/newton/saved_state.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "rte/blocks/iteration_variables.h"
#include "rte/blocks/newton/newton_log.h"
#include "rte/blocks/newton/record.h"
#include "rte/blocks/newton/secant_update.h"

namespace tarnwick {
namespace {

using newton::solver_of;

// The matrix that steps are solved with, if the solver's flags select one.
DenseMatrix* matrix_in_use(rte_kinsol_solver_t& solver) {
  // Saving and loading both choose through here, so J_modified goes back into the matrix it was
  // taken from. The two flags must therefore be set before the call.
  if (!solver.J_is_singular_flag) return &solver.J_LU;
  if (solver.handling_of_singular_jacobian_flag == kRegularization) return &solver.JTJ;
  if (solver.handling_of_singular_jacobian_flag == kMinimumNorm) return &solver.J_sing;
  return nullptr;
}

// The scales of a solver are positive, and those of a new record are not.
bool is_blank(const rte_kinsol_solver_reset_t& state) {
  // A new record has its scales zeroed by the vector's constructor, so an exact comparison is
  // enough. With no variables at all the state counts as blank too.
  return std::ranges::all_of(state.kin_y_scale, [](double scale) { return scale == 0.0; });
}

// LAPACK numbers its pivots from 1, so a 0 is left from before the first factorization.
bool has_factors(const rte_kinsol_solver_reset_t& state) {
  // The vector has n + 2 entries, of which only the first n are looked at. For n = 3, {2, 3, 3, 0,
  // 0} has factors and {0, 0, 0, 0, 0} has none.
  return std::ranges::count(std::span(state.lapack_ipiv).first(state.J.rows()), 0) == 0;
}

// The part common to both ways of restoring. It undoes rte_kinsol_solver_save_state member by
// member, and leaves is_configured and the iteration variables to its callers.
void load(rte_block_solver_t* block, const rte_kinsol_solver_reset_t& state) {
  rte_kinsol_solver_t& solver = solver_of(block);
  block->J = state.J;
  // The saved state does not tell whether its J was evaluated or updated.
  solver.has_secant_updates = newton::uses_secant_updates(*block->options);
  block->scale_update_time = state.kin_scale_update_time;
  block->force_rescaling = state.force_rescaling;
  // Copied in place, without resizing, so the state must have been made for a block of this size.
  std::ranges::copy(state.kin_f_scale, block->f_scale.begin());
  std::ranges::copy(state.kin_y_scale, solver.kin_y_scale.begin());
  solver.kin_stol = state.kin_stol;
  solver.force_new_J_flag = state.force_new_J_flag != 0;
  // The state holds a distance, not an iteration number, because KINSOL's counter may stand
  // elsewhere by now. With mbset = 3 and the counter at 10, the last setup is placed at 7, and the
  // next save finds 3 again.
  solver.kinsol.set_iteration_of_last_setup(solver.kinsol.iterations() - state.mbset);

  // Both flags come before matrix_in_use, which reads them. In the other order J_modified would
  // land in the matrix that the solver's previous flags select.
  solver.J_is_singular_flag = state.J_is_singular_flag != 0;
  solver.handling_of_singular_jacobian_flag = state.handling_of_singular_jacobian_flag;
  if (DenseMatrix* matrix = matrix_in_use(solver)) *matrix = state.J_modified;
  solver.lapack_ipiv = state.lapack_ipiv;
  solver.factors = has_factors(state) ? newton::Factors::kRestored : newton::Factors::kNone;
  solver.equed = 'N';
}

}  // namespace

rte_kinsol_solver_reset_t* rte_kinsol_solver_saved_state_new(const rte_block_solver_t* block) {
  return new rte_kinsol_solver_reset_t(block->n);
}

void rte_kinsol_solver_delete_saved_state(rte_kinsol_solver_reset_t* state) { delete state; }

// A reference into the solver, not a copy: writing through it changes what
// rte_kinsol_restore_state goes back to.
rte_kinsol_solver_reset_t& state_at_last_step(const rte_block_solver_t* block) {
  return solver_of(block).saved_state;
}

int rte_kinsol_solver_save_state(const rte_block_solver_t* block,
                                 rte_kinsol_solver_reset_t* saved_state) {
  rte_kinsol_solver_t& solver = solver_of(block);
  rte_kinsol_solver_reset_t& state = *saved_state;
  state.J = block->J;
  state.kin_scale_update_time = block->scale_update_time;
  state.force_rescaling = block->force_rescaling;
  state.kin_f_scale = block->f_scale;
  state.kin_y_scale = solver.kin_y_scale;
  state.kin_stol = solver.kin_stol;
  state.force_new_J_flag = solver.force_new_J_flag;
  // The inverse of the subtraction in load: at iteration 12 with the last setup at 9, this stores
  // 3.
  state.mbset = solver.kinsol.iterations() - solver.kinsol.iteration_of_last_setup();

  state.J_is_singular_flag = solver.J_is_singular_flag;
  state.handling_of_singular_jacobian_flag = solver.handling_of_singular_jacobian_flag;
  // When the flags select no matrix, J_modified keeps what an earlier save left there. Loading
  // skips it under the same flags.
  if (const DenseMatrix* matrix = matrix_in_use(solver)) state.J_modified = *matrix;
  state.lapack_ipiv = solver.lapack_ipiv;
  return 0;
}

int rte_kinsol_copy_saved_state(const rte_block_solver_t* /*block*/,
                                const rte_kinsol_solver_reset_t* source,
                                rte_kinsol_solver_reset_t* destination) {
  *destination = *source;
  return 0;
}

int rte_kinsol_restore_state_set(rte_block_solver_t* block,
                                 const rte_kinsol_solver_reset_t* saved_state) {
  load(block, *saved_state);
  rte_kinsol_solver_t& solver = solver_of(block);
  // Clearing this makes prepare_later_solve run configure again, which sets up the bounds, the
  // tolerances and KINSOL's limits.
  solver.is_configured = false;  // The bounds and the options may have been restored too.
  solver.is_first_newton_solve_flag = block->init != 0;
  solver.kinsol.set_jacobian_at_start(block->init != 0);
  return 0;
}

int rte_kinsol_restore_state(rte_block_solver_t* block) {
  const rte_kinsol_solver_reset_t& state = state_at_last_step(block);
  // Before any step has been saved there is nothing to go back to, so the block and the solver
  // stay as they are and this counts as success.
  if (is_blank(state)) return 0;
  // The variables are written first, so that a refusal returns before load has changed the
  // Jacobian, the scales or the factors.
  if (const int code = write_last_accepted_x(*block); code != 0) return code;
  load(block, state);
  newton::log_restored_state(block);
  return 0;
}

void rte_kinsol_solver_serialize_saved_state(ByteWriter* position,
                                             const rte_kinsol_solver_reset_t* state,
                                             int /*n_ivs*/) {
  // The order and widths here are a format shared with rte_kinsol_solver_deserialize_saved_state
  // and rte_kinsol_solver_saved_state_size, so the three must change together. No lengths are
  // written: the reader derives them from n_ivs.
  position->write<std::int32_t>(state->force_new_J_flag);
  position->write<std::int32_t>(state->force_rescaling);
  position->write<std::int32_t>(state->handling_of_singular_jacobian_flag);
  position->write<std::int32_t>(state->J_is_singular_flag);
  position->write<std::int32_t>(state->mbset);
  position->write(state->kin_scale_update_time);
  position->write_all(state->kin_f_scale);
  position->write_all(state->kin_y_scale);
  position->write_all(state->lapack_ipiv);
  position->write_all(state->J.values());
  position->write_all(state->J_modified.values());
  position->write(state->kin_stol);
}

void rte_kinsol_solver_deserialize_saved_state(ByteReader* position,
                                               rte_kinsol_solver_reset_t** state_output,
                                               int n_ivs) {
  *state_output = new rte_kinsol_solver_reset_t(n_ivs);
  // The caller's pointer is already set at this point, so the state is reachable whatever happens
  // to the reads below.
  rte_kinsol_solver_reset_t& state = **state_output;
  state.force_new_J_flag = position->read_within<std::int32_t>(0, 1);
  state.force_rescaling = position->read_within<std::int32_t>(0, 1);
  // The limits are the first and last enumerators, so a new way of handling singular Jacobians has
  // to widen them.
  state.handling_of_singular_jacobian_flag = position->read_within(kNoHandlingChosen, kMinimumNorm);
  state.J_is_singular_flag = position->read_within<std::int32_t>(0, 1);
  state.mbset = position->read_within(0, std::numeric_limits<std::int32_t>::max());
  position->read(state.kin_scale_update_time);
  position->read_all(state.kin_f_scale);
  position->read_all(state.kin_y_scale);
  // A pivot is a row number from 1 to n, and 0 is let through because states without factors and
  // the two spare entries contain it.
  for (int& pivot : state.lapack_ipiv) pivot = position->read_within<std::int32_t>(0, n_ivs);
  position->read_all(state.J.values());
  position->read_all(state.J_modified.values());
  position->read(state.kin_stol);
}

int rte_kinsol_solver_saved_state_size(std::size_t* size, int n_ivs) {
  // Widened before multiplying, since n * n would overflow a 32-bit int from n = 46341 on.
  const std::size_t n = n_ivs;
  const std::size_t ints = 5 + (n + 2);           // The flags and the pivots.
  // For n = 2 there are 5 + 4 = 9 integers and 2 * (1 + 2 + 4) = 14 reals, which makes 36 + 112 =
  // 148 bytes.
  const std::size_t reals = 2 * (1 + n + n * n);  // Two each of scalars, vectors and matrices.
  *size += ints * sizeof(std::int32_t) + reals * sizeof(double);
  return 0;
}

}  // namespace tarnwick

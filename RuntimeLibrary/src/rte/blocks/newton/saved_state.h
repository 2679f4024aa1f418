// What the Newton solver carries from one solve to the next, as a record that can be kept, put back
// and serialized.
#pragma once

#include <cstddef>
#include <vector>

#include "rte/blocks/block_solver.h"
#include "rte/support/byte_stream.h"
#include "rte/support/dense_matrix.h"
#include "rte/support/handle.h"

namespace tarnwick {

// How a step is found while the Jacobian counts as singular.
enum SingularHandling : int {
  kNoHandlingChosen,  // No factorization has been singular yet.
  kRegularization,
  kMinimumNorm,
};

// The members are copies of those of the solver and its block.
struct rte_kinsol_solver_reset_t {
  explicit rte_kinsol_solver_reset_t(int n)
      : J(n, n), J_modified(n, n), lapack_ipiv(n + 2), kin_y_scale(n), kin_f_scale(n) {}

  bool operator==(const rte_kinsol_solver_reset_t&) const = default;

  DenseMatrix J;
  DenseMatrix J_modified;  // J_LU, JTJ or J_sing: the one that the two flags below select.
  std::vector<int> lapack_ipiv;
  std::vector<double> kin_y_scale;
  std::vector<double> kin_f_scale;
  int J_is_singular_flag = 0;
  SingularHandling handling_of_singular_jacobian_flag = kRegularization;
  int mbset = 0;  // KINSOL's iterations since it last asked for a Jacobian.
  int force_new_J_flag = 0;
  double kin_scale_update_time = 0.0;
  int force_rescaling = 0;
  double kin_stol = 0.0;
};

// Every `block` below is a Newton block, and every state has its size.

extern "C" {

// Creating a state, here or by reading one, throws std::bad_alloc when memory is short.
rte_kinsol_solver_reset_t* rte_kinsol_solver_saved_state_new(const rte_block_solver_t* block);
void rte_kinsol_solver_delete_saved_state(rte_kinsol_solver_reset_t* state);

// These three allocate nothing and return 0.
int rte_kinsol_solver_save_state(const rte_block_solver_t* block,
                                 rte_kinsol_solver_reset_t* saved_state);
int rte_kinsol_copy_saved_state(const rte_block_solver_t* block,
                                const rte_kinsol_solver_reset_t* source,
                                rte_kinsol_solver_reset_t* destination);
// To be called after the block's own members, `init` among them, have been restored. The block need
// never have been solved: what the state does not hold is rebuilt at the next solve.
int rte_kinsol_restore_state_set(rte_block_solver_t* block,
                                 const rte_kinsol_solver_reset_t* saved_state);

// Takes the model and the solver back to the last completed integrator step, if there was one.
// Returns 0, or the code with which the block refused its iteration variables.
int rte_kinsol_restore_state(rte_block_solver_t* block);

void rte_kinsol_solver_serialize_saved_state(ByteWriter* position,
                                             const rte_kinsol_solver_reset_t* state, int n_ivs);
// `n_ivs` must be the size of the live block. The caller owns the new state, also when the reader
// has failed.
void rte_kinsol_solver_deserialize_saved_state(ByteReader* position,
                                               rte_kinsol_solver_reset_t** state_output, int n_ivs);
// Adds the number of bytes of one serialized state to *size. Returns 0.
int rte_kinsol_solver_saved_state_size(std::size_t* size, int n_ivs);

}  // extern "C"

using NewtonStateHandle = Handle<rte_kinsol_solver_reset_t, rte_kinsol_solver_delete_saved_state>;

// The solver's own `saved_state`, which it fills at every completed integrator step.
rte_kinsol_solver_reset_t& state_at_last_step(const rte_block_solver_t* block);

}  // namespace tarnwick

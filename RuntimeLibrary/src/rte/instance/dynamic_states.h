// Dynamic state selection: which of a group of constrained variables serve as states just now.
//
// The constraints determine the other candidates, the algebraics. A choice is good while the
// constraints' Jacobian with respect to the algebraics is well conditioned.
#pragma once

#include <vector>

#include "rte/support/dense_matrix.h"
#include "rte/support/types.h"

namespace tarnwick {

struct rte_t;

// Fills the constraints' Jacobian at the current values: column-major, one column per candidate.
using rte_dynamic_state_coefficents_func_t = int (*)(rte_t* rte, rte_real_t* matrix);

// Every list of candidates is in the order of `variables_value_references`.
struct rte_dynamic_state_set_t {
  int n_variables = 0;
  int n_states = 0;
  int n_algebraics = 0;
  std::vector<int> variables_value_references;

  // The current choice, and the set's own variables (ds), which carry the values of the chosen.
  std::vector<int> state_value_references;
  std::vector<int> ds_state_value_references;
  std::vector<int> algebraic_value_references;
  std::vector<int> ds_algebraic_value_references;
  std::vector<int> ds_algebraic_value_local_index;  // The algebraics' places among the candidates.
  std::vector<int> temp_algebraic;                  // The better choice that a check has found.

  DenseMatrix coefficent_matrix;
  DenseMatrix sub_coefficent_matrix;  // The columns of the current algebraics.
  std::vector<double> dgeqp3_work;
  std::vector<double> dgeqp3_tau;
  std::vector<int> dgeqp3_jpvt;
  int dgeqp3_lwork = 0;
  rte_dynamic_state_coefficents_func_t coefficents = nullptr;
};

extern "C" {

// Sets up one of the instance's sets. The first n_states candidates start as the states.
int rte_dynamic_state_add_set(rte_t* rte, int index, int n_variables, int n_states,
                              const int* variable_value_references,
                              const int* ds_state_value_references,
                              const int* ds_algebraic_value_references,
                              rte_dynamic_state_coefficents_func_t coefficents);
int rte_dynamic_state_delete_set(rte_t* rte, int index);

// Gives a set's own variables the values of the candidates they stand for.
int rte_dynamic_state_copy_to_ds_values_single(rte_t* rte, int index);

// Returns 1 when the set should change to the choice then left in `temp_algebraic`, else 0.
int rte_dynamic_state_check_for_new_states(rte_t* rte, int index);
int rte_dynamic_state_perform_update(rte_t* rte, int index);
// The check, and the update if it is called for.
int rte_dynamic_state_update_states(rte_t* rte, int index);

// Returns 1 when the n_states value references that follow are the current states, in order.
int rte_dynamic_state_check_is_state(rte_t* rte, int index, ...);

// The rest work on all sets, and open the try point for the model's callback themselves.
int rte_dynamic_state_copy_to_ds_values(rte_t* rte);
int rte_dynamic_state_update(rte_t* rte);
// Returns 1 when some set should change its choice, else 0. Changes none.
int rte_dynamic_state_verify_choice(rte_t* rte);

}  // extern "C"

}  // namespace tarnwick

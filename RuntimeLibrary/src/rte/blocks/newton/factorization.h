// The factors of the Jacobian, what takes their place when it is singular, and its condition.
#pragma once

#include "rte/blocks/newton/record.h"

namespace tarnwick::newton {

extern "C" {

// Factorizes the block's J, or finds it singular and chooses how to do without. Returns 0.
int rte_kin_factorize_jacobian(rte_block_solver_t* block);

// In place, with the solver's one set of pivots. Returns 0, or the number of a zero pivot, from 1.
int rte_LU_factorization(rte_block_solver_t* block, DenseMatrix& matrix);
// Overwrites `x` by the solution. `factors` is the matrix factorized last. Returns LAPACK's info.
int rte_LU_solve(rte_block_solver_t* block, DenseMatrix& factors, Vector x);

// To follow every change of the residual scales. A Jacobian that could not be scaled properly and
// is ill-conditioned counts as singular from here on.
void rte_regularize_and_do_condition_estimate_on_scaled_jacobian(rte_block_solver_t* block);

// Estimates for J, in the infinity norm, and for D_F J with its columns scaled. Both work in the
// block's J_scale and leave the factors alone.
double rte_calculate_jacobian_condition_number(rte_block_solver_t* block);
void rte_kinsol_log_jacobian_cond_nbr(rte_block_solver_t* block);

// 1 when every entry equals 0.
int rte_kinsol_is_zero_column(const double* column, int n);

}  // extern "C"

// Whether steps can be solved for without a new Jacobian.
bool has_usable_factors(const rte_block_solver_t* block);

}  // namespace tarnwick::newton

// The implicit three-stage Radau IIA method of order 5 for y' = f(x, y), with step-size control and
// dense output. See Hairer and Wanner, Solving Ordinary Differential Equations II, section IV.8.
#pragma once

#include "radau5/radau5_io.h"

namespace tarnwick {

// These return 0 on success. A positive result refuses the point, and the step is tried again with
// half its size; a negative one ends the integration. The Jacobian is column-major.
using FP_CB_f = int (*)(int n, double x, const double* y, double* ydot, void* context);
using FP_CB_jac = int (*)(int n, double x, const double* y, double* fjac, void* context);
using FP_CB_jac_sparse = int (*)(int n, double x, const double* y, int* nnz, double* data,
                                 int* indices, int* indptr, void* context);

// Sees accepted step number `nrsol`, from `xosol` to `*xsol`, and its scaled error. It may move
// `*xsol` and `y` back to an event. A result other than 0 stops the integration.
using FP_CB_solout = int (*)(int nrsol, double xosol, double* xsol, double* y, const double* werr,
                             int nsolu, void* context);

extern "C" {

// Advances `*x` and `y` to `*xend`, in either direction, and returns a RadauResult. After a failure
// they are those of the last accepted step. Allocates nothing.
//
// `*h` is a guess of the first step, or 0, and becomes a proposal for the next call. The tolerances
// are per component. The Jacobian comes from `jac` if `ijac` is set, else from difference
// quotients; `jac_sparse` is never called. `solout` is called if `iout` is set, and `*solout_ret`
// is its last result.
int radau5_solve(void* memory, FP_CB_f fcn, void* fcn_context, double* x, double* y,
                 const double* xend, double* h, const double* rtol, const double* atol,
                 FP_CB_jac jac, FP_CB_jac_sparse jac_sparse, void* jac_context, int ijac,
                 FP_CB_solout solout, void* solout_context, int iout, int* solout_ret);

// The solution, or its component i, inside the step that `solout` is being called for.
int radau_get_cont_output(void* memory, double x, double* out);
int radau_get_cont_output_single(void* memory, int i, double x, double* out);

}  // extern "C"

}  // namespace tarnwick

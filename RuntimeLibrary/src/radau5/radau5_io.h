// The memory of the Radau IIA integrator as its user sees it: life cycle, options and reports.
//
// An int result is a RadauResult. A refused option keeps its value, and NaN is always refused.
#pragma once

#include "rte/support/handle.h"

namespace tarnwick {

enum RadauResult : int {
  kRadauOk = 0,
  kRadauInterrupted = 1,  // By the solution-output callback.
  kRadauNoMemory = -1,    // The record is null.
  kRadauBadInput = -2,
  kRadauSparseUnavailable = -3,
  kRadauAllocationFailed = -4,
  kRadauTooManySteps = -5,
  kRadauStepTooSmall = -6,
  kRadauRepeatedlySingular = -7,
  kRadauRepeatedFailures = -8,
  kRadauUnknownCallbackResult = -9,
  kRadauUnrecoverable = -10,
  kRadauWrongJacobianFormat = -11,
  kRadauOutsideCallback = -14,
};

extern "C" {

// Writes `out` only on success. `nprocs` and `nnz` concern sparse factorization, which is refused.
int radau_setup_mem(int n, int sparseLU, int nprocs, int nnz, void** out);
// Forgets the history and the counters, but not the options.
int radau_reinit(void* memory);
// Does not clear the caller's pointer.
void radau_free_mem(void** memory);

int radau_get_stats(const void* memory, int* nfcn, int* njac, int* nsteps, int* naccpt,
                    int* nreject, int* ludecomps, int* lusolves);
// The text of the last outcome, which belongs to the memory.
const char* radau_get_err_msg(const void* memory);

// The limit counts all steps since the last radau_reinit, however many calls they took.
int radau_set_nmax(void* memory, int value);
int radau_set_nmax_newton(void* memory, int value);
int radau_set_newton_start_zero(void* memory, int value);
int radau_set_pred_step_control(void* memory, int value);
int radau_set_step_size_safety(void* memory, double value);
int radau_set_uround(void* memory, double value);
// A negative value asks for a new Jacobian after every accepted step.
int radau_set_theta_jac_recomp(void* memory, double value);
int radau_set_fnewt(void* memory, double value);
int radau_set_quot1(void* memory, double value);
int radau_set_quot2(void* memory, double value);
int radau_set_hmax(void* memory, double value);
// The bounds of the ratio of a new step to the old one.
int radau_set_fac_lower(void* memory, double value);
int radau_set_fac_upper(void* memory, double value);

}  // extern "C"

inline void release_radau_memory(void* memory) { radau_free_mem(&memory); }
using RadauHandle = Handle<void, release_radau_memory>;

}  // namespace tarnwick

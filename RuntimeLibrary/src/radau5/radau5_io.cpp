// Set-up, options and reports of the Radau IIA integrator's memory.
#include "radau5/radau5_io.h"

#include <cstdarg>

#include "radau5/radau5_memory.h"
#include "rte/support/c_locale.h"
#include "rte/support/new_record.h"

namespace tarnwick {
namespace {

using radau5::report;

// Every array a step works in gets its size here, once, which is how the solver can run without
// allocating. The size n has to be positive, and radau_setup_mem has checked it by then.
void allocate(radau_mem_t& mem, int n) {
  radau_linsol_mem_t& lin = mem.lin_sol;
  mem.n = n;
  // The Jacobian keeps a matrix of its own because factorization overwrites e1, e2r and e2i. After
  // a change of step size they are rebuilt from `jac` without evaluating it again. The last two
  // hold the real and imaginary parts of one complex matrix.
  for (DenseMatrix* matrix : {&lin.jac, &lin.e1, &lin.e2r, &lin.e2i}) *matrix = DenseMatrix(n, n);
  lin.ip1.resize(n);
  lin.ip2.resize(n);
  for (std::vector<double>* vector : {&mem.z1, &mem.z2, &mem.z3, &mem.f1, &mem.f2, &mem.f3, &mem.y0,
                                      &mem.rtol, &mem.atol, &mem.scal, &mem.werr}) {
    vector->resize(n);
  }
  // Columns 1 to 3 keep the polynomial of the last accepted step while the next is attempted.
  // Column 0 doubles as the scratch vector meanwhile, which is harmless since polynomial_increment
  // does not read it.
  mem.cont = DenseMatrix(n, 4);
}

// Does not test for null, so callers do that first or rely on an earlier kRadauOk.
radau_inputs_t& options(void* memory) { return static_cast<radau_mem_t*>(memory)->input; }

// `refusal` has a place for the value.
template <class T>
int set_option(void* memory, T radau_inputs_t::*option, T value, bool acceptable,
               const char* refusal) {
  // Null is tested first because a refusal is logged in the record itself. `value` then travels
  // through a variadic call, so the place in `refusal` must suit T: %i for int, %g or %e for
  // double.
  if (memory == nullptr) return kRadauNoMemory;
  if (!acceptable) {
    return report(*static_cast<radau_mem_t*>(memory), kRadauBadInput, refusal, value);
  }
  options(memory).*option = value;
  return kRadauOk;
}

// Any nonzero value, negative ones included, turns the switch on, so there is nothing to refuse.
int set_switch(void* memory, bool radau_inputs_t::*option, int value) {
  if (memory == nullptr) return kRadauNoMemory;
  options(memory).*option = value != 0;
  return kRadauOk;
}

}  // namespace

// Hands `result` back unchanged, so that a caller can log and return in one statement. The
// arguments are not checked against `format`.
RadauResult radau5::report(radau_mem_t& mem, RadauResult result, const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  vprint_to(mem.err_log, format, values);
  va_end(values);
  return result;
}

int radau_setup_mem(int n, int sparseLU, int /*nprocs*/, int /*nnz*/, void** out) {
  if (n <= 0) return kRadauBadInput;
  if (sparseLU != 0) return kRadauSparseUnavailable;
  // Until `release`, `mem` owns the record, and `*out` is written only once the record is sized
  // and reset.
  auto mem = new_record<radau_mem_t>([n](radau_mem_t& record) { allocate(record, n); });
  if (!mem) return kRadauAllocationFailed;
  radau_reinit(mem.get());
  *out = mem.release();
  return kRadauOk;
}

int radau_reinit(void* memory) {
  if (memory == nullptr) return kRadauNoMemory;
  radau_mem_t& mem = *static_cast<radau_mem_t*>(memory);
  // Assigning through the base reference resets that part alone. The options and the allocated
  // vectors stay as they are.
  static_cast<RadauHistory&>(mem) = {};
  mem.stats = {};
  mem.xsol = mem.hsol = 0.0;
  mem._dense_output_valid = false;
  // Gives radau_get_err_msg a text even before the first integration.
  return report(mem, kRadauOk, "No issues logged.");
}

// The cast restores the type, without which the destructors of the vectors would not run. A null
// `*memory` is allowed, but `memory` itself must point to something.
void radau_free_mem(void** memory) { delete static_cast<radau_mem_t*>(*memory); }

int radau_get_stats(const void* memory, int* nfcn, int* njac, int* nsteps, int* naccpt,
                    int* nreject, int* ludecomps, int* lusolves) {
  if (memory == nullptr) return kRadauNoMemory;
  // All seven pointers are written through unconditionally. With a null record none of them is
  // touched.
  const radau_stats_t& stats = static_cast<const radau_mem_t*>(memory)->stats;
  *nfcn = stats.nfcn;
  *njac = stats.njac;
  *nsteps = stats.nsteps;
  *naccpt = stats.naccpt;
  *nreject = stats.nreject;
  *ludecomps = stats.ludecomps;
  *lusolves = stats.lusolves;
  return kRadauOk;
}

const char* radau_get_err_msg(const void* memory) {
  if (memory == nullptr) {
    return "Unexpected NULL pointer for Radau memory structure when retrieving error message.";
  }
  // The pointer leads into the record, so it must not be freed and dies with the record. A refused
  // option also replaces the text.
  return static_cast<const radau_mem_t*>(memory)->err_log.data();
}

int radau_set_nmax(void* memory, int value) {
  return set_option(memory, &radau_inputs_t::nmax, value, value > 0,
                    "Input for nmax must be nonnegative, received nmax = %i.");
}

int radau_set_nmax_newton(void* memory, int value) {
  // At least one iteration is needed, since solve_stages could never converge with a limit of 0.
  return set_option(memory, &radau_inputs_t::nmax_newton, value, value > 0,
                    "Input for nmax_newton must be nonnegative, received nmax = %i.");
}

int radau_set_newton_start_zero(void* memory, int value) {
  return set_switch(memory, &radau_inputs_t::newton_start_zero, value);
}

int radau_set_pred_step_control(void* memory, int value) {
  return set_switch(memory, &radau_inputs_t::pred_step_control, value);
}

int radau_set_step_size_safety(void* memory, double value) {
  return set_option(memory, &radau_inputs_t::step_size_safety, value, value > 0.001 && value < 1.0,
                    "Input for step_size_safety must be between 0.001 and 1. received = %g.");
}

int radau_set_uround(void* memory, double value) {
  // Must be positive because difference quotients divide by an increment derived from it: with
  // 1e-16 and a state of 1, the increment is 1e-8.
  return set_option(memory, &radau_inputs_t::uround, value, value > 1e-19 && value < 1.0,
                    "Input for uround must be between 1e-19 and 1. received = %e.");
}

int radau_set_theta_jac_recomp(void* memory, double value) {
  // There is no lower bound, because the sign carries a meaning of its own. The Newton iteration
  // takes the absolute value as its first guess of the contraction.
  return set_option(memory, &radau_inputs_t::theta_jac_recomp, value, value < 1.0,
                    "Input for theta_jac must be smaller 1. received = %e.");
}

int radau_set_fnewt(void* memory, double value) {
  const int result = set_option(memory, &radau_inputs_t::fnewt, value, value > 0.0,
                                "Input for fnewt must be nonnegative, received = %g.");
  // Raised only for an accepted value, so a refusal leaves both the number and the flag alone.
  if (result == kRadauOk) options(memory).fnewt_set = true;
  return result;
}

int radau_set_quot1(void* memory, double value) {
  return set_option(memory, &radau_inputs_t::quot1, value, value <= 1.0,
                    "Input for quot1 must be at most 1, received = %g.");
}

int radau_set_quot2(void* memory, double value) {
  return set_option(memory, &radau_inputs_t::quot2, value, value >= 1.0,
                    "Input for quot2 must be at least 1, received = %g.");
}

int radau_set_hmax(void* memory, double value) {
  const int result = set_option(memory, &radau_inputs_t::hmax, value, value > 0.0,
                                "Input for hmax must be positive, received = %g.");
  if (result == kRadauOk) options(memory).hmax_set = true;
  return result;
}

int radau_set_fac_lower(void* memory, double value) {
  const int result = set_option(memory, &radau_inputs_t::fac_lower, value, value < 1.0,
                                "Input for fac_lower must be smaller 1, received = %g.");
  // The bound is kept inverted, so 0.2 is stored as 5. This waits for kRadauOk, since after a
  // refusal the field still holds the earlier reciprocal.
  if (result == kRadauOk) options(memory).fac_lower = 1.0 / value;
  return result;
}

int radau_set_fac_upper(void* memory, double value) {
  const int result = set_option(memory, &radau_inputs_t::fac_upper, value, value > 1.0,
                                "Input for fac_upper must be larger 1, received = %g.");
  // Inverted like the lower bound: 8 is stored as 0.125.
  if (result == kRadauOk) options(memory).fac_upper = 1.0 / value;
  return result;
}

}  // namespace tarnwick

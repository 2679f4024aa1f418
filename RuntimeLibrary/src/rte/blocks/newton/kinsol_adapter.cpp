// The only file that sees KINSOL's private memory.
#include "rte/blocks/newton/kinsol_adapter.h"

#include <kinsol/kinsol_impl.h>
#include <nvector/nvector_serial.h>

#include <algorithm>
#include <new>
#include <type_traits>

#include "rte/support/c_locale.h"

// Wraps one KINSOL solver for a block and routes its calls for residuals, Jacobians, steps and
// messages to the callbacks given at construction. KINSOL works directly on the block's own arrays
// for the iterate and both scales, through vectors that only point to them. The Jacobian and the
// step bypass SUNDIALS' linear solvers, by way of function pointers set in KINSOL's private
// record. That record also yields counters and norms that callers read or reset during a run. Its
// layout may differ between releases, so the version is pinned here.
static_assert(SUNDIALS_VERSION_MAJOR == 6 && SUNDIALS_VERSION_MINOR == 4 &&
                  SUNDIALS_VERSION_PATCH == 1,
              "Check every use of KINMemRec in this file against the new kinsol.c");
// The views below hand out SUNDIALS' numbers as doubles without conversion, which a build in
// another precision would break.
static_assert(std::is_same_v<realtype, double>);

namespace tarnwick::newton {
namespace {

// Works only for serial vectors, whose data these macros reach directly. The view shares the
// memory and must not outlive the vector.
Vector view(N_Vector vector) {
  return {NV_DATA_S(vector), static_cast<std::size_t>(NV_LENGTH_S(vector))};
}

template <class Pointer>
Pointer allocated(Pointer object) {
  // Turns the null by which the C functions report failure into an exception, so no handle is ever
  // built around null.
  if (object == nullptr) throw std::bad_alloc();
  return object;
}

// A negative limit leaves the old one in force. KINSOL would do the same, but complain on the
// host's standard error and not to the error callback.
template <class Setter, class Value>
void set_limit(Setter setter, KINMem memory, Value value) {
  // Zero is passed on, and for KINSOL's limits and tolerances it means the default.
  if (!(value < 0)) setter(memory, value);
}

}  // namespace

Kinsol::Kinsol(rte_block_solver_t* block, const KinsolCallbacks& callbacks, Vector u,
               Vector u_scale, Vector f_scale)
    : block_(block),
      callbacks_(callbacks),
      context_(allocated(new_sundials_context())),
      u_(wrap(u)),
      u_scale_(wrap(u_scale)),
      f_scale_(wrap(f_scale)),
      memory_(allocated(static_cast<KINMem>(KINCreate(context_.get())))) {
  // Captures nothing, so that it converts to a plain C function pointer. The object comes in
  // through the user data, which install_callbacks sets.
  const KINSysFn residual_function = [](N_Vector yy, N_Vector ff, void* data) {
    const Kinsol& self = *static_cast<Kinsol*>(data);
    return self.callbacks_.residual(view(yy), view(ff), self.block_);
  };
  // With these arguments KINInit fails only for lack of memory, and then it frees the record.
  KINMem memory = memory_.release();
  if (const int flag = KINInit(memory, residual_function, u_.get()); flag != KIN_SUCCESS) {
    callbacks.creation_failed(block, flag);
    // The handle gave up the record before KINInit, so unwinding does not free it a second time.
    throw std::bad_alloc();
  }
  memory_.reset(memory);
  // KINInit allocates these vectors without setting their contents, and both can be read through
  // step() and residual() before any run.
  std::ranges::fill(residual(), 0.0);
  std::ranges::fill(view(memory_->kin_pp), 0.0);
  install_callbacks();
}

// KINFree wants the address of a pointer, which it sets to null; here that is only the local copy.
void Kinsol::free_memory(KINMemRec* memory) {
  void* untyped = memory;
  KINFree(&untyped);
}

Kinsol::VectorHandle Kinsol::wrap(Vector values) const {
  const auto length = static_cast<sunindextype>(values.size());
  // Copies nothing and does not take ownership: the caller's array must outlive the handle, and
  // KINSOL's writes go straight into it.
  return VectorHandle(allocated(N_VMake_Serial(length, values.data(), context_.get())));
}

// Comes after KINInit, which clears the linear solver.
void Kinsol::install_callbacks() {
  // KINSOL keeps this address, as do the two handlers below, so the object must stay where it is
  // for as long as the record lives.
  KINSetUserData(memory_.get(), this);

  // Tells KINSOL that steps come from a direct solve, so it does not treat them as the approximate
  // result of an iterative one.
  memory_->kin_inexact_ls = SUNFALSE;
  memory_->kin_lsetup = [](KINMem memory) {
    const Kinsol& self = *static_cast<Kinsol*>(memory->kin_user_data);
    return self.callbacks_.set_up_jacobian(self.block_);
  };
  // KINSOL passes the right-hand side in b and expects the step in p, along with the norm and
  // slope that its line search uses.
  memory_->kin_lsolve = [](KINMem memory, N_Vector p, N_Vector b, double* norm, double* slope) {
    const Kinsol& self = *static_cast<Kinsol*>(memory->kin_user_data);
    return self.callbacks_.find_step(self.block_, {view(p), view(b), *norm, *slope});
  };

  const KINErrHandlerFn error = [](int code, const char* module, const char* function,
                                   char* message, void* data) {
    const Kinsol& self = *static_cast<Kinsol*>(data);
    self.callbacks_.error(code, module, function, with_decimal_points(message), self.block_);
  };
  const KINInfoHandlerFn info = [](const char* module, const char* function, char* message,
                                   void* data) {
    const Kinsol& self = *static_cast<Kinsol*>(data);
    self.callbacks_.info(module, function, with_decimal_points(message), self.block_);
  };
  // Up to here KINSOL's messages go to its own default output.
  KINSetErrHandlerFn(memory_.get(), error, this);
  KINSetInfoHandlerFn(memory_.get(), info, this);
}

int Kinsol::solve() {
  // KINSOL would carry these two of its residual monitoring over from the run before. No saved
  // state holds them, and a restored solver has to take the same steps as the original.
  memory_->kin_omega = 0.0;
  memory_->kin_update_fnorm_sub = SUNFALSE;
  // u_ holds the initial guess on entry and the last iterate on return.
  return KINSol(memory_.get(), u_.get(), KIN_LINESEARCH, u_scale_.get(), f_scale_.get());
}

void Kinsol::set_tolerances(double residual, double step) {
  set_limit(KINSetFuncNormTol, memory_.get(), residual);
  set_limit(KINSetScaledStepTol, memory_.get(), step);
}

void Kinsol::set_jacobian_intervals(int interval, int check_interval) {
  set_limit(KINSetMaxSetupCalls, memory_.get(), interval);
  set_limit(KINSetMaxSubSetupCalls, memory_.get(), check_interval);
}

void Kinsol::set_max_iterations(int count) { set_limit(KINSetNumMaxIters, memory_.get(), count); }
void Kinsol::set_max_step(double length) { set_limit(KINSetMaxNewtonStep, memory_.get(), length); }
void Kinsol::set_print_level(int level) { KINSetPrintLevel(memory_.get(), level); }
// KINSOL's switches are worded as "no monitoring" and, below, "no initial setup", hence the
// negations.
void Kinsol::set_residual_monitoring(bool on) { KINSetNoResMon(memory_.get(), !on); }
void Kinsol::set_jacobian_at_start(bool on) { KINSetNoInitSetup(memory_.get(), !on); }

int Kinsol::iterations() const { return static_cast<int>(memory_->kin_nni); }
int Kinsol::residual_evaluations() const { return static_cast<int>(memory_->kin_nfe); }
int Kinsol::beta_condition_failures() const { return static_cast<int>(memory_->kin_nbcf); }
int Kinsol::iteration_of_last_setup() const { return static_cast<int>(memory_->kin_nnilset); }
double Kinsol::residual_norm() const { return memory_->kin_fnorm; }
double Kinsol::step_length() const { return memory_->kin_stepl; }
double Kinsol::sJpnorm() const { return memory_->kin_sJpnorm; }
ConstVector Kinsol::step() const { return view(memory_->kin_pp); }
// A live view of KINSOL's vector: its contents change as the run goes on, so copy what must be
// kept.
Vector Kinsol::residual() const { return view(memory_->kin_fval); }

// KINSetMaxNewtonStep would take effect only with the next run.
void Kinsol::limit_current_step(double length) { memory_->kin_mxnewtstep = length; }
// KINSOL gives up with KIN_MXNEWT_5X_EXCEEDED after five steps in a row at the maximum length.
// Clearing the count starts that series anew.
void Kinsol::forget_steps_at_limit() { memory_->kin_ncscmx = 0; }
// Too many of these failures end a run with KIN_LINESEARCH_BCFAIL, so a reset also postpones that.
void Kinsol::forget_beta_condition_failures() { memory_->kin_nbcf = 0; }
// KINSOL measures the age of the Jacobian from this: with a last setup at iteration 7 and an
// interval of 10, the next is due at 17.
void Kinsol::set_iteration_of_last_setup(int iteration) { memory_->kin_nnilset = iteration; }

const char* rte_kinsol_flag_to_name(int flag) {
  struct NamedFlag {
    int flag;
    const char* name;
  };
  static constexpr NamedFlag kFlags[] = {
      {KIN_SUCCESS, "KIN_SUCCESS"},
      {KIN_INITIAL_GUESS_OK, "KIN_INITIAL_GUESS_OK"},
      {KIN_STEP_LT_STPTOL, "KIN_STEP_LT_STPTOL"},
      {KIN_WARNING, "KIN_WARNING"},
      {KIN_MEM_NULL, "KIN_MEM_NULL"},
      {KIN_ILL_INPUT, "KIN_ILL_INPUT"},
      {KIN_NO_MALLOC, "KIN_NO_MALLOC"},
      {KIN_MEM_FAIL, "KIN_MEM_FAIL"},
      {KIN_LINESEARCH_NONCONV, "KIN_LINESEARCH_NONCONV"},
      {KIN_MAXITER_REACHED, "KIN_MAXITER_REACHED"},
      {KIN_MXNEWT_5X_EXCEEDED, "KIN_MXNEWT_5X_EXCEEDED"},
      {KIN_LINESEARCH_BCFAIL, "KIN_LINESEARCH_BCFAIL"},
      {KIN_LINSOLV_NO_RECOVERY, "KIN_LINSOLV_NO_RECOVERY"},
      {KIN_LINIT_FAIL, "KIN_LINIT_FAIL"},
      {KIN_LSETUP_FAIL, "KIN_LSETUP_FAIL"},
      {KIN_LSOLVE_FAIL, "KIN_LSOLVE_FAIL"},
      {KIN_SYSFUNC_FAIL, "KIN_SYSFUNC_FAIL"},
      {KIN_FIRST_SYSFUNC_ERR, "KIN_FIRST_SYSFUNC_ERR"},
      {KIN_REPTD_SYSFUNC_ERR, "KIN_REPTD_SYSFUNC_ERR"},
  };
  // Never gives null, so the result can go straight into a format; a flag missing from the table
  // becomes "UNKNOWN".
  const NamedFlag* found = std::ranges::find(kFlags, flag, &NamedFlag::flag);
  return found != std::end(kFlags) ? found->name : "UNKNOWN";
}

}  // namespace tarnwick::newton

// KINSOL as the Newton solver needs it: with our linear algebra in place of its own, and with a few
// of its internals in reach. Nothing else depends on how a version of KINSOL keeps those.
#pragma once

#include <kinsol/kinsol.h>

#include <span>

#include "rte/support/handle.h"
#include "rte/support/sundials_context.h"

struct KINMemRec;

namespace tarnwick {

struct rte_block_solver_t;

namespace newton {

using Vector = std::span<double>;
using ConstVector = std::span<const double>;

// KINSOL's request for the step of one iteration. On entry `p` and `sJpnorm` still describe the
// step that was last taken, as the line search shortened it.
struct StepRequest {
  Vector p;         // The step.
  Vector b;         // -F on entry. Free for other use once the step is known.
  double& sJpnorm;  // |D_F J p|
  double& sFdotJp;  // (D_F F) . (D_F J p), the slope of |D_F F|^2 / 2 along the step.
};

// KINSOL's convention for what a callback returns, apart from 0 for success.
inline constexpr int kRecoverable = 1;
inline constexpr int kUnrecoverable = -1;

// These run below KINSOL's frames and must not throw.
struct KinsolCallbacks {
  int (*residual)(Vector yy, Vector ff, rte_block_solver_t* block);
  int (*set_up_jacobian)(rte_block_solver_t* block);
  int (*find_step)(rte_block_solver_t* block, const StepRequest& step);
  void (*error)(int code, const char* module, const char* function, const char* message,
                rte_block_solver_t* block);
  void (*info)(const char* module, const char* function, const char* message,
               rte_block_solver_t* block);
  void (*creation_failed)(const rte_block_solver_t* block, int flag);
};

class Kinsol {
 public:
  // KINSOL iterates in place on `u`. The three vectors are borrowed and must stay where they are.
  // Throws std::bad_alloc.
  Kinsol(rte_block_solver_t* block, const KinsolCallbacks& callbacks, Vector u, Vector u_scale,
         Vector f_scale);
  Kinsol(const Kinsol&) = delete;
  Kinsol& operator=(const Kinsol&) = delete;

  // One run with line search. Returns KINSOL's flag.
  int solve();

  // Settings for the runs to come.
  void set_tolerances(double residual, double step);
  void set_max_iterations(int count);
  void set_max_step(double length);
  void set_print_level(int level);
  // A new Jacobian is due after `interval` iterations. While the residual is monitored, it is also
  // due when `check_interval` iterations have reduced the residual too little.
  void set_jacobian_intervals(int interval, int check_interval);
  void set_residual_monitoring(bool on);
  void set_jacobian_at_start(bool on);

  // Of the run under way, or else of the last one. An iteration counts from its beginning.
  int iterations() const;
  int residual_evaluations() const;
  int beta_condition_failures() const;
  int iteration_of_last_setup() const;
  double residual_norm() const;  // |D_F F|
  double step_length() const;    // |D_u p| before the line search.
  double sJpnorm() const;        // |D_F J p| after it.
  ConstVector step() const;
  // F at the iterate, except after a failed line search, which leaves that of a trial point.
  Vector residual() const;

  // The longest |D_u p| that the line search may try, also when it extends the step.
  void limit_current_step(double length);
  // KINSOL gives up after five steps in a row at the limit, or ten that miss the beta condition.
  void forget_steps_at_limit();
  void forget_beta_condition_failures();
  void set_iteration_of_last_setup(int iteration);

 private:
  static void free_memory(KINMemRec* memory);
  using VectorHandle = Handle<_generic_N_Vector, N_VDestroy>;

  VectorHandle wrap(Vector values) const;
  void install_callbacks();

  rte_block_solver_t* block_;
  KinsolCallbacks callbacks_;
  SundialsContext context_;  // Outlives everything below.
  VectorHandle u_, u_scale_, f_scale_;
  Handle<KINMemRec, free_memory> memory_;
};

// The name of one of KINSOL's flags, or "UNKNOWN".
extern "C" const char* rte_kinsol_flag_to_name(int flag);

}  // namespace newton
}  // namespace tarnwick

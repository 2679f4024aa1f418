// The table of integration methods.
#include "rte/ode/methods.h"

#include "rte/ode/cvode.h"
#include "rte/ode/fixed_step.h"
#include "rte/ode/no_state.h"
#include "rte/ode/radau.h"

namespace tarnwick {
namespace {

// Binds a solver to one of five integration methods by pairing each method's constructor with its
// table of operations. attach_method copies the chosen method's own parameter, if it has one, from
// the options into the solver, and attach then installs the operations and runs the constructor.
// The parameter has to be in place first, because the constructor reads it from the solver. The
// constructor's result goes back to the caller unchanged.
struct Method {
  // Reads its parameter from the solver, and stores the integrator in `where` only on success.
  int (*construct)(void** where, rte_ode_solver_t* solver);
  OdeOperations operations;
};

constexpr Method kCvode = {
    rte_ode_cvode_new,
    {rte_ode_cvode_solve, rte_ode_cvode_delete, rte_new_ode_cvode_state, rte_free_ode_cvode_state,
     rte_set_ode_cvode_state, rte_get_ode_cvode_state, rte_get_ode_cvode_state_size,
     rte_get_serialized_ode_cvode_state, rte_get_deserialized_ode_cvode_state}};
// The seven operations not listed keep their null defaults; a null new_integrator_state means that
// there is no history to save.
constexpr Method kEuler = {rte_ode_euler_new, {rte_ode_euler_solve, rte_ode_euler_delete}};
constexpr Method kRk2 = {rte_ode_rk2_new, {rte_ode_rk2_solve, rte_ode_rk2_delete}};
constexpr Method kRadau5 = {
    rte_ode_radau5_new,
    {rte_ode_radau5_solve, rte_ode_radau5_delete, rte_new_ode_radau5_state,
     rte_free_ode_radau5_state, rte_set_ode_radau5_state, rte_get_ode_radau5_state,
     rte_get_ode_radau5_state_size, rte_get_serialized_ode_radau5_state,
     rte_get_deserialized_ode_radau5_state}};
constexpr Method kNoState = {rte_ode_no_state_new,
                             {rte_ode_no_state_solve, rte_ode_no_state_delete}};

int attach(rte_ode_solver_t& solver, const Method& method) {
  // The cast assigns only the base part, so the problem, the parameter and the work vectors
  // already in the solver stay.
  static_cast<OdeOperations&>(solver) = method.operations;
  return method.construct(&solver.integrator, &solver);
}

}  // namespace

int attach_method(rte_ode_solver_t& solver, const rte_ode_solver_options_t& options) {
  switch (options.method) {
    case RTE_ODE_CVODE:
      solver.rel_tol = options.cvode_options.rel_tol;
      return attach(solver, kCvode);
    case RTE_ODE_EULER:
      solver.step_size = options.euler_options.step_size;
      return attach(solver, kEuler);
    case RTE_ODE_RK2:
      solver.step_size = options.rk2_options.step_size;
      return attach(solver, kRk2);
    case RTE_ODE_RADAU5:
      solver.rel_tol = options.radau5_options.rel_tol;
      return attach(solver, kRadau5);
    case RTE_ODE_NO_STATE:
      return attach(solver, kNoState);
    // A value outside the enumeration, such as 7, gets neither operations nor an integrator.
    default:
      return -1;
  }
}

}  // namespace tarnwick

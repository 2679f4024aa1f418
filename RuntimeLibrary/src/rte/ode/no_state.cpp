// The method for a model without continuous states.
#include "rte/ode/no_state.h"

#include "rte/ode/method_steps.h"

namespace tarnwick {
namespace {

constexpr MethodNodes kNodes = {"NoStateSolver", "NoStateSolver"};

struct rte_ode_no_state_t {};

}  // namespace

int rte_ode_no_state_new(void** where, rte_ode_solver_t* solver) {
  return store_integrator(where, *solver, rte_ode_no_state_t{}, kNodes.error);
}

rte_ode_status_t rte_ode_no_state_solve(rte_ode_solver_t* solver, rte_real_t tend, int) {
  rte_ode_problem_t& problem = *solver->ode_problem;
  if (!retrieve_indicators(problem, solver->event_indicators_previous, kNodes.error)) {
    return RTE_ODE_ERROR;
  }
  problem.time = tend;
  // There are no derivatives, but asking for them evaluates the model at the new time.
  if (!retrieve_derivatives(*solver, kNodes.error)) return RTE_ODE_ERROR;
  return finish_step(*solver, kNodes);
}

void rte_ode_no_state_delete(rte_ode_solver_t* solver) {
  take_integrator<rte_ode_no_state_t>(*solver);
}

}  // namespace tarnwick

// What the integration methods have in common around a step.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "rte/ode/ode_problem.h"
#include "rte/ode/ode_solver.h"
#include "rte/support/log.h"
#include "rte/support/new_record.h"

namespace tarnwick {

// The types of a method's log nodes.
struct MethodNodes {
  const char* error;
  const char* event;
};

// What the model asks for after an accepted step.
struct StepSignals {
  rte_boolean step_event = 0;
  rte_boolean terminate = 0;
};

// Tells the model that a step has been accepted. Empty, after logging, when it fails.
std::optional<StepSignals> complete_step(const rte_ode_problem_t& problem);

// Log why the integration stops at the problem's time, and return the matching status.
rte_ode_status_t stop_for_event(const rte_ode_problem_t& problem, const char* node_type);
rte_ode_status_t stop_for_termination(const rte_ode_problem_t& problem);

// Whether the log level asks for a node about every step.
inline bool logs_steps(const rte_ode_problem_t& problem) {
  return problem.rte_callbacks->log_options.log_level >= kLogLevelInfo;
}

// Evaluates the indicators, if there are any, where the problem stands. Logs a failure.
bool retrieve_indicators(const rte_ode_problem_t& problem, std::vector<rte_real_t>& indicators,
                         const char* node_type);

// Evaluates the derivatives where the problem stands, into `states_derivative`. Logs a failure.
bool retrieve_derivatives(rte_ode_solver_t& solver, const char* node_type);

// Ends a step of a method that does not locate events but notices them afterwards: compares the
// indicators with `event_indicators_previous`, renews those, and completes the step. Returns
// RTE_ODE_OK when the integration may go on.
rte_ode_status_t finish_step(rte_ode_solver_t& solver, const MethodNodes& nodes);

// The constructor of a method whose record is a plain value.
template <class Record>
int store_integrator(void** where, const rte_ode_solver_t& solver, const Record& value,
                     const char* node_type) {
  auto integrator = new_record<Record>([&](Record& record) { record = value; });
  if (!integrator) {
    rte_log_node(solver.ode_problem->log, logError, node_type,
                 "Failed to allocate the internal struct.");
    return -1;
  }
  *where = integrator.release();
  return 0;
}

// Takes a solver's integrator from it. Null when it has none.
template <class Record>
std::unique_ptr<Record> take_integrator(rte_ode_solver_t& solver) {
  return std::unique_ptr<Record>(static_cast<Record*>(std::exchange(solver.integrator, nullptr)));
}

}  // namespace tarnwick

// The variable-order BDF method of CVODE, driven one internal step at a time so that the model sees
// every accepted step. State events are located by CVODE's root finding.
#pragma once

#include <cstddef>

#include "rte/ode/ode_solver.h"
#include "rte/support/byte_stream.h"

namespace tarnwick {

extern "C" {

int rte_ode_cvode_new(void** where, rte_ode_solver_t* solver);
rte_ode_status_t rte_ode_cvode_solve(rte_ode_solver_t* solver, rte_real_t tout, int initialize);
// Logs the statistics since the last restart.
void rte_ode_cvode_delete(rte_ode_solver_t* solver);

// A restored integrator continues bit for bit as the saved one would have.
void* rte_new_ode_cvode_state(void* integrator);
void rte_free_ode_cvode_state(void* saved);
int rte_set_ode_cvode_state(void* integrator, const void* saved);
int rte_get_ode_cvode_state(void* integrator, void* saved);
int rte_get_ode_cvode_state_size(void* integrator, const void* saved, std::size_t* size);
void rte_get_serialized_ode_cvode_state(void* integrator, const void* saved, ByteWriter* position);
void rte_get_deserialized_ode_cvode_state(void* integrator, void* saved, ByteReader* position);

}  // extern "C"

}  // namespace tarnwick

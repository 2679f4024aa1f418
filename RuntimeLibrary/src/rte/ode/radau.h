// The Radau IIA method of order 5. State events are located on its dense output.
//
// It fails after 100,000 steps without a restart, however many solves they were spread over. Every
// event restarts it, and so does a changed input.
#pragma once

#include <cstddef>
#include <vector>

#include "radau5/radau5_io.h"
#include "rte/ode/ode_solver.h"
#include "rte/support/byte_stream.h"

namespace tarnwick {

// The integrator has at least one component: for a problem without states, a constant 0.
struct rte_ode_radau5_t {
  bool reinit_states = false;  // The next solve takes its starting point from the problem.
  // No step has been taken since a restart. A restored state is no restart: it continues.
  bool restarted = false;
  double time = 0.0;
  double h = 0.0;  // The proposal for the next step, or 0.
  std::vector<double> yy;
  RadauHandle rmem;
  std::vector<double> rtol, atol;
  std::vector<rte_real_t> g_mid;  // Scratch of the event locator.
  std::vector<double> y_probe;    // Scratch: the state just after the starting point.
};

extern "C" {

int rte_ode_radau5_new(void** where, rte_ode_solver_t* solver);
rte_ode_status_t rte_ode_radau5_solve(rte_ode_solver_t* solver, rte_real_t tout, int initialize);
// Logs the statistics since the last restart.
void rte_ode_radau5_delete(rte_ode_solver_t* solver);

// A restored integrator continues bit for bit. For n components, its block has 32 n^2 + 8 n + 100
// bytes.
void* rte_new_ode_radau5_state(void* integrator);
void rte_free_ode_radau5_state(void* saved);
int rte_set_ode_radau5_state(void* integrator, const void* saved);
int rte_get_ode_radau5_state(void* integrator, void* saved);
int rte_get_ode_radau5_state_size(void* integrator, const void* saved, std::size_t* size);
void rte_get_serialized_ode_radau5_state(void* integrator, const void* saved, ByteWriter* position);
void rte_get_deserialized_ode_radau5_state(void* integrator, void* saved, ByteReader* position);

}  // extern "C"

}  // namespace tarnwick

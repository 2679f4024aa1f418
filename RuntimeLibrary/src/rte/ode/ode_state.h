// Saved states of an ODE problem and its solver, which end the FMU state of a slave.
//
// The image is the states, the event information, the time and a flag that tells whether a solver
// block follows. That block is the integrator's own block and then the frame's two flags; only the
// method that wrote it can read it. An int result is 0, or -1 for a record that is null or belongs
// to another method or problem size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "rte/ode/ode_problem.h"
#include "rte/ode/ode_solver.h"
#include "rte/support/byte_stream.h"

namespace tarnwick {

struct rte_save_ode_solver_t {
  rte_ode_method_t method = RTE_ODE_CVODE;
  std::int32_t initialize_solver = 0;
  std::int32_t need_event_update = 0;
  // Null for a method without history. It carries the method's free_integrator_state, so that it
  // can outlive the solver.
  std::unique_ptr<void, void (*)(void*)> integrator{nullptr, nullptr};
};

struct rte_save_ode_problem_t {
  bool has_saved_ode_solver() const { return saved_ode_solver != nullptr; }

  std::unique_ptr<rte_save_ode_solver_t> saved_ode_solver;
  rte_ode_event_info_t event_info;
  rte_real_t time = 0.0;
  std::vector<rte_real_t> states;
};

extern "C" {

// Null when memory runs out.
rte_save_ode_problem_t* rte_new_ode_problem_state(const rte_ode_problem_t* problem);
void rte_free_ode_problem_state(rte_save_ode_problem_t* saved);

// Allocates only when the problem has got a solver of another method since the record was made.
int rte_get_ode_problem_state(const rte_ode_problem_t* problem, rte_save_ode_problem_t* saved);
// Changes nothing when it refuses. A record without a solver's state makes the integrator restart.
int rte_set_ode_problem_state(rte_ode_problem_t* problem, const rte_save_ode_problem_t* saved);

// The solver block goes through the problem's current solver. The size is added to `size`.
int rte_get_ode_problem_state_size(const rte_ode_problem_t* problem,
                                   const rte_save_ode_problem_t* saved, std::size_t* size);
int rte_ode_problem_serialize_state(const rte_ode_problem_t* problem,
                                    const rte_save_ode_problem_t* saved, ByteWriter* position);
// `saved` comes fresh from rte_new_ode_problem_state.
void rte_ode_problem_de_serialize_state(const rte_ode_problem_t* problem, ByteReader* position,
                                        rte_save_ode_problem_t* saved);

rte_save_ode_solver_t* rte_new_ode_solver_state(const rte_ode_solver_t* solver);
void rte_free_ode_solver_state(rte_save_ode_solver_t* saved);
int rte_get_ode_solver_state(const rte_ode_solver_t* solver, rte_save_ode_solver_t* saved);
int rte_set_ode_solver_state(rte_ode_solver_t* solver, const rte_save_ode_solver_t* saved);
int rte_get_ode_solver_state_size(const rte_ode_solver_t* solver,
                                  const rte_save_ode_solver_t* saved, std::size_t* size);
int rte_ode_solver_serialize_state(const rte_ode_solver_t* solver,
                                   const rte_save_ode_solver_t* saved, ByteWriter* position);
void rte_ode_solver_deserialize_state(const rte_ode_solver_t* solver, rte_save_ode_solver_t* saved,
                                      ByteReader* position);

}  // extern "C"

// Whether rte_set_ode_problem_state would accept the record.
bool can_restore(const rte_ode_problem_t& problem, const rte_save_ode_problem_t& saved);

}  // namespace tarnwick

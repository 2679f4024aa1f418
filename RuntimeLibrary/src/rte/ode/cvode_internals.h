// The record of the CVODE method, and the few things it does that CVODE's public interface cannot.
#pragma once

#include <cvode/cvode.h>
#include <nvector/nvector_serial.h>
#include <sundials/sundials_linearsolver.h>
#include <sundials/sundials_matrix.h>

#include <span>
#include <type_traits>
#include <vector>

#include "rte/support/byte_stream.h"
#include "rte/support/handle.h"
#include "rte/support/sundials_context.h"
#include "rte/support/types.h"

namespace tarnwick::cvode {

inline void free_memory(void* cvode_mem) { CVodeFree(&cvode_mem); }

template <class Pointer, auto Release>
using Owner = Handle<std::remove_pointer_t<Pointer>, Release>;

// Each member may refer to those above it. A problem without states gets one state, which stays 0.
struct rte_ode_cvode_t {
  SundialsContext context;
  Owner<N_Vector, N_VDestroy> atol;
  Owner<N_Vector, N_VDestroy> y_work;  // Where CVODE returns the states.
  Owner<SUNMatrix, SUNMatDestroy> iteration_matrix;
  Owner<SUNLinearSolver, SUNLinSolFree> linear_solver;
  Owner<void*, free_memory> cvode_mem;
  std::vector<int> roots_found;  // Scratch: per indicator, whether CVODE's last root was one of it.
};

inline std::span<rte_real_t> elements(N_Vector vector) {
  return {N_VGetArrayPointer(vector), static_cast<std::size_t>(N_VGetLength(vector))};
}

// Does the set-up that CVODE leaves to its first step and clears what it leaves uninitialized, so
// that a new integrator can be saved, or be given a state in which steps have been taken. Returns a
// CVODE flag.
int prime(rte_ode_cvode_t& integrator);

// CVODE stops watching an indicator that is 0 at a start, and a later restart does not undo that.
void watch_all_indicators(rte_ode_cvode_t& integrator);

// All that decides how CVODE continues, as a block of 580 + 96 n + 16 n^2 + 16 r bytes for n states
// and r indicators. Only a block that has passed the check may be loaded.
void write_block(rte_ode_cvode_t& integrator, ByteWriter& out);
void check_block(rte_ode_cvode_t& integrator, ByteReader& in);
void load_block(rte_ode_cvode_t& integrator, ByteReader& in);

}  // namespace tarnwick::cvode

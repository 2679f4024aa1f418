// A slave's share of an FMU state: the saved state of its ODE problem.
//
// Only setting a state changes the slave. In particular its solver is not created until then, when
// the restored options and parameters can give it the tolerances of the solver that was saved.
#pragma once

#include <cstddef>
#include <memory>

#include "fmi2/fmi2_cs.h"
#include "rte/ode/ode_state.h"
#include "rte/support/byte_stream.h"

namespace tarnwick {

using SavedOdeProblem = std::unique_ptr<rte_save_ode_problem_t>;

// Creates the record on first use. Like the others, returns false on failure.
bool get_slave_state(const fmi2_cs_t& slave, SavedOdeProblem& saved);

// To be asked before anything is restored. A slave in the middle of a run keeps its method.
bool slave_accepts(const fmi2_cs_t& slave, const SavedOdeProblem& saved);
// Follows the restoring of the model. Leaves the slave with a solver only if that is initialized.
bool set_slave_state(fmi2_cs_t& slave, const rte_save_ode_problem_t& saved);

bool add_slave_state_size(const fmi2_cs_t& slave, const SavedOdeProblem& saved, std::size_t& size);
bool serialize_slave_state(const fmi2_cs_t& slave, const SavedOdeProblem& saved, ByteWriter& out);
// `cs_solver` is the option that was saved in the image. Fails the reader on a block that the slave
// would not accept.
SavedOdeProblem deserialize_slave_state(const fmi2_cs_t& slave, int cs_solver, ByteReader& in);

}  // namespace tarnwick

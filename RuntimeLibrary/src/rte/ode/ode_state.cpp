// Saving, restoring and serializing an ODE problem and its solver.
#include "rte/ode/ode_state.h"

#include <algorithm>

#include "rte/support/new_record.h"

namespace tarnwick {
namespace {

// Copies a problem and its solver into a separate record, puts such a record back, and turns it
// into bytes and back. The work is split into levels: the problem functions handle time, states
// and event data and pass on any solver part, and the solver functions leave the integrator's part
// to the method's own operations. A saved integrator is an untyped pointer that only its method
// can interpret, so methods are compared before one is handed over. Bytes must be read in exactly
// the order in which they were written.
bool same_method(const rte_ode_solver_t* solver, const rte_save_ode_solver_t* saved) {
  return solver != nullptr && saved != nullptr && solver->method == saved->method;
}

// Makes the record of the solver's state fit the solver that the problem has now, if any.
bool fit_solver_record(const rte_ode_problem_t& problem, rte_save_ode_problem_t& saved) {
  const rte_ode_solver_t* solver = problem.ode_solver.get();
  // Two nulls do not count as the same method, so without a solver the next line runs and just
  // clears any old record.
  if (same_method(solver, saved.saved_ode_solver.get())) return true;
  saved.saved_ode_solver.reset(solver != nullptr ? rte_new_ode_solver_state(solver) : nullptr);
  // An empty record is a failure only when there is a solver to save, for then its creation has
  // failed.
  return solver == nullptr || saved.has_saved_ode_solver();
}

// What the solver remembers of the indicators belongs to the time that the problem has left.
void forget_indicators(rte_ode_solver_t& solver) {
  // With this set, the next solve that restarts the integrator performs an event update if there
  // are any indicators, instead of comparing signs with stale values.
  solver.previous_indicators_unknown = true;
  std::ranges::fill(solver.indicator_approaches, Approach::kUnknown);
}

// Serves both to measure and to write, so the size and the bytes agree.
// rte_ode_problem_de_serialize_state must read the same fields in the same order.
void write_problem(const rte_save_ode_problem_t& saved, ByteWriter& out) {
  out.write_all(saved.states);
  out.write(saved.event_info.nominals_updated);
  out.write(saved.event_info.exists_time_event);
  out.write(saved.event_info.next_time_event);
  out.write(saved.time);
  // Comes last, to tell the reader whether a solver block follows.
  out.write<std::int32_t>(saved.has_saved_ode_solver());
}

void write_flags(const rte_save_ode_solver_t& saved, ByteWriter& out) {
  out.write(saved.initialize_solver);
  out.write(saved.need_event_update);
}

}  // namespace

bool can_restore(const rte_ode_problem_t& problem, const rte_save_ode_problem_t& saved) {
  if (saved.states.size() != problem.states.size()) return false;
  // A missing solver on either side is no obstacle; two solvers with different methods are. A
  // CVODE record thus fits a problem without a solver, but not one that runs Euler.
  return !saved.has_saved_ode_solver() || !problem.ode_solver ||
         same_method(problem.ode_solver.get(), saved.saved_ode_solver.get());
}

rte_save_ode_problem_t* rte_new_ode_problem_state(const rte_ode_problem_t* problem) {
  auto saved = new_record<rte_save_ode_problem_t>(
      [&](rte_save_ode_problem_t& record) { record.states.resize(problem->sizes.states); });
  return saved && fit_solver_record(*problem, *saved) ? saved.release() : nullptr;
}

void rte_free_ode_problem_state(rte_save_ode_problem_t* saved) { delete saved; }

int rte_get_ode_problem_state(const rte_ode_problem_t* problem, rte_save_ode_problem_t* saved) {
  if (saved == nullptr || saved->states.size() != problem->states.size()) return -1;
  // The problem may have got another solver since the record was made. This runs before the
  // copying, so if it fails, the saved states, event data and time are still the old ones.
  if (!fit_solver_record(*problem, *saved)) return -1;
  std::ranges::copy(problem->states, saved->states.begin());
  saved->event_info = problem->event_info;
  saved->time = problem->time;
  if (!saved->has_saved_ode_solver()) return 0;
  return rte_get_ode_solver_state(problem->ode_solver.get(), saved->saved_ode_solver.get());
}

int rte_set_ode_problem_state(rte_ode_problem_t* problem, const rte_save_ode_problem_t* saved) {
  // Checking before the first write means that a refused record leaves the problem untouched.
  if (saved == nullptr || !can_restore(*problem, *saved)) return -1;
  std::ranges::copy(saved->states, problem->states.begin());
  problem->event_info = saved->event_info;
  problem->time = saved->time;

  rte_ode_solver_t* solver = problem->ode_solver.get();
  if (solver == nullptr) return 0;
  if (saved->has_saved_ode_solver()) {
    return rte_set_ode_solver_state(solver, saved->saved_ode_solver.get());
  }
  // Without a saved history the integrator must start afresh from the restored states, or it would
  // go on from those it had before.
  solver->initialize_solver = 1;
  forget_indicators(*solver);
  return 0;
}

int rte_get_ode_problem_state_size(const rte_ode_problem_t* problem,
                                   const rte_save_ode_problem_t* saved, std::size_t* size) {
  if (saved == nullptr) return -1;
  // A local writer counts the bytes of a trial run. The count is added to size, so the caller must
  // set size beforehand.
  ByteWriter counter;
  write_problem(*saved, counter);
  *size += counter.size();
  return rte_get_ode_solver_state_size(problem->ode_solver.get(), saved->saved_ode_solver.get(),
                                       size);
}

int rte_ode_problem_serialize_state(const rte_ode_problem_t* problem,
                                    const rte_save_ode_problem_t* saved, ByteWriter* position) {
  if (saved == nullptr) return -1;
  write_problem(*saved, *position);
  if (!saved->has_saved_ode_solver()) return 0;
  return rte_ode_solver_serialize_state(problem->ode_solver.get(), saved->saved_ode_solver.get(),
                                        position);
}

// Has no result: a solver block that does not fit fails the reader, which the caller must check
// before using the record. Such a block is read into the existing solver record and none is
// created here, so the record must already match the problem's solver.
void rte_ode_problem_de_serialize_state(const rte_ode_problem_t* problem, ByteReader* position,
                                        rte_save_ode_problem_t* saved) {
  position->read_all(saved->states);
  position->read(saved->event_info.nominals_updated);
  position->read(saved->event_info.exists_time_event);
  position->read(saved->event_info.next_time_event);
  position->read(saved->time);
  const bool has_solver_block = position->read<std::int32_t>() != 0;
  if (has_solver_block) {
    rte_ode_solver_deserialize_state(problem->ode_solver.get(), saved->saved_ode_solver.get(),
                                     position);
  } else {
    // With the solver record gone, a later restore makes the solver restart from the problem
    // instead of resuming.
    saved->saved_ode_solver.reset();
  }
}

rte_save_ode_solver_t* rte_new_ode_solver_state(const rte_ode_solver_t* solver) {
  auto saved = new_record<rte_save_ode_solver_t>(
      [&](rte_save_ode_solver_t& record) { record.method = solver->method; });
  // A method without history leaves the integrator record empty, and the functions below take that
  // as the sign to skip the integrator operations.
  if (saved && solver->new_integrator_state != nullptr) {
    // The release function is stored with the pointer, so the record can be freed without the
    // solver.
    saved->integrator = {solver->new_integrator_state(solver->integrator),
                         solver->free_integrator_state};
    if (!saved->integrator) return nullptr;
  }
  return saved.release();
}

void rte_free_ode_solver_state(rte_save_ode_solver_t* saved) { delete saved; }

int rte_get_ode_solver_state(const rte_ode_solver_t* solver, rte_save_ode_solver_t* saved) {
  if (!same_method(solver, saved)) return -1;
  saved->initialize_solver = solver->initialize_solver;
  saved->need_event_update = solver->need_event_update;
  if (!saved->integrator) return 0;
  return solver->get_integrator_state(solver->integrator, saved->integrator.get());
}

int rte_set_ode_solver_state(rte_ode_solver_t* solver, const rte_save_ode_solver_t* saved) {
  if (!same_method(solver, saved)) return -1;
  // An event update that was pending when the state was saved becomes pending again.
  solver->initialize_solver = saved->initialize_solver;
  solver->need_event_update = saved->need_event_update;
  forget_indicators(*solver);
  if (!saved->integrator) return 0;
  return solver->set_integrator_state(solver->integrator, saved->integrator.get());
}

int rte_get_ode_solver_state_size(const rte_ode_solver_t* solver,
                                  const rte_save_ode_solver_t* saved, std::size_t* size) {
  // A problem without a solver has no solver record, which adds nothing and is no error.
  // Serializing refuses a null record instead, so the problem's function tests for one before that
  // call.
  if (saved == nullptr) return 0;
  if (!same_method(solver, saved)) return -1;
  ByteWriter counter;
  write_flags(*saved, counter);
  *size += counter.size();
  if (!saved->integrator) return 0;
  return solver->get_integrator_state_size(solver->integrator, saved->integrator.get(), size);
}

int rte_ode_solver_serialize_state(const rte_ode_solver_t* solver,
                                   const rte_save_ode_solver_t* saved, ByteWriter* position) {
  if (!same_method(solver, saved)) return -1;
  // The integrator's bytes precede the flags, and the reading function relies on this order.
  if (saved->integrator) {
    solver->get_serialized_integrator_state(solver->integrator, saved->integrator.get(), position);
  }
  write_flags(*saved, *position);
  return 0;
}

void rte_ode_solver_deserialize_state(const rte_ode_solver_t* solver, rte_save_ode_solver_t* saved,
                                      ByteReader* position) {
  // Covers a null solver or record as well as different methods; the record is then left as it
  // was.
  if (!position->require(same_method(solver, saved))) return;
  if (saved->integrator) {
    solver->get_deserialized_integrator_state(solver->integrator, saved->integrator.get(),
                                              position);
  }
  // The range 0 to 1 holds the only values that the solver frame itself gives these flags.
  saved->initialize_solver = position->read_within<std::int32_t>(0, 1);
  saved->need_event_update = position->read_within<std::int32_t>(0, 1);
}

}  // namespace tarnwick

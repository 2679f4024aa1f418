// Saving, restoring and serializing the ODE problem of a slave.
#include "fmi2/fmi2_cs_state.h"

#include <algorithm>
#include <optional>

#include "rte/support/log.h"

namespace tarnwick {
namespace {

// A solver block can only be written or read through a solver of its method. This is the slave's
// own problem if that has one, and otherwise a silent stand-in of the same sizes.
class BlockCodec {
 public:
  BlockCodec(const rte_ode_problem_t& own, std::optional<rte_ode_method_t> method) : own_(own) {
    if (!method || (own.ode_solver && own.ode_solver->method == *method)) return;
    silence_.is_log_category_emitted = [](rte_callbacks_t*, rte_log_category_t) { return 0; };
    log_.reset(rte_log_init(&silence_));
    if (!log_) return;
    stand_in_.reset(rte_new_ode_problem(&silence_, nullptr, rte_ode_problem_default_callbacks(),
                                        own.sizes, log_.get()));
    if (!stand_in_) return;
    std::ranges::fill(stand_in_->nominals, 1.0);
    stand_in_->ode_solver.reset(rte_new_ode_solver(stand_in_.get(), {.method = *method}));
  }

  // Without memory for a stand-in this is the slave's problem, which then refuses the block.
  const rte_ode_problem_t* problem() const { return stand_in_ ? stand_in_.get() : &own_; }

 private:
  const rte_ode_problem_t& own_;
  rte_callbacks_t silence_;
  LogHandle log_;
  OdeProblemHandle stand_in_;
};

std::optional<rte_ode_method_t> saved_method(const rte_save_ode_problem_t& saved) {
  if (!saved.has_saved_ode_solver()) return std::nullopt;
  return saved.saved_ode_solver->method;
}

}  // namespace

bool get_slave_state(const fmi2_cs_t& slave, SavedOdeProblem& saved) {
  if (!saved) saved.reset(rte_new_ode_problem_state(slave.ode_problem.get()));
  return rte_get_ode_problem_state(slave.ode_problem.get(), saved.get()) == 0;
}

bool slave_accepts(const fmi2_cs_t& slave, const SavedOdeProblem& saved) {
  return saved && can_restore(*slave.ode_problem, *saved);
}

bool set_slave_state(fmi2_cs_t& slave, const rte_save_ode_problem_t& saved) {
  rte_ode_problem_t* problem = slave.ode_problem.get();
  // An image is read by the method that this option names, and the restored parameter may have been
  // set too late to choose it.
  if (const auto method = saved_method(saved)) slave.rte.options.cs_solver = *method;
  if (!slave.rte.is_initialized) {
    problem->ode_solver.reset();
  } else if (!problem->ode_solver &&
             fmi2_enter_init_mode_cs(problem, slave.cs_data.get(), &slave.rte) != fmi2OK) {
    return false;
  }
  return rte_set_ode_problem_state(problem, &saved) == 0;
}

bool add_slave_state_size(const fmi2_cs_t& slave, const SavedOdeProblem& saved, std::size_t& size) {
  if (!saved) return false;
  const BlockCodec codec(*slave.ode_problem, saved_method(*saved));
  return rte_get_ode_problem_state_size(codec.problem(), saved.get(), &size) == 0;
}

bool serialize_slave_state(const fmi2_cs_t& slave, const SavedOdeProblem& saved, ByteWriter& out) {
  if (!saved) return false;
  const BlockCodec codec(*slave.ode_problem, saved_method(*saved));
  return rte_ode_problem_serialize_state(codec.problem(), saved.get(), &out) == 0;
}

SavedOdeProblem deserialize_slave_state(const fmi2_cs_t& slave, int cs_solver, ByteReader& in) {
  const BlockCodec codec(*slave.ode_problem, method_for(*slave.ode_problem, cs_solver));
  SavedOdeProblem saved(rte_new_ode_problem_state(codec.problem()));
  if (saved) rte_ode_problem_de_serialize_state(codec.problem(), &in, saved.get());
  in.require(slave_accepts(slave, saved));
  return saved;
}

}  // namespace tarnwick

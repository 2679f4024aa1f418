// Runs the solver frame on a system that a test describes in a few lines.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "rte/ode/ode_problem.h"
#include "rte/ode/ode_solver.h"
#include "rte/ode/ode_state.h"
#include "rte/support/byte_stream.h"
#include "tests/harness/recorded_log.h"

namespace tarnwick::test {

// A callback left empty does nothing and succeeds.
struct OdeSystem {
  using Function = std::function<int(double t, const double* y, double* result)>;

  // Its size sets the number of states.
  std::vector<double> start;
  Function derivatives;
  std::vector<double> nominals;  // When empty, all are 1.
  // The problem is created with this count, so indicators must fill exactly as many values.
  std::size_t n_indicators = 0;
  Function indicators;
  // May change the problem it is given, such as its states and its event_info.
  std::function<rte_ode_status_t(rte_ode_problem_t&)> on_event;
  std::function<int(rte_boolean* step_event, rte_boolean* terminate)> on_step;
};

// y' = 1 from 0. Every method integrates it exactly.
inline OdeSystem ramp() {
  return {{0.0}, [](double, const double*, double* rate) {
            rate[0] = 1.0;
            return 0;
          }};
}

// Gives a system one indicator.
inline OdeSystem watching(OdeSystem system, std::function<double(double t, const double* y)> g) {
  // Replaces the indicators that the system had and leaves its other parts as they were.
  system.n_indicators = 1;
  system.indicators = [g = std::move(g)](double t, const double* y, double* indicator) {
    indicator[0] = g(t, y);
    return 0;
  };
  return system;
}

inline rte_ode_solver_options_t options_for(rte_ode_method_t method, double step_size = 1e-3) {
  rte_ode_solver_options_t options = rte_ode_solver_default_options();
  options.method = method;
  // Setting both step sizes spares the caller a distinction between the two methods.
  options.euler_options.step_size = options.rk2_options.step_size = step_size;
  return options;
}

using SavedOde = std::unique_ptr<rte_save_ode_problem_t>;
using Image = std::vector<rte_byte_t>;

// A problem with its solver, which is null when it could not be created.
class OdeDriver {
 public:
  OdeDriver(OdeSystem definition, const rte_ode_solver_options_t& options, double start_time = 0.0)
      : system(std::move(definition)) {
    const std::size_t n = system.start.size();
    // The problem keeps this as its data pointer, so the driver must stay at its address while the
    // problem exists.
    problem.reset(rte_new_ode_problem(&log.callbacks, this,
                                      {derivatives, indicators, complete_step, update_event},
                                      {n, system.n_indicators}, log.get()));
    problem->time = start_time;
    problem->states = system.start;
    problem->nominals = system.nominals.empty() ? std::vector(n, 1.0) : system.nominals;
    // Created last, so that the solver is given a problem that already has its time, states and
    // nominals.
    problem->ode_solver.reset(rte_new_ode_solver(problem.get(), options));
  }
  OdeDriver(OdeSystem definition, rte_ode_method_t method, double start_time = 0.0)
      : OdeDriver(std::move(definition), options_for(method), start_time) {}

  rte_ode_solver_t* solver() const { return problem->ode_solver.get(); }
  rte_ode_status_t solve(double final_time) { return rte_ode_solver_solve(solver(), final_time); }
  // The problem was given a pointer to these callbacks, so the level can still be changed after
  // construction.
  void log_everything() { log.callbacks.log_options.log_level = kLogLevelDebug; }

  SavedOde save() const {
    SavedOde saved(rte_new_ode_problem_state(problem.get()));
    // When the state cannot be filled, the result is null and the new state is freed.
    return rte_get_ode_problem_state(problem.get(), saved.get()) == 0 ? std::move(saved) : nullptr;
  }

  bool restore(const SavedOde& saved) {
    return rte_set_ode_problem_state(problem.get(), saved.get()) == 0;
  }

  // The current state, serialized. Empty unless it has just the size that was announced.
  Image image() const {
    const SavedOde saved = save();
    std::size_t size = 0;
    rte_get_ode_problem_state_size(problem.get(), saved.get(), &size);
    Image bytes(size);
    ByteWriter out(bytes);
    rte_ode_problem_serialize_state(problem.get(), saved.get(), &out);
    return out.size() == size ? bytes : Image();
  }

  // Null when the image is refused.
  SavedOde read(const Image& bytes) const {
    // The state is made for the problem as it is now, so the same bytes may be refused once the
    // solver has been removed or exchanged.
    SavedOde saved(rte_new_ode_problem_state(problem.get()));
    ByteReader in(bytes);
    rte_ode_problem_de_serialize_state(problem.get(), &in, saved.get());
    // A short image makes the reader fail and a long one leaves bytes over, so both conditions are
    // needed.
    return in.ok() && in.remaining() == 0 ? std::move(saved) : nullptr;
  }

  // The callbacks are looked up here at each call, so a test may set them after construction. The
  // constructor alone reads start, nominals and n_indicators, and later changes to those have no
  // effect.
  OdeSystem system;
  RecordedLog log;
  // Declared after the system and the log, so it is destroyed before them and the solver can still
  // write its last messages.
  OdeProblemHandle problem;
  std::vector<double> step_times;   // The end of each accepted step.
  std::vector<double> event_times;  // Each event update.

 private:
  static OdeDriver& self(void* data) { return *static_cast<OdeDriver*>(data); }

  static int derivatives(double t, const double* y, double* rates, rte_ode_sizes_t, void* data) {
    const OdeSystem::Function& f = self(data).system.derivatives;
    return f ? f(t, y, rates) : 0;
  }

  static int indicators(double t, const double* y, double* values, rte_ode_sizes_t, void* data) {
    const OdeSystem::Function& g = self(data).system.indicators;
    return g ? g(t, y, values) : 0;
  }

  static int complete_step(rte_boolean* step_event, rte_boolean* terminate, void* data) {
    OdeDriver& driver = self(data);
    // Recorded first, so that on_step already finds the step it is asked about in the list.
    driver.step_times.push_back(driver.problem->time);
    return driver.system.on_step ? driver.system.on_step(step_event, terminate) : 0;
  }

  static rte_ode_status_t update_event(rte_ode_problem_t* at_event) {
    // This callback gets no separate data pointer, so the driver is found through the problem.
    OdeDriver& driver = self(at_event->problem_data);
    // Recorded before on_event runs, so an update that fails leaves its time as well.
    driver.event_times.push_back(at_event->time);
    return driver.system.on_event ? driver.system.on_event(*at_event) : RTE_ODE_OK;
  }
};

}  // namespace tarnwick::test

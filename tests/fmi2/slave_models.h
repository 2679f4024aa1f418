// Small models with closed-form solutions, and a slave that runs them.
#pragma once

#include <cmath>
#include <utility>

#include "fmi2/fmi2_cs.h"
#include "rte/instance/events.h"
#include "rte/instance/store.h"
#include "rte/instance/switches.h"
#include "tests/harness/test_unit.h"
#include "tests/harness/watchdog.h"

namespace tarnwick::test {

// A vessel drains by x' = feed - x from x = 1 and is refilled to 1 whenever x falls below 1/2. At
// time 1 the feed goes from 0 to 1. Its parameter is the nominal of x.
inline TestModel vessel(rte_ode_method_t method) {
  TestModel model = {.n_parameters = 1, .n_states = 1, .n_discrete_reals = 1};
  model.relations = {RTE_REL_GT};
  model.options["_cs_solver"] = method;
  model.start_values = [](rte_t* rte) {
    parameters(rte)[0] = 1.0;
    *rte_get_real_x(rte) = 1.0;
    return 0;
  };
  model.equations = [](rte_t* rte) {
    rte_real_t& x = *rte_get_real_x(rte);
    rte_real_t& feed = *rte_get_real_d(rte);
    if (rte->atEvent != RTE_FALSE) {
      rte_real_t& low = *rte_get_sw(rte);
      low = rte_turn_switch(rte, 0.5 - x, low, RTE_REL_GT);
      if (low != RTE_FALSE) {
        x = 1.0;
        rte->reinit_triggered = 1;
      }
      if (rte->atTimeEvent != RTE_FALSE) feed = 1.0;
    }
    *rte_get_real_dx(rte) = feed - x;
    return 0;
  };
  model.event_indicators = [](rte_t* rte, rte_real_t* indicators) {
    indicators[0] = 0.5 - *rte_get_real_x(rte);
    return 0;
  };
  model.state_nominals = [](rte_t* rte, rte_real_t* nominals) {
    nominals[0] = parameters(rte)[0];
    return 0;
  };
  model.next_time_event = [](rte_t* rte, rte_time_event_t* event) {
    rte_min_time_event(event, *rte_get_real_d(rte) == 0.0, 1, 1.0);
    return 0;
  };
  return model;
}

// The one refill is at ln 2, so the feed finds the level 2/e.
inline double vessel_level(double t) {
  if (t <= 1.0) return (t < std::log(2.0) ? 1.0 : 2.0) * std::exp(-t);
  return 1.0 + (2.0 * std::exp(-1.0) - 1.0) * std::exp(1.0 - t);
}

// x' = u1 + u2 + drive from x = 0. At each event the drive becomes the integer input if the Boolean
// input is true, else 0.
inline TestModel accumulator() {
  TestModel model = {.n_states = 1,
                     .n_inputs = 2,
                     .n_discrete_reals = 1,
                     .n_integer_inputs = 1,
                     .n_boolean_inputs = 1};
  model.equations = [](rte_t* rte) {
    rte_real_t& drive = *rte_get_real_d(rte);
    if (rte->atEvent != RTE_FALSE) drive = *rte_get_boolean_u(rte) * *rte_get_integer_u(rte);
    const rte_real_t* u = rte_get_real_u(rte);
    *rte_get_real_dx(rte) = u[0] + u[1] + drive;
    return 0;
  };
  return model;
}

// The model fails every evaluation once the watchdog has expired, which ends a step that would not.
inline TestModel watched(TestModel model, const Watchdog& watchdog) {
  model.equations = [&watchdog, equations = std::move(model.equations)](rte_t* rte) {
    if (watchdog.expired()) return -1;
    return equations ? equations(rte) : 0;
  };
  return model;
}

class Slave : public TestUnit {
 public:
  explicit Slave(TestModel definition) : TestUnit(std::move(definition), fmi2CoSimulation) {}

  double time() const {
    double reached = std::nan("");
    fmi2_get_real_status(c(), fmi2LastSuccessfulTime, &reached);
    return reached;
  }

  double x() const { return get(rte()->offs_real_x); }

  fmi2Status step_to(double final_time) const {
    return fmi2_do_step(c(), 0.0, final_time, fmi2True);
  }
};

}  // namespace tarnwick::test

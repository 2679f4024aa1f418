// Integrates a test model through the FMI functions, as an importer would.
#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tests/harness/test_unit.h"

namespace tarnwick::test {

// Classical Runge-Kutta with a fixed step; state events are located by bisection. Starts at time 0,
// and throws with the unit's log when a call fails.
class Simulation {
 public:
  Simulation(TestModel model, double step_size) : unit(std::move(model)), step_size_(step_size) {
    check(unit.initialize());
    x_.resize(unit.model.n_states);
    read_states();
  }

  // Takes one step, which ends early at an event.
  void step(double limit = kNoStopTime) {
    const bool timed = unit.event_info.nextEventTimeDefined;
    if (timed) limit = std::min(limit, unit.event_info.nextEventTime);
    // A step is stretched a little rather than followed by a tiny one.
    double end = time + 1.001 * step_size_ >= limit ? limit : time + step_size_;

    const std::vector<bool> signs = indicator_signs_at(time);
    const bool crossed = indicator_signs_at(end) != signs;
    for (double before = time; crossed && end - before > kEventResolution;) {
      const double middle = 0.5 * (before + end);
      (indicator_signs_at(middle) == signs ? before : end) = middle;
    }
    x_ = move_to(end);
    time = end;

    fmi2Boolean requested = fmi2False, terminate = fmi2False;
    check(fmi2_completed_integrator_step(unit.c(), fmi2True, &requested, &terminate));
    if (crossed || requested || (timed && time == unit.event_info.nextEventTime)) {
      event_times.push_back(time);
      handle_event();
    }
  }

  void run_to(double end) {
    while (time < end) step(end);
  }

  double value_at(double end, fmi2ValueReference vr) {
    run_to(end);
    return unit.get(vr);
  }

  // Makes an input jump, at an event that is not listed in `event_times`.
  void switch_input(int input, double value) {
    check(unit.set(unit.rte()->offs_real_u + input, value));
    handle_event();
  }

  TestUnit unit;
  double time = 0.0;
  std::vector<double> event_times;  // Of the events that the unit called for.

 private:
  using Vector = std::vector<double>;

  static constexpr double kEventResolution = 1e-13;

  static Vector shifted(Vector x, double h, const Vector& slope) {
    for (std::size_t i = 0; i < x.size(); ++i) x[i] += h * slope[i];
    return x;
  }

  void check(fmi2Status status) const {
    if (status != fmi2OK) throw std::runtime_error("an FMI call failed:\n" + unit.log);
  }

  void read_states() { check(fmi2_get_continuous_states(unit.c(), x_.data(), x_.size())); }

  void handle_event() {
    check(unit.handle_event());
    if (unit.event_info.valuesOfContinuousStatesChanged) read_states();
  }

  void set_point(double t, const Vector& x) const {
    check(fmi2_set_time(unit.c(), t));
    check(fmi2_set_continuous_states(unit.c(), x.data(), x.size()));
  }

  Vector slope_at(double t, const Vector& x) const {
    Vector slope(x.size());
    set_point(t, x);
    check(fmi2_get_derivatives(unit.c(), slope.data(), slope.size()));
    return slope;
  }

  // Leaves the unit at the end of a trial step, and returns the states there.
  Vector move_to(double end) const {
    const double h = end - time;
    const Vector k1 = slope_at(time, x_);
    const Vector k2 = slope_at(time + h / 2, shifted(x_, h / 2, k1));
    const Vector k3 = slope_at(time + h / 2, shifted(x_, h / 2, k2));
    const Vector k4 = slope_at(end, shifted(x_, h, k3));
    const Vector x = shifted(x_, h / 6, shifted(shifted(shifted(k1, 2, k2), 2, k3), 1, k4));
    slope_at(end, x);
    return x;
  }

  std::vector<bool> indicator_signs_at(double end) const {
    move_to(end);
    Vector indicators(unit.model.relations.size());
    check(fmi2_get_event_indicators(unit.c(), indicators.data(), indicators.size()));
    std::vector<bool> signs;
    for (const double indicator : indicators) signs.push_back(indicator > 0);
    return signs;
  }

  double step_size_;
  Vector x_;
};

}  // namespace tarnwick::test

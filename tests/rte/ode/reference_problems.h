// Problems with known solutions. The stiff ones are those of Hairer and Wanner, Solving Ordinary
// Differential Equations II, section IV.10.
#pragma once

#include <cmath>
#include <vector>

#include "tests/rte/ode/ode_driver.h"

namespace tarnwick::test {

struct ReferenceProblem {
  OdeSystem system;
  double end_time;
  std::vector<double> solution;
};

inline ReferenceProblem robertson() {
  const auto rates = [](double, const double* y, double* dy) {
    dy[0] = -0.04 * y[0] + 1e4 * y[1] * y[2];
    dy[2] = 3e7 * y[1] * y[1];
    dy[1] = -dy[0] - dy[2];
    return 0;
  };
  return {{{1.0, 0.0, 0.0}, rates, {1.0, 1e-5, 1.0}},
          40.0,
          {0.71582706872, 9.1855347646e-6, 0.28416374575}};
}

inline ReferenceProblem van_der_pol() {
  const auto rates = [](double, const double* y, double* dy) {
    dy[0] = y[1];
    dy[1] = ((1.0 - y[0] * y[0]) * y[1] - y[0]) / 1e-6;
    return 0;
  };
  return {{{2.0, 0.0}, rates}, 2.0, {1.7061677322, -0.89280970102}};
}

inline ReferenceProblem hires() {
  const auto rates = [](double, const double* y, double* dy) {
    dy[0] = -1.71 * y[0] + 0.43 * y[1] + 8.32 * y[2] + 0.0007;
    dy[1] = 1.71 * y[0] - 8.75 * y[1];
    dy[2] = -10.03 * y[2] + 0.43 * y[3] + 0.035 * y[4];
    dy[3] = 8.32 * y[1] + 1.71 * y[2] - 1.12 * y[3];
    dy[4] = -1.745 * y[4] + 0.43 * y[5] + 0.43 * y[6];
    dy[5] = -280.0 * y[5] * y[7] + 0.69 * y[3] + 1.71 * y[4] - 0.43 * y[5] + 0.69 * y[6];
    dy[6] = 280.0 * y[5] * y[7] - 1.81 * y[6];
    dy[7] = -dy[6];
    return 0;
  };
  return {{{1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0057}, rates, std::vector(8, 1e-3)},
          321.8122,
          {7.3713125733e-4, 1.4424857263e-4, 5.8887297410e-5, 1.1756513433e-3, 2.3863561988e-3,
           6.2389682527e-3, 2.8499983952e-3, 2.8500016048e-3}};
}

inline constexpr double kGravity = 9.81;
inline constexpr double kRestitution = 0.8;

// Height and velocity of a ball dropped from 1 m. Adds the time of each bounce to `bounces`.
inline OdeSystem bouncing_ball(std::vector<double>& bounces) {
  const auto rates = [](double, const double* y, double* dy) {
    dy[0] = y[1];
    dy[1] = -kGravity;
    return 0;
  };
  OdeSystem ball = watching({{1.0, 0.0}, rates}, [](double, const double* y) { return y[0]; });
  ball.on_event = [&bounces](rte_ode_problem_t& problem) {
    std::vector<double>& y = problem.states;
    if (y[0] <= 0.0 && y[1] < 0.0) {
      y[1] *= -kRestitution;
      bounces.push_back(problem.time);
    }
    return RTE_ODE_OK;
  };
  return ball;
}

// The flights after the first fall form a geometric series. The first bounce has the index 0.
inline double bounce_time(int index) {
  const double flights =
      kRestitution * (1.0 - std::pow(kRestitution, index)) / (1.0 - kRestitution);
  return std::sqrt(2.0 / kGravity) * (1.0 + 2.0 * flights);
}

}  // namespace tarnwick::test

// The square systems, with their standard starts, of J. J. More, B. S. Garbow and K. E. Hillstrom,
// "Testing unconstrained optimization software", ACM TOMS 7 (1981). Ten variables where the size is
// free.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <numeric>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/rte/blocks/test_block.h"

namespace tarnwick::test {

struct NonlinearSystem {
  std::string name;  // Fit for the name of a test.
  std::vector<double> start;
  void (*residual)(In x, Out f);

  // The Euclidean norm of the residual at x; NaN if any entry is.
  double residual_norm(In x) const {
    std::vector<double> f(start.size());
    residual(x, f);
    return std::sqrt(std::inner_product(f.begin(), f.end(), f.begin(), 0.0));
  }

  friend void PrintTo(const NonlinearSystem& system, std::ostream* out) { *out << system.name; }
};

namespace systems {

inline int size_of(In x) { return static_cast<int>(x.size()); }
inline double cube(double x) { return x * x * x; }
// The i-th interior point, from 0, of a uniform grid with n such points on [0, 1].
inline double grid(int i, int n) { return (i + 1.0) / (n + 1); }
inline double entry_or_zero(In x, int i) { return i >= 0 && i < size_of(x) ? x[i] : 0.0; }

inline void rosenbrock(In x, Out f) {
  f[0] = 1 - x[0];
  f[1] = 10 * (x[1] - x[0] * x[0]);
}

inline void freudenstein_roth(In x, Out f) {
  f[0] = -13 + x[0] + ((5 - x[1]) * x[1] - 2) * x[1];
  f[1] = -29 + x[0] + ((x[1] + 1) * x[1] - 14) * x[1];
}

inline void powell_singular(In x, Out f) {
  f[0] = x[0] + 10 * x[1];
  f[1] = std::sqrt(5.0) * (x[2] - x[3]);
  f[2] = std::pow(x[1] - 2 * x[2], 2);
  f[3] = std::sqrt(10.0) * std::pow(x[0] - x[3], 2);
}

inline void powell_badly_scaled(In x, Out f) {
  f[0] = 1e4 * x[0] * x[1] - 1;
  f[1] = std::exp(-x[0]) + std::exp(-x[1]) - 1.0001;
}

inline void wood(In x, Out f) {
  const double first = x[1] - x[0] * x[0];
  const double second = x[3] - x[2] * x[2];
  f[0] = -200 * x[0] * first - (1 - x[0]);
  f[1] = 200 * first + 20.2 * (x[1] - 1) + 19.8 * (x[3] - 1);
  f[2] = -180 * x[2] * second - (1 - x[2]);
  f[3] = 180 * second + 20.2 * (x[3] - 1) + 19.8 * (x[1] - 1);
}

inline void helical_valley(In x, Out f) {
  double turns = std::copysign(0.25, x[1]);
  if (x[0] != 0) turns = std::atan(x[1] / x[0]) / (2 * std::numbers::pi) + (x[0] < 0 ? 0.5 : 0.0);
  f[0] = 10 * (x[2] - 10 * turns);
  f[1] = 10 * (std::hypot(x[0], x[1]) - 1);
  f[2] = x[2];
}

// The errors of the equal-weight quadrature with nodes x for the shifted Chebyshev polynomials.
inline void chebyquad(In x, Out f) {
  const int n = size_of(x);
  for (int k = 1; k <= n; ++k) f[k - 1] = k % 2 == 0 ? 1.0 / (k * k - 1) : 0.0;
  for (const double node : x) {
    const double t = 2 * node - 1;
    double previous = 1;
    double current = t;
    for (double& error : f) {
      error += current / n;
      const double next = 2 * t * current - previous;
      previous = current;
      current = next;
    }
  }
}

inline void brown_almost_linear(In x, Out f) {
  const int n = size_of(x);
  const double sum = std::accumulate(x.begin(), x.end(), 0.0);
  for (int i = 0; i < n - 1; ++i) f[i] = x[i] + sum - (n + 1);
  f[n - 1] = std::accumulate(x.begin(), x.end(), 1.0, std::multiplies()) - 1;
}

inline void discrete_boundary_value(In x, Out f) {
  const int n = size_of(x);
  const double h = grid(0, n);
  for (int i = 0; i < n; ++i) {
    f[i] = 2 * x[i] - entry_or_zero(x, i - 1) - entry_or_zero(x, i + 1) +
           h * h * cube(x[i] + grid(i, n) + 1) / 2;
  }
}

inline void discrete_integral_equation(In x, Out f) {
  const int n = size_of(x);
  for (int i = 0; i < n; ++i) {
    double integral = 0;
    for (int j = 0; j < n; ++j) {
      const double kernel = grid(std::min(i, j), n) * (1 - grid(std::max(i, j), n));
      integral += kernel * cube(x[j] + grid(j, n) + 1);
    }
    f[i] = x[i] + grid(0, n) * integral / 2;
  }
}

inline void trigonometric(In x, Out f) {
  const int n = size_of(x);
  double cosines = 0;
  for (const double angle : x) cosines += std::cos(angle);
  for (int i = 0; i < n; ++i) f[i] = n - cosines + (i + 1) * (1 - std::cos(x[i])) - std::sin(x[i]);
}

inline void variably_dimensioned(In x, Out f) {
  const int n = size_of(x);
  double sum = 0;
  for (int j = 0; j < n; ++j) sum += (j + 1) * (x[j] - 1);
  for (int i = 0; i < n; ++i) f[i] = x[i] - 1 + (i + 1) * sum * (1 + 2 * sum * sum);
}

inline void broyden_tridiagonal(In x, Out f) {
  for (int i = 0; i < size_of(x); ++i) {
    f[i] = (3 - 2 * x[i]) * x[i] - entry_or_zero(x, i - 1) - 2 * entry_or_zero(x, i + 1) + 1;
  }
}

inline void broyden_banded(In x, Out f) {
  for (int i = 0; i < size_of(x); ++i) {
    f[i] = x[i] * (2 + 5 * x[i] * x[i]) + 1;
    for (int j = i - 5; j <= i + 1; ++j) {
      if (j != i) f[i] -= entry_or_zero(x, j) * (1 + entry_or_zero(x, j));
    }
  }
}

template <class Entry>
std::vector<double> tabulate(int n, const Entry& entry) {
  std::vector<double> values(n);
  for (int i = 0; i < n; ++i) values[i] = entry(i, n);
  return values;
}

}  // namespace systems

// All the systems but those named. Chebyquad8 alone has no root.
inline std::vector<NonlinearSystem> nonlinear_systems_except(
    std::initializer_list<std::string_view> excluded) {
  using namespace systems;
  constexpr int kSize = 10;
  const auto parabola = [](int i, int n) { return grid(i, n) * (grid(i, n) - 1); };
  const auto ramp = [](int i, int n) { return 1 - (i + 1.0) / n; };
  std::vector<NonlinearSystem> all = {
      {"Rosenbrock", {-1.2, 1}, rosenbrock},
      {"FreudensteinRoth", {0.5, -2}, freudenstein_roth},
      {"PowellSingular", {3, -1, 0, 1}, powell_singular},
      {"PowellBadlyScaled", {0, 1}, powell_badly_scaled},
      {"Wood", {-3, -1, -3, -1}, wood},
      {"HelicalValley", {-1, 0, 0}, helical_valley},
      {"Chebyquad5", tabulate(5, grid), chebyquad},
      {"Chebyquad7", tabulate(7, grid), chebyquad},
      {"Chebyquad8", tabulate(8, grid), chebyquad},
      {"Chebyquad9", tabulate(9, grid), chebyquad},
      {"BrownAlmostLinear", std::vector(kSize, 0.5), brown_almost_linear},
      {"DiscreteBoundaryValue", tabulate(kSize, parabola), discrete_boundary_value},
      {"DiscreteIntegralEquation", tabulate(kSize, parabola), discrete_integral_equation},
      {"Trigonometric", std::vector(kSize, 1.0 / kSize), trigonometric},
      {"VariablyDimensioned", tabulate(kSize, ramp), variably_dimensioned},
      {"BroydenTridiagonal", std::vector(kSize, -1.0), broyden_tridiagonal},
      {"BroydenBanded", std::vector(kSize, -1.0), broyden_banded},
  };
  std::erase_if(all, [&](const NonlinearSystem& system) {
    return std::ranges::find(excluded, system.name) != excluded.end();
  });
  return all;
}

inline NonlinearSystem nonlinear_system(std::string_view name) {
  const std::vector<NonlinearSystem> all = nonlinear_systems_except({});
  return all.at(std::ranges::find(all, name, &NonlinearSystem::name) - all.begin());
}

// Systems without a root, whose |f| is least near the start or, for the shifted ones, on the way
// from it.
inline std::vector<NonlinearSystem> rootless_systems() {
  return {
      {"ParabolaAboveZero", {1}, [](In x, Out f) { f[0] = x[0] * x[0] + 1; }},
      {"ShiftedParabolaAboveZero", {1}, [](In x, Out f) { f[0] = std::pow(x[0] - 300, 2) + 1; }},
      {"ScaledParabolaAboveZero",
       {1},
       [](In x, Out f) { f[0] = 1e6 * (std::pow(x[0] - 5, 2) + 1); }},
      {"ScaledShiftedParabolaAboveZero",
       {0},
       [](In x, Out f) { f[0] = 1e-3 * (std::pow(x[0] - 1e4, 2) + 1); }},
      {"ParaboloidAboveZero",
       {1, 2},
       [](In x, Out f) {
         f[0] = x[0] * x[0] + x[1] * x[1] + 1;
         f[1] = x[0] - x[1];
       }},
      {"DisjointCircles",
       {1, 1},
       [](In x, Out f) {
         f[0] = x[0] * x[0] + x[1] * x[1] - 1;
         f[1] = (x[0] - 3) * (x[0] - 3) + x[1] * x[1] - 1;
       }},
      {"ShiftedParaboloidAboveZero",
       {0, 0},
       [](In x, Out f) {
         f[0] = std::pow(x[0] - 1e4, 2) + std::pow(x[1] - 1e4, 2) + 1;
         f[1] = x[0] - x[1];
       }},
  };
}

// Systems without a root, on the way to whose least |f| the iterates may go far from the start.
// Where the scales follow the iterates, a residual then shrinks in their units. The parallel lines
// take their least |f| all along a line, which a step may follow anywhere.
inline std::vector<NonlinearSystem> distant_rootless_systems() {
  return {
      {"FarParabolaAboveZero", {0}, [](In x, Out f) { f[0] = std::pow(x[0] - 1e5, 2) + 1; }},
      {"ShiftedParabolaJustAboveZero",
       {0},
       [](In x, Out f) { f[0] = std::pow(x[0] - 1e4, 2) + 1e-4; }},
      {"ScaledShiftedParaboloidAboveZero",
       {2e7, -2e7},
       [](In x, Out f) {
         f[0] = 1e-4 * (std::pow(x[0] - 1e7, 2) + std::pow(x[1] - 1e7, 2) + 1e3);
         f[1] = x[0] - x[1];
       }},
      {"InconsistentLines",
       {3, -1},
       [](In x, Out f) {
         f[0] = x[0] + x[1] - 1;
         f[1] = x[0] + x[1] + 1;
       }},
      {"InconsistentScaledLines",
       {0, 0},
       [](In x, Out f) {
         f[0] = 2 * x[0] - x[1] - 1;
         f[1] = 1e3 * (2 * x[0] - x[1] + 1);
       }},
  };
}

// Systems without a root at a point of which a difference gives a huge slope, so that a residual of
// order one is tiny beside it: a step that the increment crosses, and kinks.
inline std::vector<NonlinearSystem> steep_rootless_systems() {
  return {
      {"StepEnteredFromBelow", {1 - 5e-9}, [](In x, Out f) { f[0] = x[0] < 1 ? 1 : 2; }},
      {"KinkAboveZero", {0}, [](In x, Out f) { f[0] = 1 + 1e8 * std::abs(x[0] - 1); }},
      {"KinkAboveZeroFromNearIt",
       {0.99999999},
       [](In x, Out f) { f[0] = 1 + 1e8 * std::abs(x[0] - 1); }},
      {"KinkedPlaneAboveZero",
       {0, 0},
       [](In x, Out f) {
         f[0] = 1 + 1e8 * (std::abs(x[0] - 1) + std::abs(x[1] - 1));
         f[1] = x[0] - x[1];
       }},
  };
}

// Every system above without a root. The least |f| of each is at least 1e-4.
inline std::vector<NonlinearSystem> all_rootless_systems() {
  std::vector<NonlinearSystem> all = rootless_systems();
  for (auto table : {distant_rootless_systems, steep_rootless_systems}) {
    for (NonlinearSystem& system : table()) all.push_back(std::move(system));
  }
  return all;
}

// The cycle x_i - x_(i+1) = 0, i < n, and x_n^2 - x_1^2 + 1 = 0: the first n - 1 make x_1 = x_n,
// and the last then reads 1 = 0. From (1, 1.01, 1.02, ...) the iterates drift off along x_i = x_j,
// where the residual falls as 1 / |x| while the terms |J| |x| grow as x^2. It has no root, but
// points far enough off where |f| is below any tolerance.
inline NonlinearSystem drifting_cycle(int n) {
  return {"DriftingCycle" + std::to_string(n),
          systems::tabulate(n, [](int i, int) { return 1 + 0.01 * i; }), [](In x, Out f) {
            const std::size_t last = x.size() - 1;
            for (std::size_t i = 0; i < last; ++i) f[i] = x[i] - x[i + 1];
            f[last] = x[last] * x[last] - x[0] * x[0] + 1;
          }};
}

// The largest |f_i| at x; NaN if any entry is.
inline double largest_residual(const NonlinearSystem& system, In x) {
  std::vector<double> f(x.size());
  system.residual(x, f);
  double largest = 0;
  for (const double entry : f) {
    if (!(std::abs(entry) <= largest)) largest = std::abs(entry);
  }
  return largest;
}

inline BlockDefinition definition_of(const NonlinearSystem& system) {
  return {.start = system.start, .residual = always_succeeding(system.residual)};
}

}  // namespace tarnwick::test

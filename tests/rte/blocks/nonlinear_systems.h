// The square systems, with their standard starts, of J. J. More, B. S. Garbow and K. E. Hillstrom,
// "Testing unconstrained optimization software", ACM TOMS 7 (1981). Ten variables where the size is
// free.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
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

// Systems without a root whose least |f| lies so far off that Newton steps from a point on the way
// shrink |f| as steadily as at a double root, until it nears its least value.
inline std::vector<NonlinearSystem> far_rootless_systems() {
  return {
      {"VeryFarParabolaAboveZero", {0}, [](In x, Out f) { f[0] = std::pow(x[0] - 1e8, 2) + 1; }},
      {"FarParabolaJustAboveZero",
       {0, 0},
       [](In x, Out f) {
         f[0] = std::pow(x[0] - 1e6, 2) + 1e-3;
         f[1] = x[1] - x[0];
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
      // The part of the change that is not linear in a move across a high step is as large as
      // the noise of a residual deep within it, and that beside a kink whose slope grows 1e4-fold
      // as large at the least distances as well.
      {"HighStepEnteredFromBelow", {1 - 5e-9}, [](In x, Out f) { f[0] = x[0] < 1 ? 1 : 100; }},
      {"SteeperKinkedPlaneAboveZero",
       {0, 0},
       [](In x, Out f) {
         f[0] = 1 + 1e8 * std::max(x[0] - 1, 0.0) + 1e4 * std::max(1 - x[0], 0.0) +
                1e8 * std::abs(x[1] - 1);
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

// A system with a root known in closed form, and how near a solve that accepts a point is to get
// to it.
struct RootedSystem {
  NonlinearSystem system;
  std::vector<double> root;
  double distance;  // The largest |x_j - root_j| of an accepted point.
  // Whether the solver itself stops short of the root under these options, before any check.
  bool (*stops_short)(const rte_block_solver_options_t& options) = nullptr;
  // Whether the check is known not to confirm the root under these options.
  bool (*unconfirmed)(const rte_block_solver_options_t& options) = nullptr;

  friend void PrintTo(const RootedSystem& rooted, std::ostream* out) { *out << rooted.system.name; }
};

namespace systems {

// The volume of a cylinder of radius r and length L with hemispherical ends, less a given volume,
// as a tank is sized: 90028827 m3 in a radius of 1.1869871 m makes L 2e7 times its nominal, and
// the residual's terms grow with it.
constexpr double kLongTankVolume = 90028827;
constexpr double kLongTankRadius = 1.1869871;
inline double long_tank_length() {
  const double r = kLongTankRadius;
  return (kLongTankVolume - 4 * std::numbers::pi * r * r * r / 3) / (std::numbers::pi * r * r);
}
inline void long_tank(In x, Out f) {
  const double r = x[0];
  f[0] = std::numbers::pi * r * r * (x[1] + 4 * r / 3) - kLongTankVolume;
  f[1] = r - kLongTankRadius;
}

// The m-fold root 1 of size (x - 1)^m.
template <int M, double Size>
void multiple_root(In x, Out f) {
  f[0] = Size * std::pow(x[0] - 1, M);
}

// 1e12 (a^2 + b) and 1e12 (a^2 - b), a = x_0 - 1, b = x_1 - 1: the Jacobian is singular at the
// root (1, 1), where a Newton step halves a.
inline void singular_pair(In x, Out f) {
  const double a = x[0] - 1;
  const double b = x[1] - 1;
  f[0] = 1e12 * (a * a + b);
  f[1] = 1e12 * (a * a - b);
}

// A deterministic noise in [-1, 1] from the bits of x, as a residual computed through inner
// iterations with a tolerance carries.
inline double noise(In x, int salt) {
  std::uint64_t hash = 0x9e3779b97f4a7c15ULL * static_cast<std::uint64_t>(salt + 1);
  for (const double value : x) {
    hash ^= std::bit_cast<std::uint64_t>(value) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
  }
  return static_cast<double>(hash >> 11) * 0x1p-52 - 1;
}

// x_0 + x_1 = 3 and x_0 x_1 = 2, whose terms carry a relative noise of `Noise`; the root from
// (0.5, 2.5) is (1, 2).
template <double Noise>
void noisy_sum_and_product(In x, Out f) {
  f[0] = 1e6 * ((x[0] + x[1]) * (1 + Noise * noise(x, 0)) - 3);
  f[1] = 1e6 * (x[0] * x[1] * (1 + Noise * noise(x, 1)) - 2);
}

// The same system, each residual times 1 + `Noise` eta(x): the noise is relative to the residual
// itself, so that it vanishes at the root but spoils the differences beside it.
template <double Noise>
void sum_and_product_with_noisy_residuals(In x, Out f) {
  f[0] = 1e6 * (x[0] + x[1] - 3) * (1 + Noise * noise(x, 0));
  f[1] = 1e6 * (x[0] * x[1] - 2) * (1 + Noise * noise(x, 1));
}

// g(x_0) + x_1 = 2 and x_1 - 2 = g(x_0) / 2, so g(x_0) = 0: the root is (1, 2). g = x_0 - 1,
// whose slope changes by `Change` at 1 + `Kink`, so that a difference near the root crosses the
// kink.
template <double Kink, double Change>
void kink_beside_root(In x, Out f) {
  const double g = x[0] - 1 + Change * std::max(x[0] - 1 - Kink, 0.0);
  f[0] = 1e6 * (g + x[1] - 2);
  f[1] = 1e6 * (x[1] - 2 - g / 2);
}

// A published system F, times Size.
template <void (*F)(In, Out), double Size>
void rescaled(In x, Out f) {
  F(x, f);
  for (double& entry : f) entry *= Size;
}

// The root of Powell's badly scaled function: x_0 x_1 = 1e-4 and exp(-x_0) + exp(-x_1) = 1.0001,
// by bisection of the second with x_1 = 1e-4 / x_0 on the branch x_0 < x_1.
inline std::vector<double> powell_badly_scaled_root() {
  const auto g = [](double x0) { return std::exp(-x0) + std::exp(-1e-4 / x0) - 1.0001; };
  double low = 1e-6;
  double high = 1e-2;
  for (int i = 0; i < 200; ++i) {
    const double middle = (low + high) / 2;
    (g(middle) < 0 ? low : high) = middle;
  }
  return {low, 1e-4 / low};
}

// Brent brackets a root by a sign change, which one of even multiplicity has not; and steepest
// descent first stops where the residual is flat beside it.
inline bool stops_short_of_an_even_root(const rte_block_solver_options_t& options) {
  return options.use_Brent_in_1d_flag != 0 ||
         options.experimental(rte_block_solver_experimental_steepest_descent_first);
}
inline bool stops_short_descending_first(const rte_block_solver_options_t& options) {
  return options.experimental(rte_block_solver_experimental_steepest_descent_first);
}
inline bool stops_short_by_residual_alone(const rte_block_solver_options_t& options) {
  return options.solver_exit_criterion_mode == rte_exit_criterion_residual ||
         stops_short_descending_first(options);
}
// The step-and-residual criterion ends at a step as small as the noise, or a kink, makes it.
inline bool stops_short_by_step_and_residual(const rte_block_solver_options_t& options) {
  return options.solver_exit_criterion_mode == rte_exit_criterion_step_residual;
}
// Broyden's secant J at the point follows the noise of the residual, and Newton steps by it, even
// corrected along them, do not bring a residual whose noise is 1e-10 of its terms steadily nearer
// zero; nor do the points beside it show that it lies within its noise.
inline bool is_unconfirmed_by_secant_updates(const rte_block_solver_options_t& options) {
  return options.jacobian_update_mode == rte_broyden_jacobian_update_mode;
}
// Given residual nominals of 1 hold the noisy residual to 1e-6 of its own units.
inline bool stops_short_by_given_nominals(const rte_block_solver_options_t& options) {
  return options.residual_equation_scaling_mode == rte_residual_scaling_manual ||
         options.residual_equation_scaling_mode == rte_residual_scaling_hybrid;
}

}  // namespace systems

// Systems with a root that a solve is to accept, where a residual above the tolerance of its
// nominal passes only by its slope or terms: a long tank, whose length lies far beyond its nominal
// with terms that grew with it; multiple roots, at which a Newton step leaves (1 - 1/m)^m of the
// residual; residuals at their noise floor; a kink beside the root; and published problems whose
// residuals are 1e8 times their own. A root of multiplicity m within the tolerance of its terms may
// lie its m-th root further off: 1e-3 for the singular pair.
inline std::vector<RootedSystem> rooted_systems() {
  using namespace systems;
  const double length = long_tank_length();
  return {
      {{"LongTank", {1, 1}, long_tank}, {kLongTankRadius, length}, 1e-5 * length},
      {{"LongTankLength",
        {1},
        [](In x, Out f) {
          const double r = kLongTankRadius;
          f[0] = std::numbers::pi * r * r * (x[0] + 4 * r / 3) - kLongTankVolume;
        }},
       {length},
       1e-5 * length},
      {{"DoubleRoot", {3}, multiple_root<2, 1e12>}, {1}, 1e-5, stops_short_of_an_even_root},
      {{"DoubleRootAtZero", {3}, [](In x, Out f) { f[0] = 1e12 * x[0] * x[0]; }},
       {0},
       1e-5,
       stops_short_of_an_even_root},
      {{"SingularPair", {3, 3}, singular_pair}, {1, 1}, 1e-3},
      {{"NoiseOf1e-12", {0.5, 2.5}, noisy_sum_and_product<1e-12>},
       {1, 2},
       1e-6,
       stops_short_by_step_and_residual},
      {{"NoiseOf1e-10", {0.5, 2.5}, noisy_sum_and_product<1e-10>},
       {1, 2},
       1e-6,
       stops_short_by_given_nominals,
       is_unconfirmed_by_secant_updates},
      {{"NoiseOf1e-9", {0.5, 2.5}, noisy_sum_and_product<1e-9>},
       {1, 2},
       1e-6,
       stops_short_by_given_nominals},
      {{"ResidualNoiseOf1e-12", {0.5, 2.5}, sum_and_product_with_noisy_residuals<1e-12>},
       {1, 2},
       1e-6},
      {{"ResidualNoiseOf1e-10", {0.5, 2.5}, sum_and_product_with_noisy_residuals<1e-10>},
       {1, 2},
       1e-6},
      {{"ResidualNoiseOf1e-8", {0.5, 2.5}, sum_and_product_with_noisy_residuals<1e-8>},
       {1, 2},
       1e-6},
      {{"KinkAt1e-10BesideTheRoot", {0, 0}, kink_beside_root<1e-10, 3.0>}, {1, 2}, 1e-6},
      {{"KinkAt1e-8BesideTheRoot", {0, 0}, kink_beside_root<1e-8, 3.0>}, {1, 2}, 1e-6},
      {{"KinkAt1e-10AboveTheRoot", {2, 3}, kink_beside_root<1e-10, 3.0>}, {1, 2}, 1e-6},
      {{"KinkAt1e-8AboveTheRoot", {2, 3}, kink_beside_root<1e-8, 3.0>}, {1, 2}, 1e-6},
      {{"FlatteningKinkAt1e-10AboveTheRoot", {2, 3}, kink_beside_root<1e-10, -0.75>},
       {1, 2},
       1e-6,
       stops_short_by_step_and_residual},
      {{"SteepeningKinkAt1e-8AboveTheRoot", {2, 3}, kink_beside_root<1e-8, 15.0>}, {1, 2}, 1e-6},
      {{"PowellSingularOfLargeSize", {3, -1, 0, 1}, rescaled<powell_singular, 1e8>},
       {0, 0, 0, 0},
       1e-2,
       stops_short_by_residual_alone},
      {{"HelicalValleyOfLargeSize", {-1, 0, 0}, rescaled<helical_valley, 1e8>}, {1, 0, 0}, 1e-5},
      {{"PowellBadlyScaledOfLargeSize", {0, 1}, rescaled<powell_badly_scaled, 1e8>},
       powell_badly_scaled_root(),
       1e-5,
       stops_short_descending_first},
  };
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

// Everything that the Radau IIA integrator keeps. All of it is sized at set-up.
#pragma once

#include <array>
#include <limits>
#include <vector>

#include "radau5/radau5_io.h"
#include "rte/support/dense_matrix.h"

namespace tarnwick {

struct radau_inputs_t {
  int nmax = 100000;               // Steps since the last re-initialization.
  int nmax_newton = 7;             // Newton iterations in a step.
  bool newton_start_zero = false;  // Otherwise the last step is extrapolated.
  bool pred_step_control = true;   // Otherwise the controller is the classical one.
  bool hmax_set = false;           // Otherwise each call derives `hmax` from its interval.
  bool fnewt_set = false;          // Otherwise each call derives `fnewt` from its tolerance.
  double step_size_safety = 0.9;
  double uround = 1e-16;            // The rounding unit.
  double theta_jac_recomp = 0.001;  // A slower Newton contraction asks for a new Jacobian.
  double fnewt = 0.001;             // Where Newton stops, as a part of the error tolerance.
  double quot1 = 1.0, quot2 = 1.2;  // A ratio new/old in this range keeps the old step size.
  double hmax = 0.0;
  double fac_lower = 5.0, fac_upper = 0.125;  // The bounds of the ratio old/new.
};

struct radau_stats_t {
  int nfcn = 0;  // Without the evaluations for difference quotients.
  int njac = 0;
  int nsteps = 0;
  int naccpt = 0;
  int nreject = 0;    // By the error test, once a step has been accepted.
  int ludecomps = 0;  // Pairs of a real and a complex factorization.
  int lusolves = 0;   // Such pairs of solves.
};

struct radau_linsol_mem_t {
  DenseMatrix jac;       // J = df/dy.
  DenseMatrix e1;        // The factors of fac1 I - J.
  DenseMatrix e2r, e2i;  // Those of (alphn + i betan) I - J.
  std::vector<int> ip1, ip2;
};

// What one call leaves for the next, besides the matrices and the counters.
struct RadauHistory {
  static constexpr double kLeastRememberedError = 0.01;

  bool jac_is_fresh = false;  // The Jacobian is that of the point where the step starts.
  bool new_jac_req = true;
  double h_old = 0.0;                     // The last accepted step,
  double erracc = kLeastRememberedError;  // and its error.
  double faccon = 1.0;                    // theta / (1 - theta), for the Newton contraction theta.
  double fac1 = 0.0, alphn = 0.0, betan = 0.0;  // The shifts of the factorized matrices.
};

struct radau_mem_t : RadauHistory {
  int n = 0;
  std::vector<double> z1, z2, z3;  // The stage values less y; in between, Newton corrections.
  std::vector<double> f1, f2, f3;  // The same increments in the basis that decouples the stages.
  std::vector<double> y0;          // f where the step starts.
  std::vector<double> rtol, atol;  // The tolerances for the error estimate.
  std::vector<double> scal;        // The error that each component may have.
  std::vector<double> werr;        // The estimated error over `scal`.

  // The collocation polynomial of the accepted step of length `hsol` that ends at `xsol`, in four
  // columns: the state at the end, which is scratch during a step, and three divided differences.
  DenseMatrix cont;
  double xsol = 0.0, hsol = 0.0;
  bool _dense_output_valid = false;

  radau_linsol_mem_t lin_sol;
  radau_inputs_t input;
  radau_stats_t stats;
  std::array<char, 256> err_log{};
};

namespace radau5 {

// Leaves a text in `err_log` and returns `result`.
[[gnu::format(printf, 3, 4)]] RadauResult report(radau_mem_t& mem, RadauResult result,
                                                 const char* format, ...);

// Saturates, because a restored counter can have any value.
inline void count(int& counter) {
  if (counter < std::numeric_limits<int>::max()) ++counter;
}

}  // namespace radau5
}  // namespace tarnwick

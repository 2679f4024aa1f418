// The numerics of a single Radau IIA step: its matrices, its stage equations, its error estimate
// and its collocation polynomial.
#pragma once

#include <span>

#include "radau5/radau5.h"
#include "radau5/radau5_memory.h"

namespace tarnwick::radau5 {

struct System {
  FP_CB_f fcn;
  void* fcn_context;
  FP_CB_jac jac;  // Null for difference quotients.
  void* jac_context;
};

// What follows a failure that says nothing about a better step size.
inline constexpr double kRetryFactor = 0.5;

// In both outcomes, `failure` is the result of a callback. Unless it is 0, the rest means nothing.
struct NewtonOutcome {
  int failure = 0;
  bool converged = false;
  double step_factor = kRetryFactor;  // For the next attempt, if it has not converged.
  int newt = 0;                       // The number of iterations.
  double theta = 0.0;                 // By how much an iteration shrinks the correction.
};

struct ErrorEstimate {
  int failure = 0;
  double err = 0.0;  // In units of the tolerance. May be NaN.
};

// An attempt at a step of size h from (x, y). It works in the memory's vectors and leaves y as it
// is until `accept`. The methods are listed in the order of their use.
class Collocation {
 public:
  Collocation(radau_mem_t& mem, const System& system, double x, std::span<double> y, double h)
      : mem_(mem), system_(system), x_(x), y_(y), h_(h) {}

  // Fill `y0` and `jac` for (x, y), and return the result of a callback.
  int evaluate_start();
  int evaluate_jacobian();

  // Returns 0, or the step at which an elimination has found its matrix singular.
  int factorize();

  // The starting values of the stages: y itself, or the polynomial of the last accepted step, whose
  // size was `hold`.
  void start_from_zero();
  void start_from_last_step(double hold);

  NewtonOutcome solve_stages();

  // With `cautious`, an estimate that fails the error test is refined at the cost of an evaluation.
  ErrorEstimate estimate_error(bool cautious);

  // Moves y to the end of the step, and stores the step's polynomial in `cont`.
  void accept();

 private:
  std::span<double> scratch() { return mem_.cont.column(0); }
  int evaluate(double x, std::span<const double> y, std::span<double> ydot);
  int evaluate_displaced(double x, std::span<const double> displacement, std::span<double> ydot);
  int difference_column(int i);
  int evaluate_stages();
  double correction_norm() const;
  void apply_correction();
  double _estrad(std::span<const double> slope);

  radau_mem_t& mem_;
  const System& system_;
  const double x_;
  const std::span<double> y_;
  const double h_;
};

// Component i of the stored polynomial less its value at the end of the step. `s` is measured in
// steps from that end, so the step starts at -1.
double polynomial_increment(const radau_mem_t& mem, int i, double s);

}  // namespace tarnwick::radau5

// The stage increments z_k = Y_k - y solve z = h (A x I) f(x + c h, y + z). In the basis T, the
// inverse of A has one real eigenvalue and one complex pair, so a simplified Newton iteration needs
// one real and one complex system of size n in place of a system of size 3n.
#include "radau5/radau5_collocation.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "radau5/radau5_lu.h"

namespace tarnwick::radau5 {
namespace {

struct radau_math_const_t {
  // The nodes are (4 -+ sqrt 6) / 10 and 1.
  double c1 = 0.15505102572168222, c2 = 0.6449489742783178;
  double c1mc2 = c1 - c2, c1m1 = c1 - 1.0, c2m1 = c2 - 1.0;
  // The weights of the error estimate: (-13 -+ 7 sqrt 6) / 3 and -1/3.
  double dd1 = -10.048809399827414, dd2 = 1.382142733160748, dd3 = -1.0 / 3.0;
  // The eigenvalues of the inverse of A are u1 and alph +- i beta.
  double u1 = 3.6378342527444962, alph = 2.6810828736277523, beta = 3.0504301992474105;
};
constexpr radau_math_const_t mconst;

using Triple = std::array<double, 3>;  // One component of the three stages.
using Transformation = std::array<Triple, 3>;

constexpr Transformation kT = {{{0.09123239487089295, -0.1412552950209542, -0.030029194105147424},
                                {0.241717932707107, 0.20412935229379994, 0.3829421127572619},
                                {0.966048182615093, 1.0, 0.0}}};
constexpr Transformation kTInverse = {
    {{4.325579890063155, 0.33919925181580984, 0.5417705399358749},
     {-4.178718591551905, -0.32768282076106237, 0.47662355450055044},
     {-0.5028726349457868, 2.571926949855605, -0.5960392048282249}}};

// A smaller state is perturbed as if it had this size.
constexpr double kLeastPerturbedMagnitude = 1e-5;

// Moves the remembered convergence rate toward 1 at each step, so that it must be earned again.
constexpr double kRateMemoryExponent = 0.8;
constexpr double kDivergentContraction = 0.99;
// For the step after an iteration that was too slow.
constexpr double kSlowIterationSafety = 0.8;
constexpr double kLargestShortfall = 20.0;

constexpr double kLeastError = 1e-10;

using Stages = std::array<std::span<double>, 3>;

Stages z_of(radau_mem_t& mem) { return {mem.z1, mem.z2, mem.z3}; }
Stages f_of(radau_mem_t& mem) { return {mem.f1, mem.f2, mem.f3}; }

// `to` may be `from`.
void change_basis(const Transformation& matrix, const Stages& from, const Stages& to) {
  for (std::size_t i = 0; i < from[0].size(); ++i) {
    const Triple v = {from[0][i], from[1][i], from[2][i]};
    for (int k = 0; k < 3; ++k) {
      to[k][i] = matrix[k][0] * v[0] + matrix[k][1] * v[1] + matrix[k][2] * v[2];
    }
  }
}

double square(double value) { return value * value; }

// result = shift I - J.
void shift_jacobian(const DenseMatrix& jac, double shift, DenseMatrix& result) {
  std::ranges::transform(jac.values(), result.data(), [](double entry) { return -entry; });
  for (int i = 0; i < jac.rows(); ++i) result(i, i) += shift;
}

int _decomr(radau_linsol_mem_t& lin, double fac1) {
  shift_jacobian(lin.jac, fac1, lin.e1);
  return _dec(lin.e1, lin.ip1);
}

int _decomc(radau_linsol_mem_t& lin, double alphn, double betan) {
  shift_jacobian(lin.jac, alphn, lin.e2r);
  lin.e2i.set_to_zero();
  for (int i = 0; i < lin.e2i.rows(); ++i) lin.e2i(i, i) = betan;
  return _decc(lin.e2r, lin.e2i, lin.ip2);
}

// Turns the transformed derivatives in z into the Newton correction of f.
void _slvrad(radau_mem_t& mem) {
  for (int i = 0; i < mem.n; ++i) {
    mem.z1[i] -= mem.fac1 * mem.f1[i];
    mem.z2[i] = mem.z2[i] - mem.alphn * mem.f2[i] + mem.betan * mem.f3[i];
    mem.z3[i] = mem.z3[i] - mem.alphn * mem.f3[i] - mem.betan * mem.f2[i];
  }
  const radau_linsol_mem_t& lin = mem.lin_sol;
  _sol(lin.e1, lin.ip1, mem.z1);
  _solc(lin.e2r, lin.e2i, lin.ip2, mem.z2, mem.z3);
  count(mem.stats.lusolves);
}

// Judges from the contraction whether the iterations that are left can reach the tolerance. If they
// cannot, it may improve on the step factor. `dyno` is the norm of the last correction.
bool converges_in_time(radau_mem_t& mem, double dyno, NewtonOutcome& newton) {
  if (newton.theta >= kDivergentContraction) return false;
  mem.faccon = newton.theta / (1.0 - newton.theta);
  const double iterations_left = mem.input.nmax_newton - 1 - newton.newt;
  const double shortfall =
      mem.faccon * dyno * std::pow(newton.theta, iterations_left) / mem.input.fnewt;
  if (shortfall < 1.0) return true;
  newton.step_factor = kSlowIterationSafety * std::pow(std::min(shortfall, kLargestShortfall),
                                                       -1.0 / (4.0 + iterations_left));
  return false;
}

}  // namespace

int Collocation::evaluate(double x, std::span<const double> y, std::span<double> ydot) {
  return system_.fcn(mem_.n, x, y.data(), ydot.data(), system_.fcn_context);
}

// ydot = f(x, y + displacement). The displacement may be `ydot` or the scratch vector.
int Collocation::evaluate_displaced(double x, std::span<const double> displacement,
                                    std::span<double> ydot) {
  const std::span<double> point = scratch();
  for (int i = 0; i < mem_.n; ++i) point[i] = y_[i] + displacement[i];
  count(mem_.stats.nfcn);
  return evaluate(x, point, ydot);
}

int Collocation::evaluate_start() {
  count(mem_.stats.nfcn);
  return evaluate(x_, y_, mem_.y0);
}

int Collocation::evaluate_jacobian() {
  count(mem_.stats.njac);
  if (system_.jac != nullptr) {
    return system_.jac(mem_.n, x_, y_.data(), mem_.lin_sol.jac.data(), system_.jac_context);
  }
  for (int i = 0; i < mem_.n; ++i) {
    if (const int failure = difference_column(i)) return failure;
  }
  return 0;
}

// A state at the edge of its domain can be perturbed to one side only.
int Collocation::difference_column(int i) {
  const std::span<double> perturbed = scratch();
  const double state = y_[i];
  const auto evaluate_perturbed = [&](double by) {
    y_[i] = state + by;
    const int result = evaluate(x_, y_, perturbed);
    y_[i] = state;
    return result;
  };

  double delta = std::sqrt(mem_.input.uround * std::max(kLeastPerturbedMagnitude, std::abs(state)));
  if (evaluate_perturbed(delta) != 0) {
    delta = -delta;
    if (const int failure = evaluate_perturbed(delta)) return failure;
  }
  for (int row = 0; row < mem_.n; ++row) {
    mem_.lin_sol.jac(row, i) = (perturbed[row] - mem_.y0[row]) / delta;
  }
  return 0;
}

int Collocation::factorize() {
  mem_.fac1 = mconst.u1 / h_;
  if (const int singular = _decomr(mem_.lin_sol, mem_.fac1)) return singular;
  mem_.alphn = mconst.alph / h_;
  mem_.betan = mconst.beta / h_;
  if (const int singular = _decomc(mem_.lin_sol, mem_.alphn, mem_.betan)) return singular;
  count(mem_.stats.ludecomps);
  return 0;
}

void Collocation::start_from_zero() {
  for (const std::span<double> stage : z_of(mem_)) std::ranges::fill(stage, 0.0);
  for (const std::span<double> stage : f_of(mem_)) std::ranges::fill(stage, 0.0);
}

void Collocation::start_from_last_step(double hold) {
  const double ratio = h_ / hold;
  for (int i = 0; i < mem_.n; ++i) {
    mem_.z1[i] = polynomial_increment(mem_, i, mconst.c1 * ratio);
    mem_.z2[i] = polynomial_increment(mem_, i, mconst.c2 * ratio);
    mem_.z3[i] = polynomial_increment(mem_, i, ratio);
  }
  change_basis(kTInverse, z_of(mem_), f_of(mem_));
}

// Replaces each stage increment by the derivative at that stage.
int Collocation::evaluate_stages() {
  constexpr Triple kNodes = {mconst.c1, mconst.c2, 1.0};
  const Stages z = z_of(mem_);
  for (int k = 0; k < 3; ++k) {
    if (const int failure = evaluate_displaced(x_ + kNodes[k] * h_, z[k], z[k])) return failure;
  }
  return 0;
}

double Collocation::correction_norm() const {
  double sum = 0.0;
  for (int i = 0; i < mem_.n; ++i) {
    const double scale = mem_.scal[i];
    sum += square(mem_.z1[i] / scale) + square(mem_.z2[i] / scale) + square(mem_.z3[i] / scale);
  }
  return std::sqrt(sum / (3.0 * mem_.n));
}

void Collocation::apply_correction() {
  for (int i = 0; i < mem_.n; ++i) {
    mem_.f1[i] += mem_.z1[i];
    mem_.f2[i] += mem_.z2[i];
    mem_.f3[i] += mem_.z3[i];
  }
  change_basis(kT, f_of(mem_), z_of(mem_));
}

// The error that remains after a correction of norm `dyno` is about faccon * dyno. Until a second
// iteration has measured the contraction, the rate of the previous step stands in.
NewtonOutcome Collocation::solve_stages() {
  const radau_inputs_t& options = mem_.input;
  NewtonOutcome newton{.theta = std::abs(options.theta_jac_recomp)};
  mem_.faccon = std::pow(std::max(mem_.faccon, options.uround), kRateMemoryExponent);
  double dynold = 0.0, thqold = 0.0;

  while (!newton.converged && newton.newt < options.nmax_newton) {
    newton.failure = evaluate_stages();
    if (newton.failure != 0) break;
    change_basis(kTInverse, z_of(mem_), z_of(mem_));
    _slvrad(mem_);
    ++newton.newt;

    const double dyno = correction_norm();
    if (!std::isfinite(dyno)) break;  // It would spoil `faccon` for all later steps.
    if (newton.newt > 1 && newton.newt < options.nmax_newton) {
      const double thq = dyno / dynold;
      newton.theta = newton.newt == 2 ? thq : std::sqrt(thq * thqold);
      thqold = thq;
      if (!converges_in_time(mem_, dyno, newton)) break;
    }
    dynold = std::max(dyno, options.uround);
    apply_correction();
    newton.converged = mem_.faccon * dyno <= options.fnewt;
  }
  return newton;
}

// The difference from an embedded formula of order 3 that also uses `slope`, a derivative at the
// start. Solving with the real matrix keeps it bounded for stiff components. The error is left in
// the scratch vector.
double Collocation::_estrad(std::span<const double> slope) {
  const std::span<double> error = scratch();
  const Triple weight = {mconst.dd1 / h_, mconst.dd2 / h_, mconst.dd3 / h_};
  for (int i = 0; i < mem_.n; ++i) {
    error[i] = weight[0] * mem_.z1[i] + weight[1] * mem_.z2[i] + weight[2] * mem_.z3[i] + slope[i];
  }
  _sol(mem_.lin_sol.e1, mem_.lin_sol.ip1, error);

  double sum = 0.0;
  for (int i = 0; i < mem_.n; ++i) {
    mem_.werr[i] = error[i] / mem_.scal[i];
    sum += square(mem_.werr[i]);
  }
  const double norm = std::sqrt(sum / mem_.n);
  return norm < kLeastError ? kLeastError : norm;
}

// For a very stiff component the first estimate tends to -y, however good the step. Taking the
// slope at y plus that estimate makes it tend to 0.
ErrorEstimate Collocation::estimate_error(bool cautious) {
  const double err = _estrad(mem_.y0);
  if (!(cautious && err >= 1.0)) return {.err = err};
  if (const int failure = evaluate_displaced(x_, scratch(), mem_.f1)) return {.failure = failure};
  return {.err = _estrad(mem_.f1)};
}

// The divided differences are those of the nodes 1, c2, c1 and 0.
void Collocation::accept() {
  DenseMatrix& cont = mem_.cont;
  for (int i = 0; i < mem_.n; ++i) {
    y_[i] += mem_.z3[i];
    const double slope_c1_c2 = (mem_.z1[i] - mem_.z2[i]) / mconst.c1mc2;
    const double curvature_0_c2 = (slope_c1_c2 - mem_.z1[i] / mconst.c1) / mconst.c2;
    cont(i, 0) = y_[i];
    cont(i, 1) = (mem_.z2[i] - mem_.z3[i]) / mconst.c2m1;
    cont(i, 2) = (slope_c1_c2 - cont(i, 1)) / mconst.c1m1;
    cont(i, 3) = cont(i, 2) - curvature_0_c2;
  }
}

double polynomial_increment(const radau_mem_t& mem, int i, double s) {
  const DenseMatrix& cont = mem.cont;
  return s * (cont(i, 1) + (s - mconst.c2m1) * (cont(i, 2) + (s - mconst.c1m1) * cont(i, 3)));
}

}  // namespace tarnwick::radau5

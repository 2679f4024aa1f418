// The Radau IIA integrator: the checks of a call, its loop over steps, and the choice of their
// size.
#include "radau5/radau5.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <utility>

#include "radau5/radau5_collocation.h"
#include "radau5/radau5_memory.h"

namespace tarnwick {
namespace {

using radau5::Collocation;
using radau5::count;
using radau5::kRetryFactor;
using radau5::NewtonOutcome;
using radau5::report;

constexpr double kDefaultFirstStep = 1e-6;
constexpr double kFirstStepStretch = 1.0001;   // If that makes it reach the end.
constexpr double kFirstRejectionFactor = 0.1;  // The first step was only a guess.
constexpr double kErrorExponent = 0.25;        // The estimate grows with the fourth power of h.
constexpr double kLoosestNewtonTolerance = 0.03;

// The counts at which a call gives up.
constexpr int kMaxSingularMatrices = 5;
constexpr int kMaxRecoverableFailures = 10;

// A callback that returns less than this has left its own account of the failure.
constexpr int kLowestKnownCallbackResult = -12;

// The result of the call, or nothing while it goes on.
using Ending = std::optional<RadauResult>;

struct Output {
  FP_CB_solout solout;  // Null when nobody watches the steps.
  void* context;
  int& last_result;
};

// One call of the integrator. It advances the caller's x, y and h in place.
class Integration {
 public:
  Integration(radau_mem_t& mem, radau5::System system, Output output, double& x, double* y,
              double xend, double& h)
      : mem_(mem),
        options_(mem.input),
        system_(system),
        output_(output),
        x_(x),
        y_(y, mem.n),
        h_(h),
        xend_(xend),
        posneg_(xend < x ? -1.0 : 1.0),
        hmaxn_(std::min(std::abs(mem.input.hmax), std::abs(xend - x))) {}

  RadauResult run() {
    choose_first_step();
    update_error_weights();
    for (;;) {
      if (const Ending ending = attempt_step()) return *ending;
    }
  }

 private:
  Ending attempt_step() {
    Collocation step(mem_, system_, x_, y_, h_);
    if (const int failure = linearize(step)) return callback_failed(failure);
    if (const int singular = factorize(step)) return matrix_is_singular(singular);
    if (const Ending ending = count_step()) return ending;

    if (first_ || options_.newton_start_zero) {
      step.start_from_zero();
    } else {
      step.start_from_last_step(hold_);
    }
    const NewtonOutcome newton = step.solve_stages();
    if (newton.failure != 0) return callback_failed(newton.failure);
    if (!newton.converged) return retry_with(newton.step_factor * h_);

    const auto [failure, err] = step.estimate_error(first_ || reject_);
    if (failure != 0) return callback_failed(failure);
    if (std::isnan(err)) return retry_with(kRetryFactor * h_);
    return err < 1.0 ? accept(step, err, newton) : reject(err, newton);
  }

  // Brings the derivative and the Jacobian up to date, and returns the result of a callback.
  int linearize(Collocation& step) {
    if (!has_derivative_) {
      if (const int failure = step.evaluate_start()) return failure;
      has_derivative_ = true;
    }
    if (mem_.new_jac_req) {
      if (const int failure = step.evaluate_jacobian()) return failure;
      mem_.jac_is_fresh = true;
      mem_.new_jac_req = false;
    }
    return 0;
  }

  int factorize(Collocation& step) {
    const int singular = has_factors_ ? 0 : step.factorize();
    has_factors_ = singular == 0;
    return singular;
  }

  Ending count_step() {
    count(mem_.stats.nsteps);
    if (mem_.stats.nsteps > options_.nmax) {
      return report(mem_, kRadauTooManySteps, "Maximal number of steps = %i exceeded.",
                    options_.nmax);
    }
    if (is_negligible(h_, x_)) {
      return report(mem_, kRadauStepTooSmall, "Stepsize too small with h = %e", h_);
    }
    return std::nullopt;
  }

  Ending accept(Collocation& step, double err, const NewtonOutcome& newton) {
    count(mem_.stats.naccpt);
    double quot = classical_quotient(err, newton.newt);
    if (options_.pred_step_control) quot = std::max(quot, predictive_quotient(err));

    const double xold = x_;
    x_ = last_ ? xend_ : x_ + h_;
    hold_ = h_;
    step.accept();
    has_derivative_ = false;
    update_error_weights();
    if (const Ending ending = publish_step(xold)) return ending;
    mem_.jac_is_fresh = false;

    if (last_) {
      h_ = h_output_;
      return report(mem_, kRadauOk, "Radau5 successfully finished computation.");
    }
    choose_next_step(h_ / quot, newton.theta);
    return std::nullopt;
  }

  Ending publish_step(double xold) {
    if (output_.solout == nullptr) return std::nullopt;
    mem_.xsol = x_;
    mem_.hsol = hold_;
    mem_._dense_output_valid = true;
    output_.last_result = output_.solout(mem_.stats.naccpt, xold, &x_, y_.data(), mem_.werr.data(),
                                         mem_.n, output_.context);
    mem_._dense_output_valid = false;
    if (output_.last_result == 0) return std::nullopt;
    return report(mem_, kRadauInterrupted,
                  "Radau5 interrupted during solout callback with flag = %i.", output_.last_result);
  }

  void update_error_weights() {
    for (int i = 0; i < mem_.n; ++i) mem_.scal[i] = mem_.atol[i] + mem_.rtol[i] * std::abs(y_[i]);
  }

  // Attempts that fail.

  Ending reject(double err, const NewtonOutcome& newton) {
    if (mem_.stats.naccpt >= 1) count(mem_.stats.nreject);
    return retry_with(first_ ? kFirstRejectionFactor * h_
                             : h_ / classical_quotient(err, newton.newt));
  }

  Ending matrix_is_singular(int index) {
    if (++nsing_ < kMaxSingularMatrices) return retry_with(kRetryFactor * h_);
    return report(mem_, kRadauRepeatedlySingular, "Matrix is repeatedly singular, flag = %i.",
                  index);
  }

  Ending callback_failed(int result) {
    if (result > 0) {
      if (++nunexpect_ < kMaxRecoverableFailures) return retry_with(kRetryFactor * h_);
      return report(mem_, kRadauRepeatedFailures, "Repeated unexpected step rejections.");
    }
    if (result == kRadauWrongJacobianFormat) {
      return report(mem_, kRadauWrongJacobianFormat,
                    "Jacobian given in wrong format, required sparsity format: CSC");
    }
    if (result < kLowestKnownCallbackResult) return kRadauUnknownCallbackResult;
    return report(mem_, kRadauUnrecoverable,
                  "Unrecoverable exception encountered during problem callback.");
  }

  // An old Jacobian may be what made the attempt fail.
  Ending retry_with(double h) {
    h_ = h;
    reject_ = true;
    last_ = false;
    has_factors_ = false;
    if (!mem_.jac_is_fresh) mem_.new_jac_req = true;
    return std::nullopt;
  }

  // The size of the steps. A quotient is the old size over the new one.

  void choose_first_step() {
    if (std::abs(h_) <= 10.0 * options_.uround) h_ = kDefaultFirstStep;
    h_ = limited(h_, hmaxn_);
    last_ = reaches_end(kFirstStepStretch * h_);
    if (last_) h_ = xend_ - x_;
    h_output_ = h_;
  }

  // While Newton converges fast the Jacobian is kept, and a small gain in step size is not worth
  // new factorizations.
  void choose_next_step(double proposal, double theta) {
    double hnew = limited(proposal, hmaxn_);
    h_output_ = std::min(h_, hnew);
    if (reject_) hnew = limited(hnew, std::abs(h_));
    first_ = reject_ = false;

    mem_.new_jac_req = theta > options_.theta_jac_recomp;
    last_ = reaches_end(hnew / options_.quot1);
    const double growth = hnew / h_;
    has_factors_ =
        !last_ && !mem_.new_jac_req && options_.quot1 <= growth && growth <= options_.quot2;
    if (!has_factors_) h_ = last_ ? xend_ - x_ : hnew;
  }

  // The more iterations the step took, the more careful the next one is.
  double classical_quotient(double err, int newt) const {
    const double safe = options_.step_size_safety;
    const double nit = options_.nmax_newton;
    const double fac = std::min(safe, safe * (1.0 + 2.0 * nit) / (newt + 2.0 * nit));
    return bounded(std::pow(err, kErrorExponent) / fac);
  }

  // Gustafsson's controller extrapolates the trend of the error over the last two accepted steps.
  // Remembers this one, and yields 0 while there is no other.
  double predictive_quotient(double err) {
    const double h_old = std::exchange(mem_.h_old, h_);
    const double erracc =
        std::exchange(mem_.erracc, std::max(RadauHistory::kLeastRememberedError, err));
    if (mem_.stats.naccpt <= 1) return 0.0;
    return bounded(h_old / h_ * std::pow(err * err / erracc, kErrorExponent) /
                   options_.step_size_safety);
  }

  double bounded(double quot) const {
    return std::max(options_.fac_upper, std::min(options_.fac_lower, quot));
  }

  double limited(double h, double largest) const {
    return posneg_ * std::min(std::abs(h), largest);
  }

  bool is_negligible(double h, double x) const {
    return 0.1 * std::abs(h) <= std::abs(x) * options_.uround;
  }

  // Also when rounding would leave a rest that is too short for a step of its own.
  bool reaches_end(double h) const {
    const double rest = xend_ - (x_ + h);
    return rest * posneg_ <= 0.0 || is_negligible(rest, x_ + h);
  }

  radau_mem_t& mem_;
  const radau_inputs_t& options_;
  const radau5::System system_;
  const Output output_;
  double& x_;
  const std::span<double> y_;
  double& h_;
  const double xend_;
  const double posneg_;  // The direction, 1 or -1.
  const double hmaxn_;   // The largest magnitude of a step.

  double hold_ = 0.0;            // The last accepted step.
  double h_output_ = 0.0;        // For the next call. It ignores the shortened last step.
  bool first_ = true;            // No step of this call has been accepted.
  bool reject_ = false;          // The last attempt has failed.
  bool last_ = false;            // This step ends at `xend_`.
  bool has_derivative_ = false;  // `y0` belongs to (x, y).
  bool has_factors_ = false;     // The factorizations belong to h and the Jacobian.
  int nsing_ = 0;
  int nunexpect_ = 0;
};

// The error estimate has order 4 in h and the true local error order 6, so the estimate is held to
// a tolerance that is looser by the power 2/3.
bool transform_tolerances(radau_mem_t& mem, const double* rtol, const double* atol) {
  for (int i = 0; i < mem.n; ++i) {
    if (!(atol[i] > 0.0 && rtol[i] > 10.0 * mem.input.uround)) return false;
    mem.rtol[i] = 0.1 * std::pow(rtol[i], 2.0 / 3.0);
    mem.atol[i] = mem.rtol[i] * atol[i] / rtol[i];
  }
  return true;
}

// Checks the tolerances and derives the options that have not been set.
RadauResult prepare_call(radau_mem_t& mem, const double* rtol, const double* atol,
                         double interval) {
  if (!transform_tolerances(mem, rtol, atol)) {
    return report(mem, kRadauBadInput, "Input tolerances are too small.");
  }
  radau_inputs_t& options = mem.input;
  const double tolst = mem.rtol[0];
  const double rounding_level = options.uround / tolst;
  if (options.fnewt <= rounding_level) {
    return report(mem, kRadauBadInput,
                  "Curious input for 'fnewt' = %g, must not be smaller than uround/rtol = %g.",
                  options.fnewt, rounding_level);
  }
  if (!options.hmax_set) options.hmax = interval;
  if (!options.fnewt_set) {
    options.fnewt =
        std::max(10.0 * rounding_level, std::min(kLoosestNewtonTolerance, std::sqrt(tolst)));
  }
  return kRadauOk;
}

RadauResult check_dense_output(radau_mem_t* mem) {
  if (mem == nullptr) return kRadauNoMemory;
  if (mem->_dense_output_valid) return kRadauOk;
  return report(*mem, kRadauOutsideCallback, "Dense output may only be obtained during callbacks.");
}

double dense_output(const radau_mem_t& mem, int i, double x) {
  return mem.cont(i, 0) + radau5::polynomial_increment(mem, i, (x - mem.xsol) / mem.hsol);
}

}  // namespace

int radau5_solve(void* memory, FP_CB_f fcn, void* fcn_context, double* x, double* y,
                 const double* xend, double* h, const double* rtol, const double* atol,
                 FP_CB_jac jac, FP_CB_jac_sparse /*jac_sparse*/, void* jac_context, int ijac,
                 FP_CB_solout solout, void* solout_context, int iout, int* solout_ret) {
  if (memory == nullptr) return kRadauNoMemory;
  radau_mem_t& mem = *static_cast<radau_mem_t*>(memory);
  if (const RadauResult refusal = prepare_call(mem, rtol, atol, *xend - *x)) return refusal;
  if (fcn == nullptr) return report(mem, kRadauBadInput, "fcn input is NULL.");
  if (ijac && jac == nullptr) return report(mem, kRadauBadInput, "jac input is NULL.");
  if (iout && solout == nullptr) return report(mem, kRadauBadInput, "solout input is NULL.");

  *solout_ret = 0;
  const radau5::System system{fcn, fcn_context, ijac ? jac : nullptr, jac_context};
  const Output output{iout ? solout : nullptr, solout_context, *solout_ret};
  return Integration(mem, system, output, *x, y, *xend, *h).run();
}

int radau_get_cont_output(void* memory, double x, double* out) {
  auto* mem = static_cast<radau_mem_t*>(memory);
  if (const RadauResult refusal = check_dense_output(mem)) return refusal;
  for (int i = 0; i < mem->n; ++i) out[i] = dense_output(*mem, i, x);
  return kRadauOk;
}

int radau_get_cont_output_single(void* memory, int i, double x, double* out) {
  auto* mem = static_cast<radau_mem_t*>(memory);
  if (const RadauResult refusal = check_dense_output(mem)) return refusal;
  if (i < 0 || i >= mem->n) return report(*mem, kRadauBadInput, "There is no component %i.", i);
  *out = dense_output(*mem, i, x);
  return kRadauOk;
}

}  // namespace tarnwick

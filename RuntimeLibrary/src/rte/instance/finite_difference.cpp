/*
 * Approximates the derivative of F along a direction by moving one input at a time and summing the
 * difference quotients, each weighted by its component of the direction. The caller creates a
 * record, sets its callbacks and fills in the point and the direction; the record also holds the
 * workspace. A Differentiation reads bounds and nominal values, checks the input, evaluates the
 * base point, adds up the quotients and finally evaluates F at the base point again. The first
 * step with a nonzero status ends the run, and that status goes back to the caller.
 */
#include "rte/instance/finite_difference.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "rte/blocks/block_diagnostics.h"
#include "rte/instance/instance.h"
#include "rte/support/log.h"
#include "rte/support/new_record.h"

namespace tarnwick {
namespace {

using Function = rte_directional_derivative_callbacks_t;

constexpr const char* kNodeType = "DirectionalDerivative";
constexpr const char* kCallerKind = "function_finite_dir_der";

// Moves one input, and puts it back when the scope ends, also when the model throws.
class Perturbation {
 public:
  // Keeps a reference to the element itself, so the input vector must not be resized while this
  // object lives.
  explicit Perturbation(rte_real_t& input) : input_(input), original_(input) {}
  Perturbation(const Perturbation&) = delete;
  Perturbation& operator=(const Perturbation&) = delete;
  ~Perturbation() { input_ = original_; }

  // Counts from the original value, not from the current one. Stepping by h and then by -h thus
  // ends at original - h and not back at the start.
  void step_by(rte_real_t h) { input_ = original_ + h; }

 private:
  rte_real_t& input_;
  rte_real_t original_;
};

// One evaluation of a derivative. Each step returns 0, or its status after logging the reason.
class Differentiation {
 public:
  Differentiation(rte_t* rte, Function& function, void* args)
      : rte_(rte),
        log_(rte->log.get()),
        f_(function),
        args_(args),
        n_(static_cast<int>(function.n_input)),
        m_(static_cast<int>(function.n_output)) {}

  // The order matters: the input check needs the nominal values, the step needs the bounds, and
  // the quotients need the output of the base point. A direction with two nonzero components takes
  // four evaluations of F, one before, two for the quotients and one after, plus one for each step
  // that is tried the other way.
  int run() {
    if (const int status = read_input_attributes()) return status;
    if (const int status = check_inputs()) return status;
    if (const int status = evaluate_base_point()) return status;
    if (const int status = sum_difference_quotients()) return status;
    // Whatever else F writes belongs to the last point evaluated.
    return evaluate(f_.output);
  }

 private:
  int evaluate(std::vector<rte_real_t>& outputs) {
    return f_.F(rte_, args_, f_.input.data(), outputs.data());
  }

  // Passes a status on, with an error that names the function unless it is 0.
  int report(int status, const char* format) const {
    if (status != 0) rte_log_node(log_, logError, kNodeType, format, f_.label);
    return status;
  }

  // Read again in each run, before anything looks at the inputs. All three arrays are used later:
  // the nominal values in the check and the step, the bounds in the step.
  int read_input_attributes() {
    if (const int status = f_.F_max(args_, f_.input_max.data())) {
      return report(status,
                    "Could not retrieve max values for inputs in <function_finite_dir_der: %s>.");
    }
    if (const int status = f_.F_min(args_, f_.input_min.data())) {
      return report(status,
                    "Could not retrieve min values for inputs in <function_finite_dir_der: %s>.");
    }
    return report(f_.F_input_nominal(args_, f_.input_nominal.data()),
                  "Could not retrieve nominal values for inputs in <function_finite_dir_der: %s>.");
  }

  int check_inputs() {
    int nans = 0, infs = 0, limits = 0;
    const int status = rte_check_illegal_values(f_.error_indicator.data(), f_.input_nominal.data(),
                                                f_.input.data(), n_, &nans, &infs, &limits);
    // Called whatever the status is, with the counts that the check has just filled in; report
    // then decides whether the run ends.
    rte_log_illegal_input(log_, f_.error_indicator.data(), n_, nans, infs, limits, f_.input.data(),
                          f_.label, 0, nullptr, log_level(log_), kCallerKind);
    return report(status,
                  "Cannot evaluate directional derivatives with illegal input in "
                  "<function_finite_dir_der: %s>.");
  }

  int evaluate_base_point() {
    if (const int status = evaluate(f_.output)) {
      return report(
          status,
          "Could not evaluate callback function for inputs given in <function_finite_dir_der: %s>");
    }
    // The nominal outputs are needed only for checking the perturbed outputs, but they are fetched
    // once here rather than for each input.
    return report(
        f_.F_output_nominal(args_, f_.output_nominal.data()),
        "Could not retrieve nominal values for outputs in <function_finite_dir_der: %s>.");
  }

  int sum_difference_quotients() {
    const LogScope scope(log_, kLogLevelVerbose, "FiniteDifferenceFunction",
                         "Finite difference invoked for <function_finite_dir_der: %s>", f_.label);
    if (scope) log_base_point(scope.node());
    // The quotients are added onto this array, so results of an earlier run have to go first.
    std::ranges::fill(f_.d_output, 0.0);
    std::ranges::fill(f_.perturbed_output, 0.0);
    for (int j = 0; j < n_; ++j) {
      // A zero component would multiply its quotient by zero, so skipping it saves an evaluation
      // of F.
      if (f_.d_input[j] == 0.0) continue;
      if (const int status = add_difference_quotient(j)) return status;
    }
    if (scope) rte_log_reals(log_, scope.node(), logInfo, "d_output", f_.d_output.data(), m_);
    return 0;
  }

  // Adds the share of input j to all outputs. For F(x) = x * x at x = 3 with a direction of 2, the
  // quotient is (9 + 6h + h * h - 9) / h = 6 + h, and 12 + 2h is added. The input is restored on
  // every way out, before the next one is moved.
  int add_difference_quotient(int j) {
    const std::optional<rte_real_t> step = step_within_bounds(j);
    if (!step) return -1;
    rte_real_t h = *step;

    Perturbation perturbation(f_.input[j]);
    perturbation.step_by(h);
    int status = evaluate(f_.perturbed_output);
    // Only a positive status earns a second try, in the opposite direction; a negative one ends
    // the run at once.
    if (status > 0) {
      rte_log_node(log_, logWarning, kNodeType,
                   "Could not evaluate callback function in <function_finite_dir_der: %s>. Trying "
                   "other direction. ",
                   f_.label);
      // The sign of h has to change along with the step, because the quotient below divides by it.
      h = -h;
      perturbation.step_by(h);
      status = evaluate(f_.perturbed_output);
    }
    if (status != 0) {
      return report(status, "Could not evaluate callback in <function_finite_dir_der: %s>.");
    }
    if (const int illegal = check_perturbed_outputs()) return illegal;

    for (int i = 0; i < m_; ++i) {
      f_.d_output[i] += (f_.perturbed_output[i] - f_.output[i]) / h * f_.d_input[j];
    }
    return 0;
  }

  // The step leads away from zero unless a bound is in the way.
  std::optional<rte_real_t> step_within_bounds(int j) const {
    const rte_real_t v = f_.input[j];
    const rte_real_t max = f_.input_max[j];
    const rte_real_t min = f_.input_min[j];
    const rte_real_t h =
        std::max(std::abs(v), f_.input_nominal[j]) * (v >= 0 ? kSqrtEpsilon : -kSqrtEpsilon);
    // Landing exactly on a bound is allowed. With equal bounds, an input that sits on them can
    // move neither way, and the result is empty.
    const auto crosses_bound = [&](rte_real_t step) {
      return step > 0 ? v + step > max : v + step < min;
    };
    if (!crosses_bound(h)) return h;
    if (!crosses_bound(-h)) return -h;

    rte_log_node(log_, logError, kNodeType,
                 "Could not perturb <input:%I> at <value:%E> between <max:%E> and <min:%E> in "
                 "<function_finite_dir_der: %s>.",
                 j, v, max, min, f_.label);
    return std::nullopt;
  }

  // Checks each perturbed point before its quotients are added, so that an illegal value ends the
  // run instead of spreading into d_output. It reuses error_indicator, whose findings on the
  // inputs have been logged by then.
  int check_perturbed_outputs() {
    int nans = 0, infs = 0, limits = 0;
    const int status =
        rte_check_illegal_values(f_.error_indicator.data(), f_.output_nominal.data(),
                                 f_.perturbed_output.data(), m_, &nans, &infs, &limits);
    rte_log_illegal_output(log_, f_.error_indicator.data(), m_, n_, f_.input.data(),
                           f_.perturbed_output.data(), nans, infs, limits, f_.label, 0,
                           log_level(log_), kCallerKind);
    return report(status, "Illegal output from <function_finite_dir_der: %s>.");
  }

  // Runs after the base point has been evaluated, so the output logged here is F at the
  // unperturbed input.
  void log_base_point(rte_log_node_t node) const {
    rte_log_reals(log_, node, logInfo, "d_input", f_.d_input.data(), n_);
    rte_log_reals(log_, node, logInfo, "input", f_.input.data(), n_);
    rte_log_reals(log_, node, logInfo, "output", f_.output.data(), m_);
    rte_log_reals(log_, node, logInfo, "max", f_.input_max.data(), n_);
    rte_log_reals(log_, node, logInfo, "min", f_.input_min.data(), n_);
    rte_log_reals(log_, node, logInfo, "nominal", f_.input_nominal.data(), n_);
  }

  rte_t* rte_;
  rte_log_t* log_;
  Function& f_;
  void* args_;
  int n_;  // Inputs.
  int m_;  // Outputs.
};

}  // namespace

Function* rte_create_directional_derivative_callbacks(std::size_t n_input, std::size_t n_output) {
  const auto allocate = [&](Function& f) {
    f.n_input = n_input;
    f.n_output = n_output;
    for (auto* v : {&f.input, &f.d_input, &f.input_max, &f.input_min, &f.input_nominal}) {
      v->resize(n_input);
    }
    for (auto* v : {&f.output, &f.d_output, &f.output_nominal, &f.perturbed_output}) {
      v->resize(n_output);
    }
    // Serves the inputs and the outputs in turn, hence the larger size: 3 inputs and 5 outputs
    // give 5 entries.
    f.error_indicator.resize(std::max(n_input, n_output));
  };
  // Ownership passes to the caller, who gives the record back through
  // rte_free_directional_derivative_callbacks.
  return new_record<Function>(allocate).release();
}

void rte_init_directional_derivative_callbacks(
    Function* function, rte_directional_derivative_attributes_func_t F_max,
    rte_directional_derivative_attributes_func_t F_min,
    rte_directional_derivative_attributes_func_t F_input_nominal,
    rte_directional_derivative_attributes_func_t F_output_nominal,
    rte_directional_derivative_base_func_t F, const char* label) {
  function->F_max = F_max;
  function->F_min = F_min;
  function->F_input_nominal = F_input_nominal;
  function->F_output_nominal = F_output_nominal;
  function->F = F;
  // Only the pointer is kept, so the text has to outlive the record.
  function->label = label;
}

void rte_free_directional_derivative_callbacks(Function* function) { delete function; }

// The record is written to during the call, so a function that differentiates another one inside F
// needs a second record for it.
int rte_evaluate_directional_derivative(rte_t* rte, Function* function, void* args) {
  return Differentiation(rte, *function, args).run();
}

}  // namespace tarnwick

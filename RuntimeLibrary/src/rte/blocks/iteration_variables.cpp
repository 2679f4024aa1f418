// Fetches the attributes of a block's iteration variables, and completes and checks them.
#include "rte/blocks/iteration_variables.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "rte/blocks/block_diagnostics.h"

namespace tarnwick {
namespace {

// A nominal that misses bounds of one sign by less than this factor still suits them.
constexpr double kNominalLeeway = 10;
// Between bounds of opposite sign, a guessed nominal is at least this part of the maximum.
constexpr double kLeastPartOfMax = 0.01;

// A request that fails leaves the presets in place, like one that is not answered.
void fetch_attributes(rte_block_solver_t& block, bool at_initial) {
  const auto request = [&](std::vector<rte_real_t>& values, int mode) {
    block.call_F(values.data(), block.res.data(), mode);
  };
  const auto scaling = block.options->iteration_variable_scaling_mode;
  // Under heuristic scaling the preset marks a nominal as absent, so that set_up_variable can tell
  // that it must guess one. In the other modes an unanswered request simply leaves 1.0, and no
  // guess is made.
  std::ranges::fill(block.nominal, scaling == rte_iter_var_scaling_heuristics ? kNotGiven : 1.0);
  std::ranges::fill(block.min, -kNotGiven);
  std::ranges::fill(block.max, kNotGiven);
  // The references come through the same callback as the other attributes, hence as reals. They
  // are turned into integers once the requests are done.
  std::vector<rte_real_t> references(block.n);

  if (scaling != rte_iter_var_scaling_none) request(block.nominal, RTE_BLOCK_MODE_NOMINAL);
  request(block.min, RTE_BLOCK_MODE_MIN);
  request(block.max, RTE_BLOCK_MODE_MAX);
  // Away from initialization the entry values come from the mode that read_last_accepted_x also
  // uses, not from the start attributes.
  request(block.initial, at_initial ? RTE_BLOCK_MODE_START : RTE_BLOCK_MODE_INITIALIZE);
  request(references, RTE_BLOCK_MODE_VALUE_REFERENCE);
  request(block.start_set, RTE_BLOCK_MODE_START_SET);
  request(block.unbounded, RTE_BLOCK_MODE_UNBOUNDED);
  rte_setup_f_residual_scaling(&block);
  std::ranges::transform(references, block.value_references.begin(), to_int);
}

// The value to show in a warning, when the nominal does not suit the bounds.
std::optional<double> unsuitable_nominal(double nominal, double min, double max) {
  if (!(nominal < min || nominal > max)) return std::nullopt;
  const bool positive = min >= 0 && max >= 0;
  const bool negative = min <= 0 && max <= 0;
  // With bounds of opposite sign there is no leeway: a nominal outside them is reported as it is,
  // sign included.
  if (!positive && !negative) return nominal;

  // From here on only the magnitude counts, so for bounds 1 and 5 a nominal of -3 suits. So does
  // 50, since 50 / 10 does not exceed 5, but 60 is reported, and so is 0.05, which is below 1 /
  // 10.
  const double size = std::abs(nominal);
  const double smallest = positive ? min : -max;
  const double largest = positive ? max : -min;
  if (size / kNominalLeeway > largest || size < smallest / kNominalLeeway) return size;
  return std::nullopt;
}

void warn_of_unsuitable_nominal(const rte_block_solver_t& block, int i) {
  const auto shown = unsuitable_nominal(block.nominal[i], block.min[i], block.max[i]);
  if (!shown) return;
  rte_log_node(block.log, logWarning, "NominalOutOfBounds",
               "Nominal value <nominal: %g> may be unsuitable given bounds <min: %g> and <max: %g> "
               "for the iteration variable <iv: #r%d#> in <block: %s>.",
               *shown, block.min[i], block.max[i], block.value_references[i], block.label);
}

// A non-zero value just inside a single bound. `inward` is 1 for a minimum and -1 for a maximum.
double just_inside(double bound, double inward) {
  // A relative step from zero would stay at zero, which is no valid nominal.
  if (bound == 0) return inward;
  // The factor depends on the side of zero: a minimum of 2 must grow in magnitude to move inward,
  // while a minimum of -2 must shrink.
  return bound * (bound * inward > 0 ? 1 + kEpsilon : 1 - kEpsilon);
}

// A typical value of the variable, of either sign.
double guess_nominal(double start, double min, double max) {
  // A start on or outside a bound does not qualify, and the bounds decide instead.
  if (min < start && start < max && start != 0) return start;
  const bool has_min = min != -kNotGiven;
  const bool has_max = max != kNotGiven;
  if (has_min && has_max) {
    // Bounds -1 and 1 have their middle at 0, which would be rejected as a nominal, so the result
    // is 0.01 * 1. Bounds -4 and 10 give 3, well above the least value of 0.1.
    const double middle = (min + max) / 2;
    const double least = kLeastPartOfMax * max;
    return min * max < 0 && std::abs(middle) < least ? least : middle;
  }
  if (has_min) return just_inside(min, 1.0);
  if (has_max) return just_inside(max, -1.0);
  return 1.0;
}

// The guess is made from the start value before clamping. The sign of the nominal is dropped last,
// because the check against the bounds needs it.
bool set_up_variable(rte_block_solver_t& block, int i) {
  double& nominal = block.nominal[i];
  if (nominal == kNotGiven) {
    nominal = guess_nominal(block.initial[i], block.min[i], block.max[i]);
  } else {
    warn_of_unsuitable_nominal(block, i);
  }
  clamp_start_value(block, i, block.initial[i]);
  if (nominal == 0) {
    rte_log_node(block.log, logError, "NominalEqualZero",
                 "The nominal value for iteration variable <iv: #r%d#> in <block: %s> is zero and "
                 "thus invalid.",
                 block.value_references[i], block.label);
    return false;
  }
  nominal = std::abs(nominal);
  block.x[i] = block.initial[i];
  return true;
}

}  // namespace

// Stops at the first variable with a zero nominal. The variables before it are then already set
// up, but x is not written to the model.
bool set_up_iteration_variables(rte_block_solver_t& block, bool at_initial) {
  fetch_attributes(block, at_initial);
  if (at_initial) rte_block_log_missing_start_values_warning(&block);
  for (int i = 0; i < block.n; ++i) {
    if (!set_up_variable(block, i)) return false;
  }
  // Clamping may have moved start values, so the model is given the values that the iteration
  // really begins with.
  if (at_initial) block.call_F(block.x.data(), block.res.data(), RTE_BLOCK_MODE_WRITE_SOLUTION);
  return true;
}

// Relies on the bounds fetched by set_up_iteration_variables and leaves the nominals alone. Only
// the block's x is reset; the clamped values are not written to the model here.
void reset_to_start_values(rte_block_solver_t& block) {
  block.call_F(block.initial.data(), block.res.data(), RTE_BLOCK_MODE_START);
  for (int i = 0; i < block.n; ++i) clamp_start_value(block, i, block.initial[i]);
  std::ranges::copy(block.initial, block.x.begin());
}

// Returns whether the value had to be moved; block.initial is left untouched otherwise. `start` is
// passed by value, so the warning can still show the old value after block.initial[i] has been
// overwritten.
bool clamp_start_value(rte_block_solver_t& block, int i, double start) {
  if (!(start > block.max[i] || start < block.min[i])) return false;
  block.initial[i] = start > block.max[i] ? block.max[i] : block.min[i];
  rte_log_node(block.log, logWarning, "StartOutOfBounds",
               "Start value <start: %g> is not between <min: %g> and <max: %g> for the iteration "
               "variable <iv: #r%d#> in <block: %s>. Clamping to <clamped_start: %g>.",
               start, block.min[i], block.max[i], block.value_references[i], block.label,
               block.initial[i]);
  return true;
}

int read_last_accepted_x(rte_block_solver_t& block) {
  const int code =
      block.call_F(block.last_accepted_x.data(), block.res.data(), RTE_BLOCK_MODE_INITIALIZE);
  if (code != 0) {
    rte_log_node(block.log, logError, "ReadLastIterationVariables",
                 "Failed to read the iteration variables, <errorCode: %d> in <block: %s>", code,
                 block.label);
  }
  return code;
}

// Writing needs no residual, hence the null pointer. A non-zero code is logged and handed on, so
// the caller must decide what a failure means.
int write_last_accepted_x(rte_block_solver_t& block) {
  const int code =
      block.call_F(block.last_accepted_x.data(), nullptr, RTE_BLOCK_MODE_WRITE_SOLUTION);
  if (code != 0) {
    rte_log_node(block.log, logError, "ErrorSettingInitialGuess",
                 "<errorCode: %d> returned from <block: %s> when setting the initial guess.", code,
                 block.label);
  }
  return code;
}

}  // namespace tarnwick

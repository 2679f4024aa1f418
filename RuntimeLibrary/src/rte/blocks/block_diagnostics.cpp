// Classification and reports of illegal values, and reports of missing start values.
#include "rte/blocks/block_diagnostics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "rte/blocks/block_solver.h"
#include "rte/support/c_locale.h"

namespace tarnwick {
namespace {

// Sorts numbers into legal, NaN, infinite and too large for their nominal, and turns the illegal
// ones into warnings. The two check-and-log functions first scan without writing anything; when
// that scan fails, they classify again into the block's `residual_error_indicator` and pass it on
// with three flags to the logging functions. Those choose the log names by the kind of vector, and
// write a short warning for a scalar or a node with index vectors and values otherwise. The
// reports of missing start values stand apart and read the block's `start_set`.
constexpr double kLimitInNominals = 1e30;

// One entry for each of these classes, in this order.
constexpr std::array kIllegalClasses = {kNaNValue, kInfiniteValue, kLimitingValue};
// The position ties the parts together: `log_offenders` pairs `present[k]`, `offenders[k]` and
// `kIllegalClasses[k]`, so flags and names must be listed as NaN, infinite, limiting.
template <class T>
using PerClass = std::array<T, kIllegalClasses.size()>;

// The names under which the log shows one kind of vector.
struct Names {
  // Names the node that encloses the report, or the whole message when the vector has a single
  // element.
  const char* node;
  PerClass<const char*> offenders;
  // Names the complete vector, which is written after the offenders so that an index can be looked
  // up in it.
  const char* values;
};

constexpr Names kIterationVariables = {
    "IllegalIterationVariableInput",
    {"NaNIterationVariableIndices", "INFIterationVariableIndices", "LimitingValueIndices"},
    "illegal_ivs"};
constexpr Names kInputs = {"IllegalVariableInput",
                           {"NaNVariableIndices", "INFVariableIndices", "LimitingValueIndices"},
                           "inputs"};
constexpr Names kResiduals = {"IllegalResidualOutput",
                              {"NaNResidualIndices", "INFResidualIndices", "LimitingValueIndices"},
                              "illegal_residuals"};
constexpr Names kOutputs = {
    "IllegalOutput", {"NaNOutputIndices", "INFOutputIndices", "LimitingValueIndicess"}, "outputs"};

// A log format in which the label's value is named after the kind of thing that it labels.
class LabelledFormat {
 public:
  // Formatting takes two steps. With the type "block", the pattern "INF as input to <%s: %%s>"
  // becomes "INF as input to <block: %s>", and the log call fills in the label. The type thus
  // becomes part of a format and must not contain a percent sign.
  LabelledFormat(const char* pattern, const char* label_type) {
    print_to(text_, pattern, label_type);
  }
  const char* text() const { return text_.data(); }

 private:
  std::array<char, 256> text_{};
};

// The order of the tests matters. A NaN fails the comparison at the end and would pass as legal,
// and an infinite value would count as limiting. With nominal 2 the limit is 2e30: 2e30 itself is
// legal, -3e30 is not. With nominal 0 every finite value but 0 is limiting.
ValueClass classify(double value, double nominal) {
  if (std::isnan(value)) return kNaNValue;
  if (std::isinf(value)) return kInfiniteValue;
  return std::abs(value) > kLimitInNominals * std::abs(nominal) ? kLimitingValue : kLegalValue;
}

// Whether every value is legal. A solver checks each trial point, so the classes and their flags
// are worked out only once something is wrong.
bool are_all_legal(const rte_real_t* values, const rte_real_t* nominal, int n) {
  // Stops at the first illegal value; with n = 0 there is none and the answer is true.
  for (int i = 0; i < n; ++i) {
    if (classify(values[i], nominal[i]) != kLegalValue) return false;
  }
  return true;
}

bool is_worth_logging(const PerClass<int>& present, int level) {
  // An array of zeros means that no class occurs, so neither a low log level nor a legal vector
  // leaves an empty node in the log.
  return level >= kLogLevelWarning && present != PerClass<int>{};
}

// Writes one vector for each class that is present. `enter` opens it by name, and `append` adds the
// element at a position.
void log_offenders(rte_log_t* log, std::span<const int> classes, const PerClass<int>& present,
                   const Names& names, const auto& enter, const auto& append) {
  // Goes through the elements once per class that occurs, because one vector must be left before
  // the next is entered. Classes {0, 1, 0, 2} give a NaN vector with position 1, then an INF
  // vector with position 3.
  for (std::size_t k = 0; k < kIllegalClasses.size(); ++k) {
    if (present[k] == 0) continue;
    const rte_log_node_t vector = enter(names.offenders[k]);
    for (int i = 0; i < std::ssize(classes); ++i) {
      if (classes[i] == kIllegalClasses[k]) append(i);
    }
    rte_log_leave(log, vector);
  }
}

void log_illegal_scalar_output(rte_log_t* log, const char* type, const PerClass<int>& present,
                               double input, double output, const char* label,
                               const char* label_type) {
  const auto warn = [&](const char* pattern, const auto&... values) {
    // The temporary format lives until the end of this statement, so its text is still there while
    // the log call reads it.
    rte_log_node(log, logWarning, type, LabelledFormat(pattern, label_type).text(), values...);
  };
  const auto [nan, infinite, limiting] = present;
  if (nan != 0) warn("Not a number as output from <%s: %%s> with <input: %%g>", label, input);
  if (infinite != 0) warn("INF as output from <%s: %%s> with <input: %%g>", label, input);
  if (limiting != 0) {
    // The output comes first here because the pattern names it before the label; the arguments
    // must keep the order of the placeholders.
    warn("Absolute value of <output: %%g> too big in <%s: %%s> with <input: %%g>", output, label,
         input);
  }
}

bool lacks_start_values(const rte_block_solver_t& block) {
  // A 0 in `start_set` marks a variable without a start value. Blocks with another solver answer
  // false, whatever their entries are.
  return block.solver_type == RTE_KINSOL_SOLVER && std::ranges::count(block.start_set, 0.0) > 0;
}

// The reports of illegal iteration variables and residuals, apart from the checks, which a solver
// makes at each trial point and which thus stay free of their frames.
[[gnu::noinline]] int log_illegal_ivs(rte_block_solver_t* block, const rte_real_t* ivs, int N) {
  // Both reports use this one array, so a later report overwrites the classes of an earlier one.
  int* classes = block->residual_error_indicator.data();
  int nans = 0, infs = 0, limits = 0;
  rte_check_illegal_values(classes, block->nominal.data(), ivs, N, &nans, &infs, &limits);
  rte_log_illegal_input(block->log, classes, N, nans, infs, limits, ivs, block->label, 1,
                        block->value_references.data(), log_level(block->log), "block");
  return -1;
}

[[gnu::noinline]] int log_illegal_residuals(rte_block_solver_t* block, const rte_real_t* f,
                                            const rte_real_t* ivs,
                                            const rte_real_t* residual_heuristic_nominal, int N) {
  int* classes = block->residual_error_indicator.data();
  int nans = 0, infs = 0, limits = 0;
  // Repeats the classification with the same nominals as the scan that failed; other nominals
  // could find nothing wrong and leave the report empty.
  rte_check_illegal_values(classes, residual_heuristic_nominal, f, N, &nans, &infs, &limits);
  rte_log_illegal_output(block->log, classes, N, N, ivs, f, nans, infs, limits, block->label, 1,
                         log_level(block->log), "block");
  return 1;
}

}  // namespace

int rte_check_illegal_values(int* error_indicator, const rte_real_t* nominal,
                             const rte_real_t* inputs, int n, int* nans_present, int* infs_present,
                             int* lim_vals_present) {
  *nans_present = *infs_present = *lim_vals_present = 0;
  for (int i = 0; i < n; ++i) {
    const ValueClass found = classify(inputs[i], nominal[i]);
    // Legal elements are written too, so nothing from an earlier check remains in the indicator.
    error_indicator[i] = found;
    if (found == kNaNValue) *nans_present = 1;
    if (found == kInfiniteValue) *infs_present = 1;
    if (found == kLimitingValue) *lim_vals_present = 1;
  }
  // The flags are 0 or 1, so their bitwise or is non-zero exactly when one of them is set: 0, 1, 0
  // gives 1 and hence -1.
  return (*nans_present | *infs_present | *lim_vals_present) != 0 ? -1 : 0;
}

void rte_log_illegal_input(rte_log_t* log, const int* error_indicator, int n, int nans_present,
                           int infs_present, int lim_vals_present, const rte_real_t* inputs,
                           const char* label, int is_iter_var_flag, const int* value_references,
                           int log_level, const char* label_type) {
  const PerClass<int> present = {nans_present, infs_present, lim_vals_present};
  if (!is_worth_logging(present, log_level)) return;
  const Names& names = is_iter_var_flag != 0 ? kIterationVariables : kInputs;

  // A single value needs no index, so one line replaces the node and the indicator is not read.
  // The pattern follows from the flags, NaN before INF before the limit.
  if (n == 1) {
    const char* pattern = nans_present != 0   ? "Not a number as input to <%s: %%s>"
                          : infs_present != 0 ? "INF as input to <%s: %%s>"
                                              : "Absolute value of input too big in <%s: %%s>";
    rte_log_node(log, logWarning, names.node, LabelledFormat(pattern, label_type).text(), label);
    return;
  }

  const LabelledFormat format("The iteration variable input is illegal in <%s: %%s>", label_type);
  // The scope holds the enclosing node, and the vectors and values below are attached to it
  // through `scope.node()`.
  const LogScope scope(log, rte_log_enter_fmt(log, logWarning, names.node, format.text(), label));
  const auto enter = [&](const char* name) {
    return rte_log_enter_vector_(log, scope.node(), logWarning, name);
  };
  const auto append = [&](int i) {
    // Iteration variables are logged by value reference, so the array must reach as far as the
    // indicator. Other inputs are logged by their position, counted from 0.
    is_iter_var_flag != 0 ? rte_log_vref_(log, 'r', value_references[i]) : rte_log_int_(log, i);
  };
  log_offenders(log, std::span(error_indicator, n), present, names, enter, append);
  rte_log_reals(log, scope.node(), logWarning, names.values, inputs, n);
}

void rte_log_illegal_output(rte_log_t* log, const int* error_indicator, int n_outputs, int n_inputs,
                            const rte_real_t* inputs, const rte_real_t* outputs, int nans_present,
                            int infs_present, int lim_vals_present, const char* label,
                            int is_iter_var_flag, int log_level, const char* label_type) {
  const PerClass<int> present = {nans_present, infs_present, lim_vals_present};
  if (!is_worth_logging(present, log_level)) return;
  const bool residuals = is_iter_var_flag != 0;
  const Names& names = residuals ? kResiduals : kOutputs;

  // Input and output must both be scalar, since the short warning quotes one of each. One output
  // of three inputs takes the long form below.
  if (n_outputs == 1 && n_inputs == 1) {
    log_illegal_scalar_output(log, names.node, present, inputs[0], outputs[0], label, label_type);
    return;
  }

  const LabelledFormat format("The output is illegal in <%s: %%s>", label_type);
  const LogScope scope(log, rte_log_enter_fmt(log, logWarning, names.node, format.text(), label));
  const auto enter = [&](const char* name) {
    // Residuals have no value reference, so their vector is opened as an index vector marked 'R';
    // `append` writes plain positions in both cases.
    return residuals ? rte_log_enter_index_vector_(log, scope.node(), logWarning, name, 'R')
                     : rte_log_enter_vector_(log, scope.node(), logWarning, name);
  };
  const auto append = [&](int i) { rte_log_int_(log, i); };
  log_offenders(log, std::span(error_indicator, n_outputs), present, names, enter, append);
  const Names& input_names = residuals ? kIterationVariables : kInputs;
  // The inputs are logged beside the outputs to show at which point the illegal values arose.
  rte_log_reals(log, scope.node(), logWarning, input_names.values, inputs, n_inputs);
  rte_log_reals(log, scope.node(), logWarning, names.values, outputs, n_outputs);
}

int rte_check_and_log_illegal_iv_input(rte_block_solver_t* block, const rte_real_t* ivs, int N) {
  // The iteration variables are measured against their own nominals, and 0 means that nothing was
  // logged or written.
  return are_all_legal(ivs, block->nominal.data(), N) ? 0 : log_illegal_ivs(block, ivs, N);
}

int rte_check_and_log_illegal_residual_output(rte_block_solver_t* block, const rte_real_t* f,
                                              const rte_real_t* ivs,
                                              const rte_real_t* residual_heuristic_nominal, int N) {
  // Only `f` is judged here; `ivs` goes along for the report.
  if (are_all_legal(f, residual_heuristic_nominal, N)) return 0;
  return log_illegal_residuals(block, f, ivs, residual_heuristic_nominal, N);
}

void rte_block_log_missing_start_values_warning(const rte_block_solver_t* block) {
  // The test spares other solvers the loop, in which their unset entries would otherwise be
  // reported.
  if (!lacks_start_values(*block)) return;
  for (int i = 0; i < block->n; ++i) {
    if (block->start_set[i] != 0) continue;
    rte_log_node(block->log, logWarning, "MissingStartValue",
                 "Iteration variable <variable: #r%d#> in <block: %s> is missing start value, "
                 "defaulting to 0.0!",
                 block->value_references[i], block->label);
  }
}

void rte_block_log_missing_start_values_init_failure(const rte_block_solver_t* block) {
  // Must come before the scope is opened, or the log would blame missing start values in a block
  // that has them all.
  if (!lacks_start_values(*block)) return;
  const LogScope scope(
      block->log, rte_log_enter_fmt(
                      block->log, logError, "InitializationFailureInfo",
                      "Missing start values in <block: %s>, this is a possible reason for the "
                      "initialization failure. Check warnings in this block for more information.",
                      block->label));
  for (int i = 0; i < block->n; ++i) {
    // `start_set` and `value_references` run in parallel, so position i finds the variable to
    // name.
    if (block->start_set[i] != 0) continue;
    rte_log_node(block->log, logError, "MissingStartValue",
                 "Iteration variable <variable: #r%d#> is missing start value.",
                 block->value_references[i]);
  }
}

}  // namespace tarnwick

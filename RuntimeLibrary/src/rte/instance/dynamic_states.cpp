/*
 * Chooses, for each set of constrained variables, which candidates are algebraics and which are
 * states. A check has the model fill the constraints' Jacobian, measures how well the current
 * algebraics' columns are conditioned, and leaves any better choice in `temp_algebraic`. An update
 * then rebuilds the lists from it and copies the chosen values into the set's own variables. The
 * check overwrites the set's matrices and work arrays, so nothing in them outlives it. An update
 * must therefore directly follow a check that returned 1. The functions for all sets run the
 * model's callback under a try point.
 */
#include "rte/instance/dynamic_states.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <numeric>
#include <optional>
#include <span>

#include "rte/instance/instance.h"
#include "rte/instance/try_point.h"
#include "rte/support/lapack.h"
#include "rte/support/log.h"
#include "rte/support/value_reference.h"

namespace tarnwick {
namespace {

using StateSet = rte_dynamic_state_set_t;

// Below this smallest pivot a better choice is sought.
constexpr double kSatisfyingPivot = 0.1;
// Another choice must beat the current one by this factor, so that rounding never changes states.
constexpr double kRequiredImprovement = 1.00000001;

// A node that is open only at the verbose log level, and the details that go into it.
class VerboseNode {
 public:
  // The scope lasts as long as the object, so what a function logs meanwhile falls within it.
  // Below the verbose level the methods do nothing.
  template <class... Values>
  VerboseNode(rte_t* rte, const char* type, const char* format, const Values&... values)
      : log_(rte->log.get()), scope_(log_, kLogLevelVerbose, type, format, values...) {}

  template <class... Values>
  void info(const char* format, const Values&... values) const {
    if (scope_) rte_log_node(log_, logInfo, "Info", format, values...);
  }
  void variables(const char* name, const std::vector<int>& vrefs) const {
    if (!scope_) return;
    rte_log_vrefs(log_, scope_.node(), logInfo, name, 'r', vrefs.data(),
                  static_cast<int>(vrefs.size()));
  }
  void ints(const char* name, const int* values, int n) const {
    if (scope_) rte_log_ints(log_, scope_.node(), logInfo, name, values, n);
  }
  void matrix(const char* name, const DenseMatrix& a) const {
    if (!scope_) return;
    rte_log_real_matrix(log_, scope_.node(), logInfo, name, a.data(), a.rows(), a.columns());
  }

 private:
  // Declared before `scope_`, whose initializer uses it: members are initialized in the order of
  // declaration.
  rte_log_t* log_;
  LogScope scope_;
};

// Pairs the lists by position, so `to` must be at least as long as `from`. Both hold value
// references, which are turned into indices of `z` first.
void copy_values(rte_t* rte, const std::vector<int>& from, const std::vector<int>& to) {
  for (std::size_t i = 0; i < from.size(); ++i) {
    rte->z[rte_get_index_from_value_ref(to[i])] = rte->z[rte_get_index_from_value_ref(from[i])];
  }
}

// With a single constraint the best algebraic is the candidate with the largest coefficient.
bool find_better_algebraic(rte_log_t* log, StateSet& set, int index) {
  // The matrix has a single row here, so element j is the coefficient of candidate j.
  const std::span<const double> coefficients = set.coefficent_matrix.values();
  const int current = set.ds_algebraic_value_local_index[0];
  const double magnitude = std::abs(coefficients[current]);
  // Written as a negation so that a NaN coefficient also keeps the current choice.
  if (!(magnitude < kSatisfyingPivot)) return false;
  rte_log_node(log, logInfo, "Info",
               "Looking for new dynamic states in <set:%I> due to <value:%E>.", index, magnitude);

  // Starting at the current candidate with a strict comparison keeps it on a tie. For coefficients
  // 0.02, -0.8, 0.8 and current 0, `best` becomes 1 and stays there, as 0.8 does not exceed 0.8.
  int best = current;
  for (int j = 0; j < set.n_variables; ++j) {
    if (std::abs(coefficients[j]) > std::abs(coefficients[best])) best = j;
  }
  if (best == current) return false;

  set.temp_algebraic[0] = set.variables_value_references[best];
  rte_log_node(log, logInfo, "Info",
               "Found new dynamic states in <set:%I>. Changing algebraic to <real: #r%d#>.", index,
               set.temp_algebraic[0]);
  return true;
}

// Overwrites `a` by its QR factors with column pivoting, and returns the magnitude of the last
// diagonal element of R. It tells how far the leading columns are from being dependent.
std::optional<double> smallest_pivot(StateSet& set, DenseMatrix& a) {
  // Needs at least as many columns as rows. Pivoting orders the diagonal of R by falling
  // magnitude, so the last element is the smallest: for a 2 by 4 matrix that is a(1, 1).
  // Afterwards `dgeqp3_jpvt` lists, counting from 1, which original column stands at each place.
  const int rows = a.rows();
  const int columns = a.columns();
  int info = 0;
  std::ranges::fill(set.dgeqp3_jpvt, 0);  // Every column is free to move.
  dgeqp3_(&rows, &columns, a.data(), &rows, set.dgeqp3_jpvt.data(), set.dgeqp3_tau.data(),
          set.dgeqp3_work.data(), &set.dgeqp3_lwork, &info);
  // Neither caller changes the set without a pivot, so a failed factorization keeps the current
  // choice.
  if (info != 0) return std::nullopt;
  return std::abs(a(rows - 1, rows - 1));
}

// The smallest pivot of the current algebraics' columns, if it is too small to be left at that.
std::optional<double> unsatisfying_pivot(rte_log_t* log, const VerboseNode& node, StateSet& set,
                                         int index) {
  // Works on a copy, because the factorization destroys its input and pivoting_improves still
  // needs the full matrix.
  for (int i = 0; i < set.n_algebraics; ++i) {
    std::ranges::copy(set.coefficent_matrix.column(set.ds_algebraic_value_local_index[i]),
                      set.sub_coefficent_matrix.column(i).begin());
  }
  const std::optional<double> rr = smallest_pivot(set, set.sub_coefficent_matrix);
  if (!rr) {
    rte_log_node(log, logError, "DynamicState",
                 "Failed to perform a QR factorization of the sub coefficient matrix in <set:%I>",
                 index);
    return std::nullopt;
  }
  const bool satisfied = *rr > kSatisfyingPivot;
  rte_log_node(log, logInfo, "Info",
               satisfied ? "Satisfied with the current choice due to <rr:%E> in <set:%I>."
                         : "Not satisfied with the current choice due to <rr:%E> in <set:%I>.",
               *rr, index);
  // Only the upper triangle is R. Below the diagonal the factorization stores the reflectors that
  // make up Q.
  node.matrix("R", set.sub_coefficent_matrix);
  // An empty result stands for both a good choice and a failed factorization, as the caller stops
  // in either case.
  return satisfied ? std::nullopt : rr;
}

// Factorizes the columns of all candidates, and says whether the leading ones beat the pivot rr.
bool pivoting_improves(rte_log_t* log, const VerboseNode& node, StateSet& set, int index,
                       double rr) {
  // From here on the columns of `coefficent_matrix` are permuted factors and no longer belong to
  // the candidates in order. The next check fills the matrix anew.
  const std::optional<double> rr_new = smallest_pivot(set, set.coefficent_matrix);
  if (!rr_new) {
    rte_log_node(log, logError, "DynamicState",
                 "Failed to perform a QR factorization of the coefficient matrix in <set:%I>",
                 index);
    return false;
  }
  node.ints("pivoting", set.dgeqp3_jpvt.data(), set.n_variables);
  node.matrix("R", set.coefficent_matrix);
  // With rr = 0.05, an rr_new of 0.05 fails, since 0.0500000005 is larger, while 0.3 passes. If
  // both are 0, the choice stays too.
  if (kRequiredImprovement * rr >= *rr_new) {
    node.info(
        "No improvement when considering other states (<rr:%E> and <rr_new:%E>), keeping the "
        "current values in <set:%I>.",
        rr, *rr_new, index);
    return false;
  }
  node.info("Considering other states as <rr:%E> and <rr_new:%E> in <set:%I>.", rr, *rr_new, index);
  return true;
}

// With several constraints the best algebraics are the columns that pivoting puts first.
bool find_better_algebraics(rte_log_t* log, const VerboseNode& node, StateSet& set, int index) {
  const std::optional<double> rr = unsatisfying_pivot(log, node, set, index);
  if (!rr || !pivoting_improves(log, node, set, index, *rr)) return false;

  // Pivoting orders columns by size, but the lists must follow the candidates' order, and
  // perform_update relies on it. For candidates a, b, c, d and pivots 4, 2, 1, 3 with two
  // algebraics, 4, 2 is sorted to 2, 4, which gives b, d.
  const std::span<int> chosen = std::span(set.dgeqp3_jpvt).first(set.n_algebraics);
  std::ranges::sort(chosen);
  node.ints("sorted", chosen.data(), set.n_algebraics);
  // Pivots count from 1, the candidates from 0.
  const auto candidate = [&](int pivot) { return set.variables_value_references[pivot - 1]; };
  // Both sides are in candidate order, so comparing place by place tells whether the same
  // variables were picked again.
  if (std::ranges::equal(chosen, set.algebraic_value_references, {}, candidate)) return false;

  rte_log_node(log, logInfo, "Info", "Found new optimal choice of states in <set:%I>.", index);
  // Written in place: `temp_algebraic` has had n_algebraics elements since the set was added.
  std::ranges::transform(chosen, set.temp_algebraic.begin(), candidate);
  node.variables("new_algebraics", set.temp_algebraic);
  return true;
}

}  // namespace

int rte_dynamic_state_add_set(rte_t* rte, int index, int n_variables, int n_states,
                              const int* variable_value_references,
                              const int* ds_state_value_references,
                              const int* ds_algebraic_value_references,
                              rte_dynamic_state_coefficents_func_t coefficents) {
  // The slot must exist already. The lists are copied, so the caller's arrays need not outlive the
  // call. With candidates a, b, c, d and two states, a, b start as states and c, d as algebraics
  // with local indices 2, 3.
  StateSet& set = rte->dynamic_state_sets[index];
  const int* candidates = variable_value_references;
  const int n_algebraics = n_variables - n_states;
  set.n_variables = n_variables;
  set.n_states = n_states;
  set.n_algebraics = n_algebraics;
  set.coefficents = coefficents;

  set.variables_value_references.assign(candidates, candidates + n_variables);
  set.state_value_references.assign(candidates, candidates + n_states);
  set.algebraic_value_references.assign(candidates + n_states, candidates + n_variables);
  set.ds_state_value_references.assign(ds_state_value_references,
                                       ds_state_value_references + n_states);
  set.ds_algebraic_value_references.assign(ds_algebraic_value_references,
                                           ds_algebraic_value_references + n_algebraics);
  set.ds_algebraic_value_local_index.resize(n_algebraics);
  std::iota(set.ds_algebraic_value_local_index.begin(), set.ds_algebraic_value_local_index.end(),
            n_states);
  set.temp_algebraic = set.algebraic_value_references;

  set.coefficent_matrix = DenseMatrix(n_algebraics, n_variables);
  set.sub_coefficent_matrix = DenseMatrix(n_algebraics, n_algebraics);
  // The least workspace that dgeqp3 accepts for n_variables columns. It also covers the narrower
  // sub matrix, so both factorizations share the arrays.
  set.dgeqp3_lwork = 3 * n_variables + 1;
  set.dgeqp3_work.resize(set.dgeqp3_lwork);
  set.dgeqp3_tau.resize(n_algebraics);
  set.dgeqp3_jpvt.resize(n_variables);
  return 0;
}

int rte_dynamic_state_delete_set(rte_t* rte, int index) {
  // Frees the set's storage but keeps its slot, so the other sets keep their indices.
  rte->dynamic_state_sets[index] = {};
  return 0;
}

int rte_dynamic_state_copy_to_ds_values_single(rte_t* rte, int index) {
  const StateSet& set = rte->dynamic_state_sets[index];
  // The set's own variables stay the same while the chosen candidates change: the i-th one takes
  // the value of the i-th chosen candidate.
  copy_values(rte, set.state_value_references, set.ds_state_value_references);
  copy_values(rte, set.algebraic_value_references, set.ds_algebraic_value_references);
  return 0;
}

int rte_dynamic_state_check_for_new_states(rte_t* rte, int index) {
  StateSet& set = rte->dynamic_state_sets[index];
  // Without algebraics there is no constraint to examine and no choice to make.
  if (set.n_algebraics == 0) return 0;
  // The last check may have left factors where the model writes nothing.
  set.coefficent_matrix.set_to_zero();
  // The callback may leave through the try point, so whoever calls this function directly must
  // have opened one.
  set.coefficents(rte, set.coefficent_matrix.data());

  const VerboseNode node(rte, "DynamicStatesChecking", "Verifying the dynamic states in <set:%I>",
                         index);
  node.variables("variables", set.variables_value_references);
  node.variables("states", set.state_value_references);
  node.variables("algebraics", set.algebraic_value_references);
  // Logged before the search, which may overwrite the matrix with its factors.
  node.matrix("CoefficientMatrix", set.coefficent_matrix);
  return set.n_algebraics == 1 ? find_better_algebraic(rte->log.get(), set, index)
                               : find_better_algebraics(rte->log.get(), node, set, index);
}

int rte_dynamic_state_perform_update(rte_t* rte, int index) {
  StateSet& set = rte->dynamic_state_sets[index];
  const VerboseNode node(rte, "DynamicStatesUpdate", "Updating the dynamic states in <set:%I>",
                         index);
  node.variables("old_states", set.state_value_references);
  node.variables("old_algebraics", set.algebraic_value_references);

  // Splits the candidates in one pass, comparing each with the next algebraic only. For candidates
  // a, b, c, d and new algebraics b, d, the states become a, c and the local indices 1, 3. An
  // algebraic out of candidate order would be missed and land among the states.
  set.algebraic_value_references = set.temp_algebraic;
  set.state_value_references.clear();
  int next_algebraic = 0;
  for (int j = 0; j < set.n_variables; ++j) {
    const int candidate = set.variables_value_references[j];
    // The count is tested first, so that nothing is read past the last algebraic once all are
    // placed.
    if (next_algebraic < set.n_algebraics && candidate == set.temp_algebraic[next_algebraic]) {
      set.ds_algebraic_value_local_index[next_algebraic++] = j;
    } else {
      set.state_value_references.push_back(candidate);
    }
  }
  // Must follow the rebuilt lists: the set's own variables still carry the values of the former
  // choice.
  rte_dynamic_state_copy_to_ds_values_single(rte, index);
  rte->updated_states = 1;

  node.variables("new_states", set.state_value_references);
  node.variables("new_algebraics", set.algebraic_value_references);
  return 0;
}

int rte_dynamic_state_update_states(rte_t* rte, int index) {
  // The check leaves its finding in `temp_algebraic`, which the update takes over at once.
  if (!rte_dynamic_state_check_for_new_states(rte, index)) return 0;
  return rte_dynamic_state_perform_update(rte, index);
}

int rte_dynamic_state_check_is_state(rte_t* rte, int index, ...) {
  rte_log_t* log = rte->log.get();
  const LogScope scope(log, kLogLevelVerbose, "DynamicStatesCheck",
                       "Checking if the following are states.");
  // Stays true for a set without states. The order counts: if the states are a, c, then the
  // arguments c, a give 0.
  bool same = true;
  std::va_list references;
  va_start(references, index);
  for (const int state : rte->dynamic_state_sets[index].state_value_references) {
    // The caller must pass an int for each state, as nothing here can tell how many there are.
    // Reading ends at the first mismatch.
    const int reference = va_arg(references, int);
    if (scope) rte_log_vrefs(log, scope.node(), logInfo, "is_state", 'r', &reference, 1);
    same = reference == state;
    if (!same) break;
  }
  va_end(references);
  return same;
}

int rte_dynamic_state_copy_to_ds_values(rte_t* rte) {
  for (int i = 0; i < rte->n_dynamic_state_sets; ++i) {
    rte_dynamic_state_copy_to_ds_values_single(rte, i);
  }
  return 0;
}

int rte_dynamic_state_update(rte_t* rte) {
  // A set whose coefficients cannot be evaluated keeps its choice.
  for (int i = 0; i < rte->n_dynamic_state_sets; ++i) {
    // The callback runs before any list is changed, so leaving it early cannot split a set between
    // two choices. The loop then goes on with the next set.
    guarded(rte, [&] { return rte_dynamic_state_update_states(rte, i); });
  }
  return 0;
}

int rte_dynamic_state_verify_choice(rte_t* rte) {
  const VerboseNode node(rte, "DynamicStatesVerifying", "Verifying the dynamic states.");
  for (int i = 0; i < rte->n_dynamic_state_sets; ++i) {
    // Only a result of 1 asks for a change. The choice found in `temp_algebraic` is not applied
    // here, and rte_dynamic_state_update repeats the check before it changes anything. The first
    // such set settles the answer, so later ones are not examined.
    if (guarded(rte, [&] { return rte_dynamic_state_check_for_new_states(rte, i); }) == 1) {
      node.info("Detected bad choice of dynamic states in <set:%I>.", i);
      return 1;
    }
  }
  return 0;
}

}  // namespace tarnwick

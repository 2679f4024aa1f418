// Updates of a block's discrete variables, their history, and the check of a trial point.
#include "rte/blocks/bridge/discrete_iteration.h"

#include <span>

#include "rte/instance/instance.h"
#include "rte/instance/store.h"
#include "rte/instance/switches.h"
#include "rte/instance/try_point.h"
#include "rte/support/value_reference.h"

namespace tarnwick {
namespace {

using Block = rte_block_residual_t;

// Updates count from 0, so one event iteration makes at most 31 of them.
constexpr int kLastUpdate = 30;  // The update with this number gives up.
constexpr std::size_t kHistorySlots = 32;
// The last update still records its result in the slot of its own number, so that slot must exist.
static_assert(kLastUpdate < kHistorySlots);

// The residuals are evaluated with the switches free to change. The residuals themselves are of no
// interest to the callers here; the new discrete values in the store are.
constexpr int kEvaluateDiscrete = RTE_BLOCK_MODE_RESIDUAL | RTE_BLOCK_MODE_UPDATE_SWITCHES;

// A view of one copy of a block's discrete variables.
struct DiscreteValues {
  // These spans own nothing. Copying the struct copies no values, and resizing the vectors behind
  // it leaves it dangling.
  std::span<rte_real_t> switches;
  std::span<rte_real_t> non_reals;
  std::span<rte_string_t> strings;
  std::span<rte_real_t> discrete_reals;
};

// The slot length is not stored but follows from the total. With three switches the history has 96
// entries, and slot 2 covers entries 6 to 8. For a group without variables every slot is empty.
template <class T>
std::span<T> slot_of(std::vector<T>& history, int k) {
  const std::size_t length = history.size() / kHistorySlots;
  return std::span(history).subspan(k * length, length);
}

DiscreteValues history(Block& block, int k) {
  return {slot_of(block.sw_old, k), slot_of(block.nr_old, k), slot_of(block.str_old, k),
          slot_of(block.dr_old, k)};
}

// Calls `visit(copy, variable)` for every discrete variable of the block.
void pair_with_store(const Block& block, const DiscreteValues& values, const auto& visit) {
  // The length of the copy governs the loop, so the index table must have at least as many
  // entries. Three of the groups share the store of reals; strings have their own.
  const auto pair = [&](auto copies, auto& store, const std::vector<rte_int_t>& indices) {
    for (std::size_t i = 0; i < copies.size(); ++i) visit(copies[i], store[indices[i]]);
  };
  pair(values.switches, block.rte->z, block.sw_index);
  pair(values.non_reals, block.rte->z, block.nr_index);
  pair(values.strings, block.rte->z_t.strings.values, block.str_index);
  pair(values.discrete_reals, block.rte->z, block.dr_index);
}

void rte_block_get_sw_nr_dr(const Block& block, const DiscreteValues& values) {
  pair_with_store(block, values, [](auto& copy, const auto& variable) { copy = variable; });
}

// Only the current values are written back. Previous values and iteration variables are left
// alone.
void rte_block_set_sw_nr_dr(const Block& block, const DiscreteValues& values) {
  pair_with_store(block, values, [](const auto& copy, auto& variable) { variable = copy; });
}

// Copies the current discrete values into slot k of the history.
DiscreteValues record(Block& block, int k) {
  // What comes back is a view of the slot and not a snapshot: the next write to slot k changes it
  // as well.
  const DiscreteValues values = history(block, k);
  rte_block_get_sw_nr_dr(block, values);
  return values;
}

// In which groups two copies agree.
struct Agreement {
  bool switches, non_reals, discrete_reals;  // Strings count as non-reals.

  bool complete() const { return switches && non_reals && discrete_reals; }
};

// The comparing functions return nonzero for equality. The nominal values enter only for discrete
// reals; switches, non-reals and strings are compared without any scale.
Agreement compare(const Block& block, const DiscreteValues& a, const DiscreteValues& b) {
  return {rte_compare_switches(a.switches.data(), b.switches.data(), block.n_sw) != 0,
          rte_compare_switches(a.non_reals.data(), b.non_reals.data(), block.n_nr) != 0 &&
              rte_compare_strings(a.strings.data(), b.strings.data(), block.n_str) != 0,
          rte_compare_discrete_reals(a.discrete_reals.data(), b.discrete_reals.data(),
                                     block.discrete_nominals.data(), block.n_dr) != 0};
}

// The three groups give eight cases, and each has its own code. If switches and discrete reals
// differ while the non-reals agree, for instance, the result is kSwitchesAndDiscreteRealsChange.
DiscreteChange classify(const Agreement& same) {
  if (same.switches && same.non_reals) {
    return same.discrete_reals ? kNothingChanges : kDiscreteRealsChange;
  }
  if (same.switches) return same.discrete_reals ? kNonRealsChange : kNonRealsAndDiscreteRealsChange;
  if (same.non_reals) {
    return same.discrete_reals ? kSwitchesChange : kSwitchesAndDiscreteRealsChange;
  }
  return same.discrete_reals ? kSwitchesAndNonRealsChange : kEverythingChanges;
}

// `text` has places for the label, the number of the update and the time.
void report(const Block& block, rte_log_category_t category, const char* type, const char* text) {
  rte_log_node(block.rte->log.get(), category, type, text, block.label, block.event_iter,
               model_time(block.rte));
}

void log_change(const Block& block, const char* text, const auto& variable, const auto& from,
                const auto& to) {
  rte_log_node(block.rte->log.get(), logInfo, "Info", text, variable, from, to);
}

void log_string_change(const Block& block, int i, const rte_string_t& from,
                       const rte_string_t& to) {
  log_change(block, " <string: #s%d#> <from: %s> <to: %s> ", block.str_vref[i], from, to);
}

// Says nothing of a non-real that is neither an integer nor a Boolean.
void log_non_real_change(const Block& block, int i, double from, double to) {
  const rte_int_t reference = block.nr_vref[i];
  const rte_type_t type = rte_get_type_from_value_ref(reference);
  if (type != RTE_INTEGER && type != RTE_BOOLEAN) return;
  log_change(block,
             type == RTE_INTEGER ? " <integer: #i%d#> <from: %d> <to: %d> "
                                 : " <boolean: #b%d#> <from: %d> <to: %d> ",
             reference, to_int(from), to_int(to));
}

void log_update(const Block& block, const DiscreteValues& pre, const DiscreteValues& post) {
  const LogScope scope(block.rte->log.get(), kLogLevelInfo, "BlockUpdateOfDiscreteVariables",
                       "Block updating of discrete variables");
  // Without an open scope the comparisons below would serve nothing, so they are skipped.
  if (!scope) return;
  for (int i = 0; i < block.n_sw; ++i) {
    if (pre.switches[i] == post.switches[i]) continue;
    // The table holds places in the store, whereas the expression is looked up by the switch's own
    // number. With offs_sw at 200, index 203 is switch 3.
    log_change(block, " <condition: %s> <from: %d> <to: %d> ",
               switch_expression(block.sw_index[i] - block.rte->offs_sw), to_int(pre.switches[i]),
               to_int(post.switches[i]));
  }
  for (int i = 0; i < block.n_nr; ++i) {
    if (pre.non_reals[i] == post.non_reals[i]) continue;
    log_non_real_change(block, i, pre.non_reals[i], post.non_reals[i]);
    // The helper above stays silent about reals among the non-reals, so they are logged here.
    if (rte_get_type_from_value_ref(block.nr_vref[i]) != RTE_REAL) continue;
    log_change(block, " <real: #r%d#> <from: %E> <to: %E> ", block.nr_vref[i], pre.non_reals[i],
               post.non_reals[i]);
  }
  for (int i = 0; i < block.n_str; ++i) {
    if (pre.strings[i] == post.strings[i]) continue;
    log_string_change(block, i, pre.strings[i], post.strings[i]);
  }
  for (int i = 0; i < block.n_dr; ++i) {
    const double from = pre.discrete_reals[i];
    const double to = post.discrete_reals[i];
    // This is the comparison that compare() makes, applied to one variable with its own nominal
    // value, so the log doesn't list a difference that the iteration itself disregards.
    if (rte_compare_discrete_reals(&from, &to, &block.discrete_nominals[i], 1) != 0) continue;
    log_change(block, " <discrete_real: #r%d#> <from: %g> <to: %g>  ", block.dr_vref[i], from, to);
  }
}

// Makes the current values the previous ones. Returns whether that changed any.
bool rte_block_update_pre(const Block& block) {
  const LogScope scope(block.rte->log.get(), kLogLevelInfo, "BlockUpdateOfPreVariables",
                       "Block updating of pre variables");
  bool changed = false;
  const auto update = [&](auto& store, const auto& current, const auto& previous, const auto& log) {
    for (int i = 0; i < std::ssize(current); ++i) {
      // The test is exact, with no nominal value involved, so even a tiny difference is carried
      // over and reported as a change.
      if (store[previous[i]] == store[current[i]]) continue;
      // Logging comes before the assignment, which overwrites the old value.
      log(i, store[previous[i]], store[current[i]]);
      store[previous[i]] = store[current[i]];
      changed = true;
    }
  };
  update(block.rte->z, block.dr_index, block.dr_pre_index, [&](int i, double from, double to) {
    log_change(block, " <dr: #r%d#> <from: %E> <to: %E> ", block.dr_vref[i], from, to);
  });
  update(block.rte->z, block.nr_index, block.nr_pre_index,
         [&](int i, double from, double to) { log_non_real_change(block, i, from, to); });
  update(block.rte->z_t.strings.values, block.str_index, block.str_pre_index,
         [&](int i, const auto& from, const auto& to) { log_string_change(block, i, from, to); });
  return changed;
}

// Evaluates the discrete variables and records them, with the iteration variables, in slot k.
bool evaluate_and_record(Block& block, int k) {
  // The store must already hold the previous values that the equations are to see, because the
  // evaluation may read them. A failure leaves slot k as it was.
  if (rte_block_residual(&block, block.x.data(), block.res.data(), kEvaluateDiscrete) != 0) {
    report(block, logError, "Error",
           "Error updating discrete variables <block:%s, iter:%I> at <t:%E>");
    return false;
  }
  record(block, k);
  // In this mode the block writes its iteration variables into the array it is given, so the slot
  // is an output here. It is filled after the discrete values, and both then describe the same
  // update.
  if (rte_block_residual(&block, slot_of(block.x_old, k).data(), block.res.data(),
                         RTE_BLOCK_MODE_INITIALIZE) != 0) {
    report(block, logError, "Error",
           "Error saving the current iteration variables in <block:%s, iter:%I> at <t:%E>");
    return false;
  }
  return true;
}

// Whether update k has come back to the very state of an earlier one.
bool repeats(Block& block, int k, int earlier) {
  // Equal discrete values alone prove nothing, since with other iteration variables the next
  // update may still lead elsewhere.
  return compare(block, history(block, earlier), history(block, k)).complete() &&
         rte_block_solver_compare_iter_vars(block.block_solver.get(),
                                            slot_of(block.x_old, earlier).data(),
                                            slot_of(block.x_old, k).data()) != 0;
}

// Switches have no memory, so any repeated state proves a loop. The other discrete variables may
// depend on their previous values, which must then repeat too; only loops of two are recognized.
bool rte_block_check_infinite_loop(Block& block, int k) {
  // Every earlier slot is a candidate here. If the updates give A, B, C, A, the fourth one, k = 3,
  // matches slot 0 and ends the iteration.
  if (block.n_nr == 0 && block.n_dr == 0 && block.n_str == 0) {
    for (int earlier = 0; earlier < k; ++earlier) {
      if (repeats(block, k, earlier)) return true;
    }
    return false;
  }
  // Slot k - 3 is read below, so k must be at least 3. For A, B, A, B the check succeeds at k = 3:
  // slot 3 equals slot 1, and slot 2 equals slot 0.
  if (k <= 2 || !repeats(block, k, k - 2)) return false;
  // Update k started from the values of slot k - 1 as its previous ones, and update k - 2 from
  // those of slot k - 3. Switches may differ between these two, because nothing remembers them;
  // strings are covered by the non-reals.
  const Agreement previous = compare(block, history(block, k - 3), history(block, k - 1));
  return previous.non_reals && previous.discrete_reals;
}

}  // namespace

// This must run before any update or check, since both write into these arrays without growing
// them. A block with four switches gets 4 work entries and 128 history entries.
void allocate_discrete_history(rte_block_residual_t& block) {
  const auto allocate = [](auto& work, auto& slots, int length) {
    work.resize(length);
    slots.resize(kHistorySlots * length);
  };
  allocate(block.work_switches, block.sw_old, block.n_sw);
  allocate(block.work_non_reals, block.nr_old, block.n_nr);
  allocate(block.work_strings, block.str_old, block.n_str);
  allocate(block.work_discrete_reals, block.dr_old, block.n_dr);
  allocate(block.work_ivs, block.x_old, block.n);
}

// One call is one step of the fixed point iteration: current values become the previous ones, the
// block is evaluated, and the outcome is compared with what was there before. The flag is 0 only
// when nothing moved any more; it stays 1 on every error and on giving up.
rte_block_solver_status_t rte_block_update_discrete_variables(void* problem_data,
                                                              int* non_reals_changed_flag) {
  Block& block = block_of(problem_data);
  const int k = block.event_iter;
  *non_reals_changed_flag = 1;

  // The first update has no predecessor, and borrows the slot of its successor.
  const DiscreteValues pre = k == 0 ? record(block, 1) : history(block, k - 1);
  // This must precede the evaluation, which may read the previous values. It must also follow the
  // recording of `pre`, though it doesn't alter the current values that `pre` shows.
  const bool previous_values_changed = rte_block_update_pre(block);
  if (!evaluate_and_record(block, k)) return rte_block_solver_status_err_f_eval;
  const DiscreteValues post = history(block, k);
  const bool unchanged = compare(block, pre, post).complete();
  if (has_discrete_part(block)) {
    // Only the first update sets this, so it tells whether the discrete values changed at the very
    // start of the iteration.
    if (k == 0) block.block_solver->inf_loop_condition = !unchanged;
    log_update(block, pre, post);
  }

  // The limit is tested before convergence, so update 30 ends the iteration whatever it has found.
  if (k >= kLastUpdate) {
    report(block, logWarning, "TooManyEventIterations",
           "Failed to converge during switches iteration due to too many iterations in "
           "<block:%s, iter:%I> at <t:%E>");
    // With the count back at 0, the next call starts a new iteration and overwrites the history
    // from its first slot.
    block.event_iter = 0;
    return rte_block_solver_status_event_non_converge;
  }
  // The first update never counts as converged. Later ones need stable previous values as well: if
  // those have just moved, equations that use them may still give something new, even though this
  // update's results agree with the last.
  if (k > 0 && unchanged && !previous_values_changed) {
    *non_reals_changed_flag = 0;
  } else if (rte_block_check_infinite_loop(block, k)) {
    report(block, logInfo, "Info",
           "Detected infinite loop in fixed point iteration in <block:%s, iter:%I> at <t:%E>");
    block.event_iter = 0;
    return rte_block_solver_status_inf_event_loop;
  }
  // Reached after convergence too, so the count isn't reset here. From now on the number names a
  // slot that no update has filled, which the check of a trial point and the logging use as
  // scratch space.
  ++block.event_iter;
  return rte_block_solver_status_success;
}

// Tells which groups of discrete variables would change if the block were evaluated at x, and then
// puts the current values back. Previous values are not advanced, so the trial sees the same ones
// as the last update did.
int rte_block_check_discrete_variables_change(void* problem_data, rte_real_t* x) {
  Block& block = block_of(problem_data);
  // A failed call is only logged and doesn't end the check. The steps that restore the store
  // therefore run in any case.
  const auto call = [&](rte_real_t* ivs, int mode, const char* failure) {
    if (rte_block_residual(&block, ivs, block.res.data(), mode) == 0) return;
    report(block, logWarning, "Warning", failure);
  };
  const auto store = [&](rte_real_t* ivs) {
    call(ivs, RTE_BLOCK_MODE_WRITE_SOLUTION,
         "Could not save the current values for the iteration variables in <block:%s, iter:%I> at "
         "<t:%E>");
  };

  const DiscreteValues before = {block.work_switches, block.work_non_reals, block.work_strings,
                                 block.work_discrete_reals};
  // Here the block fills work_ivs with the iteration variables now in the store, to be written
  // back at the end.
  call(block.work_ivs.data(), RTE_BLOCK_MODE_INITIALIZE,
       "Could not retrieve the current values for the iteration variables in <block:%s, iter:%I> "
       "at <t:%E>");
  // The discrete values must be copied before x is stored and evaluated, as the evaluation
  // replaces them.
  rte_block_get_sw_nr_dr(block, before);

  store(x);
  call(x, kEvaluateDiscrete, "Could not evaluate the <block:%s, iter:%I> at <t:%E>");
  const DiscreteValues after = record(block, block.event_iter);  // That slot is not yet in use.

  // In this order, because storing recomputes the torn variables from the discrete ones.
  rte_block_set_sw_nr_dr(block, before);
  store(block.work_ivs.data());
  // Both sides are copies outside the store, so the restoring above doesn't disturb the
  // comparison. If one switch went from 0 to 1 and all else agrees, the result is kSwitchesChange.
  return classify(compare(block, before, after));
}

int rte_block_log_discrete_variables(void* problem_data, rte_log_node_t node) {
  Block& block = block_of(problem_data);
  // Copying a string may run out of memory, and the caller may be inside a C library.
  guarded(block.rte, [&] {
    // The values are copied out first because the logging functions take contiguous arrays, while
    // the variables lie scattered over the store.
    const DiscreteValues values = record(block, block.event_iter);
    rte_log_t* log = block.rte->log.get();
    rte_log_reals(log, node, logInfo, "active switches", values.switches.data(), block.n_sw);
    rte_log_reals(log, node, logInfo, "non-reals", values.non_reals.data(), block.n_nr);
    rte_log_ints(log, node, logInfo, "valuereference of non-reals", block.nr_vref.data(),
                 block.n_nr);
    rte_log_reals(log, node, logInfo, "discrete-reals", values.discrete_reals.data(), block.n_dr);
    rte_log_ints(log, node, logInfo, "valuereference of discrete-reals", block.dr_vref.data(),
                 block.n_dr);
    rte_log_strings(log, node, logInfo, "strings", values.strings.data(), block.n_str);
    rte_log_ints(log, node, logInfo, "valuereference of strings", block.str_vref.data(),
                 block.n_str);
    return 0;
  });
  // The result of the guarded part is dropped, so a failure while logging is not passed on to the
  // solver.
  return 0;
}

}  // namespace tarnwick

// Writing variables, and the refusal of those that may not change.

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "modules/rte_get_set_module/rte_get_set_module.h"
#include "rte/blocks/bridge/block_residual.h"
#include "rte/instance/failure.h"
#include "rte/instance/model_calls.h"
#include "rte/instance/options.h"
#include "rte/instance/reference_check.h"
#include "rte/support/joined_text.h"
#include "rte/support/value_reference.h"

namespace tarnwick {
namespace {

using References = std::span<const rte_value_reference>;

// The variables with an index in [start, end) cannot be set, for the reason in `format`.
struct Refusal {
  // The first index that is refused. When start equals end the range is empty and refuses nothing.
  std::ptrdiff_t start;
  std::ptrdiff_t end;
  // Receives the whole value reference as its argument, not the bare index.
  const char* format;
};

// Constants, then the structural, final, evaluated and dependent parameters.
using Refusals = std::array<Refusal, 5>;

// The ranges are read from the offsets of the instance. Indices from offs_real_pi up to
// offs_real_pi_s are in no range, which is what keeps ordinary parameters settable. If the offsets
// ci, pi, pi_s and pi_f were 0, 2, 5 and 6, index 1 would be refused as a constant, 3 would pass
// and 5 would be refused as structural.
Refusals real_refusals(const rte_t& r) {
  return {{
      {r.offs_real_ci, r.offs_real_pi, "Cannot set Real constant <variable: #r%d#>"},
      {r.offs_real_pi_s, r.offs_real_pi_f,
       "Cannot set Real structural parameter <variable: #r%d#>"},
      {r.offs_real_pi_f, r.offs_real_pi_e, "Cannot set Real final parameter <variable: #r%d#>"},
      {r.offs_real_pi_e, r.offs_real_pd, "Cannot set Real evaluated parameter <variable: #r%d#>"},
      {r.offs_real_pd, r.offs_integer_ci, "Cannot set Real dependent parameter <variable: #r%d#>"},
  }};
}

// Integers share the store z with the reals, and their block starts at offs_integer_ci, where the
// last real range ends.
Refusals integer_refusals(const rte_t& r) {
  return {{
      {r.offs_integer_ci, r.offs_integer_pi, "Cannot set Integer constant <variable: #i%d#>"},
      {r.offs_integer_pi_s, r.offs_integer_pi_f,
       "Cannot set Integer structural parameter <variable: #i%d#>"},
      {r.offs_integer_pi_f, r.offs_integer_pi_e,
       "Cannot set Integer final parameter <variable: #i%d#>"},
      {r.offs_integer_pi_e, r.offs_integer_pd,
       "Cannot set Integer evaluated parameter <variable: #i%d#>"},
      {r.offs_integer_pd, r.offs_boolean_ci,
       "Cannot set Integer dependent parameter <variable: #i%d#>"},
  }};
}

// The last range ends at offs_real_dx, the same boundary that set_numbers uses to tell parameters
// from variables.
Refusals boolean_refusals(const rte_t& r) {
  return {{
      {r.offs_boolean_ci, r.offs_boolean_pi, "Cannot set Boolean constant <variable: #b%d#>"},
      {r.offs_boolean_pi_s, r.offs_boolean_pi_f,
       "Cannot set Boolean structural parameter <variable: #b%d#>"},
      {r.offs_boolean_pi_f, r.offs_boolean_pi_e,
       "Cannot set Boolean final parameter <variable: #b%d#>"},
      {r.offs_boolean_pi_e, r.offs_boolean_pd,
       "Cannot set Boolean evaluated parameter <variable: #b%d#>"},
      {r.offs_boolean_pd, r.offs_real_dx,
       "Cannot set Boolean dependent parameter <variable: #b%d#>"},
  }};
}

// Strings have separate offsets and counts, so the end is computed: a start of 4 and a count of 3
// refuse the indices 4 to 6.
Refusals string_refusals(const rte_z_strings_t& strings) {
  const auto refusal = [](std::size_t start, std::size_t count, const char* format) {
    return Refusal{static_cast<std::ptrdiff_t>(start), static_cast<std::ptrdiff_t>(start + count),
                   format};
  };
  const rte_z_offsets_t& offs = strings.offs;
  const rte_z_offsets_t& nums = strings.nums;
  // One range covers the ci and cd entries together, which relies on cd following ci without a
  // gap.
  return {
      refusal(offs.ci, nums.ci + nums.cd, "Cannot set String constant <variable: #r%d#>"),
      refusal(offs.ps, nums.ps, "Cannot set String structural parameter <variable: #r%d#>"),
      refusal(offs.pf, nums.pf, "Cannot set String final parameter <variable: #r%d#>"),
      refusal(offs.pe, nums.pe, "Cannot set String evaluated parameter <variable: #r%d#>"),
      refusal(offs.pd, nums.pd, "Cannot set String dependent parameter <variable: #r%d#>"),
  };
}

// Stops at the first reference within the range, so one range logs at most one message per call.
int rte_cannot_set(const rte_t* rte, References vrs, const Refusal& refusal) {
  for (const rte_value_reference vr : vrs) {
    const int index = rte_get_index_from_value_ref(vr);
    if (refusal.start <= index && index < refusal.end) {
      return fail(rte, "CannotSetVariable", refusal.format, vr);
    }
  }
  return 0;
}

// Termination is tested first and refuses even an empty list. After that any_of stops at the first
// range that matches, so the message follows the order of the table, not that of the references.
// This runs before check_references, which is harmless to the store because the index is only
// compared here, not used to access it.
bool is_refused(const rte_t* rte, References vrs, const Refusals& refusals,
                const char* termination_message) {
  if (rte->user_terminate) return fail(rte, "CannotSetVariable", termination_message) != 0;
  return std::ranges::any_of(
      refusals, [&](const Refusal& refusal) { return rte_cannot_set(rte, vrs, refusal) != 0; });
}

// What the values written so far have made stale.
struct Changes {
  // Set by any changed value, parameters included, since variables may depend on them.
  bool variables = false;
  // Set only together with `variables`.
  bool parameters = false;
};

constexpr char kLateChangeConsequence[] =
    " changed after initialization. The value is stored, but what initialization computed from the "
    "parameters is kept until fmi2Reset, and only equations that read this parameter itself use "
    "the new value.";

// A reference's type letter has to stand in the format itself, so each type has its own.
constexpr auto kRealLateChange = joined("Real parameter <variable: #r%d#>", kLateChangeConsequence);
constexpr auto kIntegerLateChange =
    joined("Integer parameter <variable: #i%d#>", kLateChangeConsequence);
constexpr auto kBooleanLateChange =
    joined("Boolean parameter <variable: #b%d#>", kLateChangeConsequence);
constexpr auto kStringLateChange =
    joined("String parameter <variable: #s%d#>", kLateChangeConsequence);

// By the setter's type.
constexpr std::array<const char*, 4> kLateChangeFormats = {
    kRealLateChange.data(), kIntegerLateChange.data(), kBooleanLateChange.data(),
    kStringLateChange.data()};

// The dependent parameters are evaluated for the last time at initialization, so an importer that
// changes a parameter later is told. A runtime option needs no warning: it is read again whenever
// the experiment is set up.
void warn_of_late_change(const rte_t* rte, rte_value_reference vr, rte_type_t type) {
  // Before initialization a new parameter value still takes part in everything that is computed
  // from it, so there is nothing to report.
  if (!rte->is_initialized) return;
  // The type is tested first because option indices refer to the numeric store; a string with the
  // same index is a different variable.
  if (type != RTE_STRING && is_option_index(rte_get_index_from_value_ref(vr))) return;
  // The type is the position in kLateChangeFormats, so that array has to keep the order of the
  // rte_type_t values.
  rte_log_node(rte->log.get(), logWarning, "ParameterChangedAfterInitialization",
               kLateChangeFormats[type], vr);
}

// Below `first_variable` the store holds parameters.
void rte_set_recompute(const rte_t* rte, rte_value_reference vr, rte_type_t type,
                       std::size_t first_variable, Changes& changes) {
  // Called for values that differ from the stored ones, just before they are written. It only
  // collects flags, and rte_set_update acts on them once after the loop.
  changes.variables = true;
  if (std::cmp_less(rte_get_index_from_value_ref(vr), first_variable)) {
    changes.parameters = true;
    warn_of_late_change(rte, vr, type);
  }
}

int rte_set_update(rte_t* rte, const Changes& changes) {
  // A changed parameter invalidates more than the variables: the dependent parameters have to be
  // evaluated again, and factorizations are dropped as well. If nothing changed, both flags are
  // false and the model stays as current as it was.
  if (changes.parameters) {
    rte_init_eval_dependent_set_dirty(rte);
    drop_parameter_factorizations(rte);
  }
  // Cleared again by update_variables in get.cpp once the equations have been evaluated.
  if (changes.variables) rte->recomputeVariables = 1;
  return 0;
}

// Writes value_at(i) through reference i, for a setter of `type`. A NaN always counts as a change.
template <class ValueAt>
int set_numbers(rte_t* rte, References vrs, rte_type_t type, const ValueAt& value_at) {
  // All references are checked before the first write, so a bad one at the end of the list cannot
  // leave the earlier ones stored.
  if (check_references(rte, vrs, rte->n_z, "SetValueFailed") != 0) return -1;
  Changes changes;
  for (std::size_t i = 0; i < vrs.size(); ++i) {
    const int index = rte_get_index_from_value_ref(vrs[i]);
    const rte_real_t value = value_at(i);
    // Writing an equal value costs no new evaluation. If a reference occurs twice the last value
    // wins: with 1 stored, writing 2 and then 1 ends at 1, but the model still counts as stale.
    if (rte->z[index] == value) continue;
    rte_set_recompute(rte, vrs[i], type, rte->offs_real_dx, changes);
    rte->z[index] = value;
  }
  return rte_set_update(rte, changes);
}

// A negated alias shares the storage of the variable that it negates.
template <class Number>
int set_signed_numbers(rte_t* rte, References vrs, rte_type_t type, const Number* values) {
  // The number is widened to a real before its sign is changed, so even the smallest int can be
  // negated without overflow. A 5 written through a negated alias is stored as -5, and
  // rte_get_real or rte_get_integer turns it back into 5.
  return set_numbers(rte, vrs, type, [&](std::size_t i) {
    const rte_real_t value = values[i];
    return rte_value_ref_is_negated(vrs[i]) ? -value : value;
  });
}

int set_strings(rte_t* rte, References vrs, std::span<const char* const> values) {
  const auto is_string = [](auto vr) { return rte_get_type_from_value_ref(vr) == RTE_STRING; };
  // The whole list is tested before anything is stored, so one reference of another type refuses
  // the call.
  if (!std::ranges::all_of(vrs, is_string)) {
    return fail(rte, "SetValueFailed",
                "Error setting string, value reference points to non-string.");
  }
  rte_z_strings_t& strings = rte->z_t.strings;
  if (check_references(rte, vrs, strings.n, "SetValueFailed") != 0) return -1;
  // Null pointers have to be ruled out before strnlen reads the texts.
  if (std::ranges::find(values, nullptr) != values.end()) {
    return fail(rte, "SetValueFailed", "Error setting string, the value is a null pointer.");
  }
  // Storing would cut such a string, perhaps inside a character, where no one sees it.
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Looking one byte past the limit is enough to tell a text that just fits from one that is too
    // long, without scanning a huge one to its end. With a limit of 10, a length of 10 passes and
    // 11 is refused.
    if (strnlen(values[i], kMaxStringLength + 1) > kMaxStringLength) {
      return fail(rte, "SetValueFailed",
                  "Error setting string <variable: #s%d#>: it is longer than the <limit: %u> "
                  "bytes that a string may hold.",
                  vrs[i], kMaxStringLength);
    }
  }

  // All are copied first, because any of them may point into a string that is about to change.
  std::vector<rte_string_t> copies(values.size());
  // This lets a caller swap two variables with the pointers from rte_get_string: if a holds "x"
  // and b holds "y", writing a first would otherwise change the text that b is to receive.
  for (std::size_t i = 0; i < values.size(); ++i) rte_set_str(&copies[i], values[i]);

  Changes changes;
  for (std::size_t i = 0; i < vrs.size(); ++i) {
    const int index = rte_get_index_from_value_ref(vrs[i]);
    // Compares contents, so an equal text leaves the stored one in place and marks nothing as
    // stale.
    if (strings.values[index] == copies[i]) continue;
    rte_set_recompute(rte, vrs[i], RTE_STRING, strings.offs.w, changes);
    // The copy may be moved from because each i is visited once.
    strings.values[index] = std::move(copies[i]);
  }
  return rte_set_update(rte, changes);
}

}  // namespace

int rte_set_real(rte_t* rte, const rte_value_reference vr[], std::size_t nvr,
                 const rte_real_t value[]) {
  // The table of refusals is tried before any value is looked at, so setting a constant to the
  // value it already has is refused too.
  if (is_refused(rte, {vr, nvr}, real_refusals(*rte),
                 "Cannot set Real variables when the model is terminated")) {
    return -1;
  }
  return set_signed_numbers(rte, {vr, nvr}, RTE_REAL, value);
}

int rte_set_integer(rte_t* rte, const rte_value_reference vr[], std::size_t nvr,
                    const rte_int_t value[]) {
  if (is_refused(rte, {vr, nvr}, integer_refusals(*rte),
                 "Cannot set Integer variables when the model is terminated")) {
    return -1;
  }
  // Integers are kept in z as reals, and get applies to_int when it reads them back.
  return set_signed_numbers(rte, {vr, nvr}, RTE_INTEGER, value);
}

int rte_set_boolean(rte_t* rte, const rte_value_reference vr[], std::size_t nvr,
                    const rte_boolean value[]) {
  if (is_refused(rte, {vr, nvr}, boolean_refusals(*rte),
                 "Cannot set Boolean variables when the model is terminated")) {
    return -1;
  }
  // Every nonzero flag is stored as RTE_TRUE, so writing 5 where RTE_TRUE is stored is no change.
  // The negation bit is not applied, which is why this calls set_numbers directly.
  return set_numbers(rte, {vr, nvr}, RTE_BOOLEAN,
                     [&](std::size_t i) { return value[i] != 0 ? RTE_TRUE : RTE_FALSE; });
}

int rte_set_string(rte_t* rte, const rte_value_reference vr[], std::size_t nvr,
                   const char* const value[]) {
  // The ranges come from the string store, because the same index means another variable in z.
  if (is_refused(rte, {vr, nvr}, string_refusals(rte->z_t.strings),
                 "Cannot set String variables when the model is terminated")) {
    return -1;
  }
  return set_strings(rte, {vr, nvr}, {value, nvr});
}

}  // namespace tarnwick

// Reading variables, after evaluating what they depend on.

#include <algorithm>
#include <span>

#include "modules/rte_get_set_module/rte_get_set_module.h"
#include "rte/instance/driver.h"
#include "rte/instance/failure.h"
#include "rte/instance/model_calls.h"
#include "rte/instance/reference_check.h"
#include "rte/instance/store.h"
#include "rte/support/value_reference.h"

namespace tarnwick {
namespace {

using References = std::span<const rte_value_reference>;

// Evaluates the equations if a requested variable follows from them. Below `first_variable` the
// store holds constants and parameters.
int update_variables(rte_t* rte, References vrs, std::size_t first_variable) {
  // An input is set from outside and a constant or parameter lies below the boundary, so neither
  // needs the equations. The index is signed and the boundary unsigned, hence the comparison by
  // value.
  const auto is_computed = [&](rte_value_reference vr) {
    const int index = rte_get_index_from_value_ref(vr);
    return std::cmp_greater_equal(index, first_variable) && !rte_is_real_input(rte, index) &&
           !rte_is_integer_input(rte, index) && !rte_is_boolean_input(rte, index);
  };
  // A single computed variable is enough to evaluate the whole model. An empty list evaluates
  // nothing, and recomputeVariables then stays set for a later get.
  if (std::ranges::none_of(vrs, is_computed)) return 0;
  if (rte_ode_derivatives(rte) != 0) {
    fail(rte, "ModelEquationsEvaluationFailed", "Error evaluating model equations.");
    rte_reset_internal_variables(rte);
    return -1;
  }
  // Cleared only after success; the failing path above leaves the flag as it was.
  rte->recomputeVariables = 0;
  return 0;
}

int rte_get_update(rte_t* rte, References vrs, std::size_t first_variable) {
  // Before initialization the model equations are not run, whichever variables are requested.
  if (!rte->is_initialized) return rte_init_eval_dependent(rte) != 0 ? -1 : 0;
  return needs_evaluation(rte) ? update_variables(rte, vrs, first_variable) : 0;
}

// `convert` gets each stored value and whether its reference is a negated alias.
template <class Value, class Convert>
int get_numbers(rte_t* rte, References vrs, Value* values, const Convert& convert) {
  // The indices must be checked before they are used on z, and both steps that can fail come
  // before the first write to values.
  if (check_references(rte, vrs, rte->n_z, "GetValueFailed") != 0) return -1;
  if (rte_get_update(rte, vrs, rte->offs_real_dx) != 0) return -1;
  for (const rte_value_reference vr : vrs) {
    *values++ = convert(rte->z[rte_get_index_from_value_ref(vr)], rte_value_ref_is_negated(vr));
  }
  return 0;
}

}  // namespace

int rte_get_real(rte_t* rte, const rte_value_reference vr[], std::size_t nvr, rte_real_t value[]) {
  return get_numbers(rte, {vr, nvr}, value,
                     [](double stored, bool negated) { return negated ? -stored : stored; });
}

int rte_get_integer(rte_t* rte, const rte_value_reference vr[], std::size_t nvr,
                    rte_int_t value[]) {
  // The sign is applied before the conversion: a stored 4.0 read through a negated alias gives -4.
  return get_numbers(rte, {vr, nvr}, value, [](double stored, bool negated) {
    return to_int(negated ? -stored : stored);
  });
}

int rte_get_boolean(rte_t* rte, const rte_value_reference vr[], std::size_t nvr,
                    rte_boolean value[]) {
  // The negation bit has no effect here, just as rte_set_boolean ignores it when writing.
  return get_numbers(rte, {vr, nvr}, value,
                     [](double stored, bool /*negated*/) { return to_int(stored) != 0; });
}

int rte_get_string(rte_t* rte, const rte_value_reference vr[], std::size_t nvr,
                   const char* value[]) {
  // String references index a store of their own, so the limit is strings.n instead of n_z, and
  // its variables start at offs.w.
  const rte_z_strings_t& strings = rte->z_t.strings;
  if (check_references(rte, {vr, nvr}, strings.n, "GetValueFailed") != 0) return -1;
  if (rte_get_update(rte, {vr, nvr}, strings.offs.w) != 0) return -1;
  for (std::size_t i = 0; i < nvr; ++i) {
    value[i] = strings.values[rte_get_index_from_value_ref(vr[i])].c_str();
  }
  return 0;
}

}  // namespace tarnwick

// The table of input derivatives, and the comparison of new input values with the held ones.
#include "rte/instance/cs_inputs.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "rte/instance/instance.h"
#include "rte/instance/store.h"
#include "rte/support/new_record.h"

namespace tarnwick {
namespace {

// The entry that is bound to `vr`, after binding a free one if need be. Null when none is left.
rte_cs_real_input_t* entry_for(rte_cs_data_t& cs_data, rte_value_reference vr) {
  // Looks for an existing binding first, so that several orders given for one reference gather in
  // the same entry. References are compared as given: a negated alias and its plain variable get
  // separate entries.
  for (rte_cs_real_input_t& input : cs_data.real_inputs) {
    if (input.active && input.vr == vr) return &input;
  }
  const auto unused = std::ranges::find(cs_data.real_inputs, 0, &rte_cs_real_input_t::active);
  if (unused == cs_data.real_inputs.end()) return nullptr;
  // Clears the polynomial left from an earlier use. It also sets `active` to 0, so it has to run
  // before the entry is marked as bound.
  rte_cs_init_real_input_struct(&*unused);
  unused->vr = vr;
  unused->active = 1;
  return &*unused;
}

// As in the setters, a negated alias negates a number but not a Boolean.
template <class Value>
bool changes_input(const rte_t* rte, int (*is_input)(const rte_t*, int),
                   const rte_value_reference vr[], std::size_t nvr, const Value values[]) {
  for (std::size_t i = 0; i < nvr; ++i) {
    const int index = rte_get_index_from_value_ref(vr[i]);
    if (!is_input(rte, index)) continue;
    const auto value = static_cast<rte_real_t>(values[i]);
    const bool negated = rte_value_ref_is_negated(vr[i]) && !std::is_same_v<Value, rte_boolean>;
    // The sign is applied before comparing with the stored value: 2.0 through a negated alias
    // matches a stored -2.0. There is no tolerance, and a NaN counts as a change.
    if ((negated ? -value : value) != rte->z[index]) return true;
  }
  return false;
}

}  // namespace

rte_real_t rte_cs_real_input_t::value_at(rte_real_t time) const {
  // Adds derivative k times (time - tn)^k / k! to the value. With value 1, derivatives {2, 4, 0}
  // and time - tn = 0.5, the sum is 1 + 1 + 0.5 = 2.5. If the derivatives are all zero, the value
  // is held.
  rte_real_t sum = value;
  for (int k = 0; k < kMaxInputDerivativeOrder; ++k) {
    sum += std::pow(time - tn, k + 1) * input_derivatives[k] / input_derivatives_factor[k];
  }
  return sum;
}

rte_cs_data_t* rte_new_cs_data(void* fmix_me, std::size_t n_real_inputs) {
  const auto fill = [&](rte_cs_data_t& cs_data) {
    cs_data.real_inputs.resize(n_real_inputs);
    cs_data.fmix_me = fmix_me;
  };
  // Ownership passes to the caller, who gives the record back through rte_free_cs_data.
  return new_record<rte_cs_data_t>(fill).release();
}

void rte_free_cs_data(rte_cs_data_t* cs_data) { delete cs_data; }

void rte_reset_cs_data(rte_cs_data_t* cs_data) {
  // Frees each entry but keeps the size of the table and `fmix_me`.
  std::ranges::fill(cs_data->real_inputs, rte_cs_real_input_t{});
}

// Everything but `vr` returns to its default, including `active`, so the entry counts as free
// until the caller binds it.
int rte_cs_init_real_input_struct(rte_cs_real_input_t* entry) {
  *entry = {.vr = entry->vr};
  return 0;
}

int rte_cs_set_real_input_derivatives(rte_cs_data_t* cs_data, rte_log_t* log,
                                      const rte_value_reference vr[], std::size_t nvr,
                                      const rte_int_t order[], const rte_real_t value[]) {
  for (std::size_t i = 0; i < nvr; ++i) {
    if (order[i] < 1 || order[i] > kMaxInputDerivativeOrder) {
      rte_log_node(log, logError, "SetInputDerivativeFailed",
                   "Failed to set the input derivative, un-supported order: <order:%d>", order[i]);
      return -1;
    }
    rte_cs_real_input_t* input = entry_for(*cs_data, vr[i]);
    if (input == nullptr) {
      rte_log_node(log, logError, "CoSimulationInputs",
                   "Failed to set the input derivative, inconsistent number of real inputs.");
      return -1;
    }
    // Order 1 goes to slot 0 and order 3 to slot 2, matching the factors in value_at. Orders that
    // are not given keep their earlier derivatives, and `value` and `tn` stay untouched.
    input->input_derivatives[order[i] - 1] = value[i];
  }
  return 0;
}

int rte_cs_check_input_change(const rte_t* rte, const rte_value_reference vrs[], std::size_t nvr,
                              const rte_real_t values[]) {
  if (!changes_input(rte, rte_is_real_input, vrs, nvr, values)) return 0;
  rte_log_node(rte->log.get(), logInfo, "CoSimulationInputs",
               "Detected change of inputs, will re-initialize the solver.");
  return 1;
}

int rte_cs_check_discrete_input_change(const rte_t* rte, const rte_value_reference vr[],
                                       std::size_t nvr, const void* value, rte_type_t type) {
  // `type` decides how the untyped array is read, so it must match the real element type. Types
  // other than these two give 0.
  if (type == RTE_INTEGER) {
    return changes_input(rte, rte_is_integer_input, vr, nvr, static_cast<const rte_int_t*>(value));
  }
  return type == RTE_BOOLEAN &&
         changes_input(rte, rte_is_boolean_input, vr, nvr, static_cast<const rte_boolean*>(value));
}

}  // namespace tarnwick

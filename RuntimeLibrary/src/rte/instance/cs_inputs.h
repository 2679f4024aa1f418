// The inputs of a co-simulation slave: their course within a step, and whether a setter changes
// them.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "rte/support/handle.h"
#include "rte/support/log.h"
#include "rte/support/types.h"
#include "rte/support/value_reference.h"

namespace tarnwick {

struct rte_t;

inline constexpr int kMaxInputDerivativeOrder = 3;

// The Taylor polynomial of one real input about the start of a step.
struct rte_cs_real_input_t {
  rte_real_t value_at(rte_real_t time) const;

  rte_value_reference vr = 0;  // As the importer gave it, so possibly a negated alias.
  rte_real_t tn = 0.0;
  rte_real_t value = 0.0;  // At `tn`.
  rte_boolean active = 0;  // Bound to `vr` for the coming step; otherwise the entry is free.
  std::array<rte_real_t, kMaxInputDerivativeOrder> input_derivatives = {};
  static constexpr std::array<rte_real_t, kMaxInputDerivativeOrder> input_derivatives_factor = {
      1.0, 2.0, 6.0};
};

struct rte_cs_data_t {
  std::vector<rte_cs_real_input_t> real_inputs;  // As many as the model has, in no special order.
  void* fmix_me = nullptr;                       // The slave's component.
};

extern "C" {

// Null when memory runs out.
rte_cs_data_t* rte_new_cs_data(void* fmix_me, std::size_t n_real_inputs);
void rte_free_cs_data(rte_cs_data_t* cs_data);
void rte_reset_cs_data(rte_cs_data_t* cs_data);
int rte_cs_init_real_input_struct(rte_cs_real_input_t* entry);

// Returns 0, or -1 after logging. The elements before a refused one stay applied.
int rte_cs_set_real_input_derivatives(rte_cs_data_t* cs_data, rte_log_t* log,
                                      const rte_value_reference vr[], std::size_t nvr,
                                      const rte_int_t order[], const rte_real_t value[]);

// 1 when setting the values would change a real input.
int rte_cs_check_input_change(const rte_t* rte, const rte_value_reference vrs[], std::size_t nvr,
                              const rte_real_t values[]);

// 1 when setting the values would change an input of the setter's `type`. They are rte_int_t for
// RTE_INTEGER and rte_boolean for RTE_BOOLEAN.
int rte_cs_check_discrete_input_change(const rte_t* rte, const rte_value_reference vr[],
                                       std::size_t nvr, const void* value, rte_type_t type);

}  // extern "C"

using CsDataHandle = Handle<rte_cs_data_t, rte_free_cs_data>;

}  // namespace tarnwick

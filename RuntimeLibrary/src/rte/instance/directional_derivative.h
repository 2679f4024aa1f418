// Directional derivatives of the model equations.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

#include "rte/instance/instance.h"
#include "rte/support/types.h"

namespace tarnwick {

// For the rest of a scope, points `dz` at the zeroed buffer of level `dz_active_index`.
class DerivativeBuffer {
 public:
  explicit DerivativeBuffer(rte_t* rte)
      : rte_(rte), outer_dz_(rte->dz), outer_active_(rte->dz_active_variables) {
    rte->dz = rte->dz_active_variables = rte->dz_active_variables_buf[rte->dz_active_index];
    std::ranges::fill(rte->dz, 0.0);
  }
  DerivativeBuffer(const DerivativeBuffer&) = delete;
  DerivativeBuffer& operator=(const DerivativeBuffer&) = delete;
  ~DerivativeBuffer() {
    rte_->dz = outer_dz_;
    rte_->dz_active_variables = outer_active_;
  }

 private:
  rte_t* rte_;
  std::span<rte_real_t> outer_dz_;
  std::span<rte_real_t> outer_active_;
};

// The derivative of the unknowns when the knowns move along dvKnown.
extern "C" int rte_get_directional_derivative(rte_t* rte, const rte_value_reference* vUnknown_ref,
                                              std::size_t nUnknown,
                                              const rte_value_reference* vKnown_ref,
                                              std::size_t nKnown, const rte_real_t* dvKnown,
                                              rte_real_t* dvUnknown);

}  // namespace tarnwick

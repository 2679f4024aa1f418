// Directional derivatives by forward differences, for model functions that have no analytic one.
#pragma once

#include <cstddef>
#include <vector>

#include "rte/support/types.h"

namespace tarnwick {

struct rte_t;

// Each returns 0 on success. A positive result of the function itself says that another point may
// do better.
using rte_directional_derivative_attributes_func_t = int (*)(void* args, rte_real_t* values);
using rte_directional_derivative_base_func_t = int (*)(rte_t* rte, void* args, rte_real_t* inputs,
                                                       rte_real_t* outputs);

struct rte_directional_derivative_callbacks_t {
  std::size_t n_input = 0;
  std::size_t n_output = 0;
  std::vector<rte_real_t> input;     // The point,
  std::vector<rte_real_t> d_input;   // and the direction.
  std::vector<rte_real_t> output;    // F at the point,
  std::vector<rte_real_t> d_output;  // and its derivative along the direction.
  rte_directional_derivative_attributes_func_t F_max = nullptr;
  rte_directional_derivative_attributes_func_t F_min = nullptr;
  rte_directional_derivative_attributes_func_t F_input_nominal = nullptr;
  rte_directional_derivative_attributes_func_t F_output_nominal = nullptr;
  rte_directional_derivative_base_func_t F = nullptr;
  const char* label = "";  // Static text of the model.

  // Workspace. It belongs to the record because F may itself differentiate another function.
  std::vector<rte_real_t> input_max, input_min, input_nominal;
  std::vector<rte_real_t> output_nominal, perturbed_output;
  std::vector<int> error_indicator;
};

extern "C" {

// Null when memory runs out.
rte_directional_derivative_callbacks_t* rte_create_directional_derivative_callbacks(
    std::size_t n_input, std::size_t n_output);
void rte_init_directional_derivative_callbacks(
    rte_directional_derivative_callbacks_t* function,
    rte_directional_derivative_attributes_func_t F_max,
    rte_directional_derivative_attributes_func_t F_min,
    rte_directional_derivative_attributes_func_t F_input_nominal,
    rte_directional_derivative_attributes_func_t F_output_nominal,
    rte_directional_derivative_base_func_t F, const char* label);
void rte_free_directional_derivative_callbacks(rte_directional_derivative_callbacks_t* function);

// Fills `output` and `d_output`, at one evaluation of F for each input that the direction moves.
// `input` is left as it was, whatever fails. `args` is handed to every callback.
int rte_evaluate_directional_derivative(rte_t* rte,
                                        rte_directional_derivative_callbacks_t* function,
                                        void* args);

}  // extern "C"

}  // namespace tarnwick

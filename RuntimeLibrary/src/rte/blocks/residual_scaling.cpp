// Residual scaling. Each residual is divided by its nominal, or by the most that it changes when
// one variable moves by its own size, so that one tolerance suits equations of any unit.
#include "rte/blocks/residual_scaling.h"

#include <algorithm>
#include <cmath>

namespace tarnwick {
namespace {

// Turns nominals and Jacobian entries into the factors by which residuals are multiplied before
// they are compared with a tolerance. The setup reads the residual nominals from the block, and a
// later update combines them with J, x and the variables' nominals into f_scale, so the setup has
// to come first. J_scale links the steps of an update: the row sizes and the warnings of poor
// scaling both read it. The size functions at the end work from J and x directly, and the root
// check judges residuals by them.
constexpr const char* kPoorScaling =
    "Poor scaling in <block: %s>. Consider changes in the model. Partial derivative of "
    "<equation: %I> with respect to <Iter: #r%d#> is <dRes_dIter: %g> (<dRes_dIter_scaled: %g>).";
constexpr const char* kPoorScalingAllowed =
    "Poor scaling in <block: %s> but will allow it based on structure of block. Consider changes "
    "in the model. Partial derivative of <equation: %I> with respect to <Iter: #r%d#> is "
    "<dRes_dIter: %g> (<dRes_dIter_scaled: %g>).";

bool uses_given_nominals(const rte_block_solver_options_t& options) {
  return options.residual_equation_scaling_mode == rte_residual_scaling_manual ||
         options.residual_equation_scaling_mode == rte_residual_scaling_hybrid;
}

// A nominal of 0 asks for automatic scaling, which only the hybrid mode has.
void limit_given_nominal(rte_block_solver_t& block, int i) {
  const rte_block_solver_options_t& options = *block.options;
  double& nominal = block.residual_nominal[i];
  if (nominal == 0) {
    // In hybrid mode the 0 stays, and residual_size takes it as the mark to use the Jacobian row.
    // In manual mode it has to go, since rte_update_f_scale divides by the nominal.
    if (options.residual_equation_scaling_mode == rte_residual_scaling_manual) nominal = 1.0;
  } else if (nominal < 1 / options.max_residual_scaling_factor) {
    // A negative nominal also ends up here and becomes this positive bound. With a largest factor
    // of 1e10, a nominal of 1e-12 is raised to 1e-10.
    nominal = 1 / options.max_residual_scaling_factor;
    rte_log_node(block.log, logWarning, "MaxScalingUsed",
                 "Using maximum scaling factor in <block: %s>, <equation: %I> since specified "
                 "residual nominal is too small.",
                 block.label, i);
  } else if (nominal > 1 / options.min_residual_scaling_factor) {
    nominal = 1 / options.min_residual_scaling_factor;
    rte_log_node(block.log, logWarning, "MinScalingUsed",
                 "Using minimal scaling factor in <block: %s>, <equation: %I> since specified "
                 "residual nominal is too big.",
                 block.label, i);
  }
}

void scale_jacobian_columns(rte_block_solver_t& block) {
  for (int j = 0; j < block.n; ++j) {
    // The floor of res_tol keeps a column from vanishing where x and the nominal are both 0. With
    // a small res_tol, x = -3 and nominal 2 give a size of 3, so a derivative of 4 is stored as
    // 12.
    const double size =
        std::max({block.options->res_tol, std::abs(block.x[j]), std::abs(block.nominal[j])});
    for (int i = 0; i < block.n; ++i) block.J_scale(i, j) = block.J(i, j) * size;
  }
}

// The first variable to which residual i is most sensitive.
int dominant_variable(const rte_block_solver_t& block, int i) {
  int dominant = 0;
  for (int j = 1; j < block.n; ++j) {
    // The strict comparison keeps the lower index on a tie.
    if (std::abs(block.J_scale(i, j)) > std::abs(block.J_scale(i, dominant))) dominant = j;
  }
  return dominant;
}

// A derivative that is not finite says nothing about the size. An infinite one, as of a square root
// at zero, would give a factor under which any residual passes.
double residual_size(const rte_block_solver_t& block, int i) {
  if (uses_given_nominals(*block.options) && block.residual_nominal[i] != 0) {
    return block.residual_nominal[i];
  }
  double size = 0.0;
  for (int j = 0; j < block.n; ++j) {
    // A row without a finite entry leaves the size at 0, which limited_factor treats like a row of
    // zeros.
    if (std::isfinite(block.J(i, j))) size = std::max(size, std::abs(block.J_scale(i, j)));
  }
  return size;
}

void warn_of_poor_scaling(const rte_block_solver_t& block, int i, const char* type,
                          const char* text) {
  const int j = dominant_variable(block, i);
  rte_log_node(block.log, logWarning, type, text, block.label, i, block.value_references[j],
               block.J(i, j), block.J_scale(i, j));
}

// The reciprocal of the size, held within the limits of the options.
double limited_factor(rte_block_solver_t& block, int i, double size) {
  const double largest = block.options->max_residual_scaling_factor;
  const double smallest = block.options->min_residual_scaling_factor;
  const double heuristic = block.residual_heuristic_nominal[i];
  if (size == 0) {
    rte_log_node(block.log, logInfo, "JacobianZeroRow",
                 "The derivatives for <residual: %d> are all equal 0. Using heuristic residual "
                 "nominals for scaling in <block: %s>",
                 i, block.label);
    return heuristic;  // Not its reciprocal: a residual that nothing moves is judged strictly.
  }
  if (size < 1 / largest) {
    // The flag is raised at this limit only; the branches for large sizes just warn.
    block.using_max_min_scaling_flag = 1;
    warn_of_poor_scaling(block, i, "MaxScalingUsed", kPoorScaling);
    return largest;
  }
  if (size > 1 / smallest) {
    // The heuristic nominal widens the limit when it is above 1. With a smallest factor of 0.01
    // and a heuristic nominal of 1000, a size of 500 exceeds 100 but not 100000, so it draws a
    // warning and still gets 1/500. A size of 200000 is held at 0.01/1000 = 1e-5.
    if (size > heuristic / smallest) {
      warn_of_poor_scaling(block, i, "MinScalingUsed", kPoorScaling);
      return smallest / heuristic;
    }
    warn_of_poor_scaling(block, i, "MinScalingExceeded", kPoorScalingAllowed);
  }
  return 1 / size;
}

void log_scaling(const rte_block_solver_t& block) {
  const LogScope scope(block.log, kLogLevelInfo, "ResidualScalingUpdated", "<block:%s>",
                       block.label);
  if (log_level(block.log) < kLogLevelVerbose) return;
  const rte_log_node_t vector = rte_log_enter_vector_(block.log, scope.node(), logInfo, "scaling");
  // Logs the reciprocals, which read as residual sizes in the units of the equations.
  for (const double factor : block.f_scale) rte_log_real_(block.log, 1 / factor);
  rte_log_leave(block.log, vector);
}

}  // namespace

void fetch_heuristic_residual_nominals(rte_block_solver_t& block) {
  std::vector<rte_real_t>& nominals = block.residual_heuristic_nominal;
  block.call_F(nullptr, nominals.data(), RTE_BLOCK_MODE_EQUATION_NOMINAL_AUTO);
  // Writes into the same array as the call before, so a nominal set here prevails over the
  // automatic one. Swapping the calls would reverse that.
  block.call_F(nullptr, nominals.data(), RTE_BLOCK_MODE_EQUATION_NOMINAL);
  // The heuristic nominals serve as divisors, here and in the root check, so none may stay 0.
  std::ranges::replace(nominals, 0.0, 1.0);
  block.has_residual_nominals = true;
}

void rte_setup_f_residual_scaling(rte_block_solver_t* block) {
  if (uses_given_nominals(*block->options)) {
    block->call_F(nullptr, block->residual_nominal.data(), RTE_BLOCK_MODE_EQUATION_NOMINAL);
    for (int i = 0; i < block->n; ++i) limit_given_nominal(*block, i);
  }
  fetch_heuristic_residual_nominals(*block);
}

void rte_update_f_scale(rte_block_solver_t* block) {
  // Recorded before the mode is tested, so that a request for rescaling is also cleared where
  // scaling is off and f_scale stays as it was.
  block->scale_update_time = block->cur_time;
  block->force_rescaling = 0;
  const auto mode = block->options->residual_equation_scaling_mode;
  if (mode == rte_residual_scaling_none) return;

  scale_jacobian_columns(*block);
  const bool manual = mode == rte_residual_scaling_manual;
  if (!manual) block->using_max_min_scaling_flag = 0;
  for (int i = 0; i < block->n; ++i) {
    const double size = residual_size(*block, i);
    // Manual mode needs no limits here, because the setup has already applied them to the
    // nominals.
    block->f_scale[i] = manual ? 1 / size : limited_factor(*block, i, size);
  }
  log_scaling(*block);
}

// Points into the block's own vector, so a later update changes the values seen through it.
rte_real_t* rte_solver_get_f_scales(rte_block_solver_t* block) { return block->f_scale.data(); }

int rte_scaled_vector_norm(const rte_real_t* x, const rte_real_t* scale, int n, int norm,
                           rte_real_t* out) {
  if (norm != kMaxNorm) return -1;
  *out = 0.0;
  for (int i = 0; i < n; ++i) {
    const double magnitude = std::abs(x[i] * scale[i]);
    // A NaN fails every comparison, so it needs its own test; once stored it stays, as no later
    // magnitude compares greater. An empty vector gives 0.
    if (magnitude > *out || std::isnan(magnitude)) *out = magnitude;
  }
  return 0;
}

double size_of_variable(const rte_block_solver_t& block, int j) {
  return std::max(std::abs(block.x[j]), block.nominal[j]);
}

double size_of_residual(const rte_block_solver_t& block, int i) {
  // Starting from the heuristic nominal keeps the size above 0 for a row of zeros, so the root
  // check can divide by it. For a heuristic nominal of 1, derivatives 2 and -3, x of 10 and 1 and
  // nominals of 1 and 4, the size is max(1, 20, 12) = 20.
  double size = std::abs(block.residual_heuristic_nominal[i]);
  for (int j = 0; j < block.n; ++j) {
    if (!std::isfinite(block.J(i, j))) continue;
    size = std::max(size, std::abs(block.J(i, j)) * size_of_variable(block, j));
  }
  return size;
}

double terms_of_residual(const rte_block_solver_t& block, int i) {
  double terms = 0.0;
  for (int j = 0; j < block.n; ++j) {
    // Uses |x_j| without the nominal, because rounding errors follow the terms actually summed.
    // Derivatives 2 and -3 at x of 10 and 1 give 23, and at x = 0 the sum is 0.
    if (std::isfinite(block.J(i, j))) terms += std::abs(block.J(i, j)) * std::abs(block.x[j]);
  }
  return terms;
}

}  // namespace tarnwick

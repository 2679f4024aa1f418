// A model instance whose equations are blocks that a test registers and solves by hand.
#pragma once

#include <vector>

#include "rte/blocks/bridge/block_residual.h"
#include "rte/instance/switches.h"
#include "tests/harness/test_unit.h"

namespace tarnwick::test {

struct Registration {
  rte_block_residual_func_t F = nullptr;
  rte_block_dir_der_func_t dF = nullptr;
  rte_block_solver_kind_t kind = RTE_LINEAR_SOLVER;
  int n = 0, n_dr = 0, n_nr = 0, n_str = 0, n_sw = 0;
  int variability = RTE_CONTINUOUS_VARIABILITY;
};

// The variables of the blocks below.
inline rte_real_t* algebraics(rte_t* rte) { return rte_get_real_w(rte); }
inline rte_real_t& input(rte_t* rte) { return parameters(rte)[0]; }

// Answers what every block must, for n iteration variables that are the first algebraic ones.
// Returns whether `mode` asks for an evaluation.
inline bool exchange_variables(rte_t* rte, rte_real_t* x, int n, int mode) {
  const bool evaluates = (mode & (RTE_BLOCK_MODE_RESIDUAL | RTE_BLOCK_MODE_WRITE_SOLUTION)) != 0;
  for (int i = 0; i < n; ++i) {
    if (mode == RTE_BLOCK_MODE_INITIALIZE || mode == RTE_BLOCK_MODE_START) {
      x[i] = algebraics(rte)[i];
    }
    if (mode == RTE_BLOCK_MODE_VALUE_REFERENCE) x[i] = rte->offs_real_w + i;
    if (evaluates && (mode & RTE_BLOCK_MODE_UPDATE_SWITCHES) == 0) algebraics(rte)[i] = x[i];
  }
  return evaluates;
}

// Registers each block in both systems.
class UnitWithBlocks : public TestUnit {
 public:
  explicit UnitWithBlocks(const std::vector<Registration>& blocks, int log_level = kLogLevelWarning)
      : TestUnit(model_of(blocks, log_level)) {}

  rte_block_residual_t* block(int index = 0) const {
    return rte()->dae_block_residuals[index].get();
  }

  int solve(int index = 0) const { return rte_solve_block_residual(block(index)); }

  int solve_at_event(int index = 0) const {
    rte()->atEvent = RTE_TRUE;
    const int result = solve(index);
    rte()->atEvent = RTE_FALSE;
    return result;
  }

 private:
  static TestModel model_of(const std::vector<Registration>& blocks, int log_level) {
    const int count = static_cast<int>(blocks.size());
    const auto create = [blocks, count](rte_t* rte) {
      int result = 0;
      for (int i = 0; i < count; ++i) {
        const Registration& b = blocks[i];
        for (const auto add : {rte_dae_add_equation_block, rte_dae_init_add_equation_block}) {
          result |= add(rte, b.F, b.dF, nullptr, nullptr, b.n, 0, b.n_dr, b.n_nr, b.n_nr, 0,
                        b.n_str, b.n_sw, 0, b.variability, 0, b.kind, i, "block", -1);
        }
      }
      return result;
    };
    return {.n_parameters = 1,
            .n_algebraics = 3,
            .n_discrete_reals = 1,
            .n_integers = 1,
            .n_booleans = 1,
            .n_strings = 1,
            .relations = {RTE_REL_GT, RTE_REL_LT},
            .n_blocks = count,
            .n_init_blocks = count,
            .options = {{"_log_level", log_level}},
            .create = create};
  }
};

// f(x) = input, where f has the slope 1 between -1 and 1 and the slope 0.1 outside. The slope is a
// torn variable. From either outer branch, a solution in the middle looks as if it lay on the
// other.
inline int saturation(rte_t* rte, rte_real_t* x, rte_real_t* residual, int mode) {
  rte_real_t* w = algebraics(rte);
  rte_real_t* sw = rte_get_sw(rte);
  const bool evaluates = exchange_variables(rte, x, 1, mode);
  if (mode == RTE_BLOCK_MODE_ACTIVE_SWITCH_INDEX) {
    x[0] = rte->offs_sw;
    x[1] = rte->offs_sw + 1;
  }
  if ((mode & RTE_BLOCK_MODE_UPDATE_SWITCHES) != 0) {
    sw[0] = w[0] > 1;
    sw[1] = w[0] < -1;
  }
  const double slope = sw[0] + sw[1] > 0 ? 0.1 : 1.0;
  if (evaluates) w[1] = slope;
  if (mode == RTE_BLOCK_MODE_EVALUATE_JACOBIAN) residual[0] = slope;
  if ((mode & RTE_BLOCK_MODE_RESIDUAL) != 0) {
    residual[0] = input(rte) - slope * w[0] - 0.9 * (sw[0] - sw[1]);
  }
  return 0;
}
inline constexpr Registration kSaturation = {.F = saturation, .n = 1, .n_sw = 2};

// input * x = 6, with a matrix that depends on nothing but that parameter.
inline int quotient(rte_t* rte, rte_real_t* x, rte_real_t* residual, int mode) {
  exchange_variables(rte, x, 1, mode);
  if (mode == RTE_BLOCK_MODE_EVALUATE_JACOBIAN) residual[0] = input(rte);
  if (mode == RTE_BLOCK_MODE_RESIDUAL) residual[0] = 6 - input(rte) * x[0];
  return 0;
}
inline constexpr Registration kQuotient = {
    .F = quotient, .n = 1, .variability = RTE_PARAMETER_VARIABILITY};

// x^2 = input and x y = 6.
inline int root(rte_t* rte, rte_real_t* x, rte_real_t* residual, int mode) {
  exchange_variables(rte, x, 2, mode);
  if (mode == RTE_BLOCK_MODE_EQUATION_NOMINAL_AUTO) residual[1] = 6;
  if (mode != RTE_BLOCK_MODE_RESIDUAL) return 0;
  residual[0] = x[0] * x[0] - input(rte);
  residual[1] = x[0] * x[1] - 6;
  return 0;
}
inline constexpr Registration kRoot = {.F = root, .kind = RTE_KINSOL_SOLVER, .n = 2};

}  // namespace tarnwick::test

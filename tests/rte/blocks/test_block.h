// An equation block that a test describes in a few lines, solved without a model instance.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rte/blocks/block_solver.h"
#include "tests/harness/recorded_log.h"

namespace tarnwick::test {

using In = std::span<const double>;
using Out = std::span<double>;

// An attribute left empty is a request that the block does not answer. Callbacks return 0 on
// success; those after `residual` are optional.
struct BlockDefinition {
  std::vector<double> start;  // Its length is the size of the block.
  std::function<int(In x, Out residual)> residual;

  std::vector<double> min, max, nominal, unbounded;
  std::vector<double> start_set;  // When empty, every start value counts as given.
  std::vector<double> residual_nominal, automatic_residual_nominal;
  rte_block_solver_jac_variability_t jacobian_variability = RTE_CONTINUOUS_VARIABILITY;

  std::function<int(Out a)> matrix;  // The negated Jacobian of a linear block, column-major.
  std::function<int(In x, In dx, Out d_residual)> directional_derivative;
  std::function<int(double* x, double** jac, int mode)> jacobian;
  std::function<int(int* out, int mode)> jacobian_structure;

  std::function<int(In x)> check_discrete;  // Returns a DiscreteChange.
  std::function<rte_block_solver_status_t(In values, int& changed)> update_discrete;
};

class TestBlock {
 public:
  // The iteration variables have the value references from this one up.
  static constexpr int kFirstReference = 100;

  TestBlock(rte_block_solver_kind_t kind, BlockDefinition block,
            const rte_block_solver_options_t& settings = {}, int level = kLogLevelWarning)
      : definition(std::move(block)), options(settings), log(level), values(definition.start) {
    options.solver = kind;
    options.jacobian_variability = definition.jacobian_variability;
    options.label = "test";
    rte_block_solver_t* created = nullptr;
    rte_new_block_solver(&created, &log.callbacks, log.get(), callbacks(),
                         static_cast<int>(values.size()), &options, this);
    solver.reset(created);
  }

  // The three ways in which a model solves a block.
  int initialize(double time = 0.0) { return rte_block_solver_solve(solver.get(), time, 0, 1); }
  int solve(double time = 0.0) { return rte_block_solver_solve(solver.get(), time, 0, 0); }
  int solve_at_event(double time = 0.0) { return rte_block_solver_solve(solver.get(), time, 1, 0); }
  int complete_step() { return rte_block_solver_completed_integrator_step(solver.get()); }

  BlockDefinition definition;
  rte_block_solver_options_t options;
  RecordedLog log;
  std::vector<double> values;  // The model's own copy of the iteration variables.
  std::map<int, int> calls;    // Of the block function, by mode.
  BlockSolverHandle solver;

 private:
  static TestBlock& self(void* problem_data) { return *static_cast<TestBlock*>(problem_data); }

  static int answer(const std::vector<double>& attribute, double* out) {
    std::ranges::copy(attribute, out);
    return 0;
  }

  int evaluate(double* x, double* residual, int mode) {
    ++calls[mode];
    const std::size_t n = values.size();
    switch (mode) {
      case RTE_BLOCK_MODE_RESIDUAL:
      case RTE_BLOCK_MODE_WRITE_SOLUTION:
        std::copy_n(x, n, values.begin());
        return mode == RTE_BLOCK_MODE_RESIDUAL ? definition.residual(values, Out(residual, n)) : 0;
      case RTE_BLOCK_MODE_EVALUATE_JACOBIAN:
        return definition.matrix(Out(residual, n * n));
      case RTE_BLOCK_MODE_VALUE_REFERENCE:
        for (std::size_t i = 0; i < n; ++i) x[i] = kFirstReference + static_cast<int>(i);
        return 0;
      case RTE_BLOCK_MODE_START_SET:
        std::fill_n(x, n, 1.0);
        return answer(definition.start_set, x);
      case RTE_BLOCK_MODE_INITIALIZE:
        return answer(values, x);
      case RTE_BLOCK_MODE_START:
        return answer(definition.start, x);
      case RTE_BLOCK_MODE_MIN:
        return answer(definition.min, x);
      case RTE_BLOCK_MODE_MAX:
        return answer(definition.max, x);
      case RTE_BLOCK_MODE_NOMINAL:
        return answer(definition.nominal, x);
      case RTE_BLOCK_MODE_UNBOUNDED:
        return answer(definition.unbounded, x);
      case RTE_BLOCK_MODE_EQUATION_NOMINAL:
        return answer(definition.residual_nominal, residual);
      case RTE_BLOCK_MODE_EQUATION_NOMINAL_AUTO:
        return answer(definition.automatic_residual_nominal, residual);
      default:
        return 0;
    }
  }

  rte_block_solver_callbacks_t callbacks() const {
    rte_block_solver_callbacks_t all = rte_block_solver_default_callbacks();
    all.F = [](void* p, double* x, double* residual, int mode) {
      return self(p).evaluate(x, residual, mode);
    };
    if (definition.directional_derivative) {
      all.dF = [](void* p, double* x, double* dx, double*, double* d_residual, int) {
        const std::size_t n = self(p).values.size();
        return self(p).definition.directional_derivative(In(x, n), In(dx, n), Out(d_residual, n));
      };
    }
    if (definition.jacobian) {
      all.Jacobian = [](void* p, double* x, double** jac, int mode) {
        return self(p).definition.jacobian(x, jac, mode);
      };
    }
    if (definition.jacobian_structure) {
      all.Jacobian_structure = [](void* p, double*, int** out, int mode) {
        return self(p).definition.jacobian_structure(*out, mode);
      };
    }
    if (definition.check_discrete) {
      all.check_discrete_variables_change = [](void* p, double* x) {
        return self(p).definition.check_discrete(In(x, self(p).values.size()));
      };
    }
    if (definition.update_discrete) {
      all.update_discrete_variables = [](void* p, int* changed) {
        return self(p).definition.update_discrete(self(p).values, *changed);
      };
    }
    return all;
  }
};

// Gives a residual function that cannot fail the form that a definition takes.
template <class Residual>
auto always_succeeding(Residual residual) {
  return [residual](In x, Out out) {
    residual(x, out);
    return 0;
  };
}

}  // namespace tarnwick::test

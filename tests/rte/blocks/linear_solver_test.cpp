#include "rte/blocks/linear/linear_solver.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "tests/harness/allocation_counter.h"
#include "tests/rte/blocks/affine_block.h"

namespace tarnwick::test {
namespace {

using ::testing::ContainsRegex;
using ::testing::DoubleNear;
using ::testing::HasSubstr;
using ::testing::Pointwise;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

auto is_near(const std::vector<double>& expected, double tolerance = 1e-12) {
  return Pointwise(DoubleNear(tolerance), expected);
}

TEST(LinearSolver, FindsKnownSolutionsUnderEveryScaling) {
  const struct {
    Rows A;
    std::vector<double> b, x;
  } systems[] = {
      {{{0, 2, 1}, {1, 0, 0}, {3, 1, -1}}, {-1, 1, -2}, {1, -2, 3}},
      // The first column of the inverse of Hilbert's matrix.
      {{{1, 1. / 2, 1. / 3}, {1. / 2, 1. / 3, 1. / 4}, {1. / 3, 1. / 4, 1. / 5}},
       {1, 0, 0},
       {9, -36, 30}},
      // Rows and columns so unequal that both are equilibrated.
      {{{1e8, 1e4, 0}, {1, -1e-4, 0}, {0, 0, 1e-6}}, {3e8, -1, 5e-6}, {1, 2e4, 5}},
  };
  for (const auto& system : systems) {
    for (const int equilibrate : {0, 1}) {
      for (const auto scaling : {rte_iter_var_scaling_none, rte_iter_var_scaling_nominal}) {
        TestBlock block(RTE_LINEAR_SOLVER, affine_block(system.A, system.b),
                        {.use_jacobian_equilibration_flag = equilibrate,
                         .iteration_variable_scaling_mode = scaling});
        block.definition.nominal = {100, 0.5, 3};
        ASSERT_EQ(block.solve(), 0);
        EXPECT_THAT(block.values, is_near(system.x, 1e-10));

        block.options.use_jacobian_equilibration_flag = !equilibrate;
        ASSERT_EQ(block.solve(), 0);
        EXPECT_THAT(block.values, is_near(system.x, 1e-10));
      }
    }
  }
}

TEST(LinearSolver, KeepsItsFactorsOnlyWhileTheMatrixCannotChange) {
  for (const auto variability : {RTE_CONSTANT_VARIABILITY, RTE_PARAMETER_VARIABILITY,
                                 RTE_DISCRETE_VARIABILITY, RTE_CONTINUOUS_VARIABILITY}) {
    BlockDefinition definition = affine_block({{2}}, {1});
    definition.jacobian_variability = variability;
    TestBlock block(RTE_LINEAR_SOLVER, definition);
    block.solve();
    block.solve();
    EXPECT_EQ(block.calls[RTE_BLOCK_MODE_EVALUATE_JACOBIAN],
              variability <= RTE_PARAMETER_VARIABILITY ? 1 : 2);
  }
}

TEST(LinearSolver, SuspendsTheBoundsAtTheOriginOnly) {
  TestBlock block(RTE_LINEAR_SOLVER, affine_block({{1}}, {5}));
  block.definition.residual = [&](In x, Out r) {
    r[0] = 5 - x[0];
    EXPECT_EQ(block.options.enforce_bounds_flag, x[0] == 0 ? 0 : 1);
    return 0;
  };
  EXPECT_EQ(block.solve(), 0);
}

TEST(LinearSolver, FailsAndSaysWhy) {
  const auto log_of_failure = [](const BlockDefinition& definition) {
    TestBlock block(RTE_LINEAR_SOLVER, definition);
    EXPECT_EQ(block.solve(), -1);
    EXPECT_EQ(block.solve(), -1);
    return block.log.text();
  };
  EXPECT_THAT(log_of_failure(affine_block({{1, 0}, {kNaN, 1}}, {1, 1})),
              ContainsRegex("Not a number in the Jacobian[^0-9]*1[^0-9]*0"));
  EXPECT_THAT(log_of_failure(affine_block({{1, 0}, {0, 1}}, {1, kNaN})),
              ContainsRegex("Not a number in block[^0-9]*1"));
  EXPECT_THAT(log_of_failure(affine_block({{1, 2}, {2, 4}}, {1, 3})),
              HasSubstr("UnsolvableLinearSystem"));
  EXPECT_THAT(log_of_failure(affine_block({{0}}, {1})), HasSubstr("UnsolvableLinearSystem"));

  BlockDefinition block = affine_block({{1}}, {1});
  block.residual = [](In x, Out r) {
    r[0] = 1 - x[0];
    return x[0] > 0;  // Refuses the solution.
  };
  EXPECT_THAT(log_of_failure(block), ContainsRegex("ErrEvalEq.*WarnEvalEq"));
  block.matrix = [](Out) { return -1; };
  EXPECT_THAT(log_of_failure(block), ContainsRegex("ErrJac.*WarnJac"));
  EXPECT_THAT(log_of_failure({.residual = [](In, Out) { return -1; }}), HasSubstr("ErrEvalEq"));
}

// The unknowns are scaled by their nominals, and 1e300 times a nominal of 1e10 is beyond the
// largest double, although the block's own matrix is finite. Unscaled, the system has the solution
// (0, 1).
TEST(LinearSolver, SaysNotANumberWhereTheScaledMatrixOverflows) {
  const struct {
    rte_block_solver_iv_scaling_mode_t scaling;
    bool solves;
  } cases[] = {{rte_iter_var_scaling_none, true}, {rte_iter_var_scaling_nominal, false}};
  for (const auto& [scaling, solves] : cases) {
    SCOPED_TRACE(scaling);
    BlockDefinition definition = affine_block({{1, 1e300}, {0, 1}}, {1e300, 1});
    definition.nominal = {1, 1e10};
    TestBlock block(RTE_LINEAR_SOLVER, definition, {.iteration_variable_scaling_mode = scaling});
    EXPECT_EQ(block.solve(), solves ? 0 : -1);
    if (solves) {
      EXPECT_THAT(block.values, is_near({0, 1}));
    } else {
      EXPECT_THAT(block.log.text(), ContainsRegex("Not a number in the Jacobian[^0-9]*0[^0-9]*1"));
    }
  }
}

// A system b - A x = 0, with the nominals of its unknowns; none are given where that is empty.
struct LinearSystem {
  std::string name;
  Rows A;
  std::vector<double> b, nominal;

  // The largest |b_i - (A x)_i|, in the units of b, computed as the system states it.
  double residual(In x) const {
    double largest = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
      double r = b[i];
      for (std::size_t j = 0; j < x.size(); ++j) r -= A[i][j] * x[j];
      largest = std::isnan(r) ? r : std::max(largest, std::abs(r));
    }
    return largest;
  }

  BlockDefinition definition() const {
    BlockDefinition block = affine_block(A, b);
    block.nominal = nominal;
    return block;
  }
};

// The Laplacian of a chain of n nodes with free ends, the matrix of a Neumann problem. Its null
// space is the constants, so A x = b has a solution only where the b_i sum to zero.
Rows neumann_laplacian(int n) {
  Rows A(n, std::vector<double>(n));
  for (int i = 0; i < n; ++i) {
    if (i > 0) A[i][i - 1] = -1;
    if (i + 1 < n) A[i][i + 1] = -1;
    A[i][i] = (i > 0) + (i + 1 < n);
  }
  return A;
}

std::vector<double> unit_vector(int n, int i) {
  std::vector<double> e(n);
  e[i] = 1;
  return e;
}

constexpr int kChainLength = 200;

// Systems without a solution, or with one beyond the largest double or at which the residuals
// overflow.
std::vector<LinearSystem> systems_without_root() {
  const Rows lines = {{1, 1}, {1, 1}};
  return {
      {"InconsistentLines", lines, {1, 2}, {}},
      {"InconsistentLinesOfLargeNominals", lines, {1, 2}, {1000, 1000}},
      {"InconsistentPair", lines, {1, -1}, {}},
      // The least-squares residual is the mean of b, 1/200, in every equation.
      {"InconsistentNeumannProblem", neumann_laplacian(kChainLength), unit_vector(kChainLength, 0),
       std::vector<double>(kChainLength, 100)},
      {"SubnormalPivot", {{1e-310}}, {1}, {}},
      {"OverflowingSolution", {{1e-300, 0}, {0, 1}}, {1e10, 1}, {}},
      // The solution is finite, but the terms of the first residual at it overflow.
      {"OverflowingResidual", {{1.5, -1.5}, {0, 1}}, {0, 1.5e308}, {1e300, 1e300}},
  };
}

// The values of every option that changes what the linear kind computes from the origin. Starting
// from the last completed step would start from there too.
std::vector<rte_block_solver_options_t> every_linear_option_value() {
  std::vector<rte_block_solver_options_t> all;
  for (const auto variables :
       {rte_iter_var_scaling_none, rte_iter_var_scaling_nominal, rte_iter_var_scaling_heuristics}) {
    for (int residuals = rte_residual_scaling_none;
         residuals <= rte_residual_scaling_full_jacobian_auto; ++residuals) {
      for (const int equilibrate : {0, 1}) {
        all.push_back({.use_jacobian_equilibration_flag = equilibrate,
                       .residual_equation_scaling_mode =
                           static_cast<rte_block_solver_residual_scaling_mode_t>(residuals),
                       .iteration_variable_scaling_mode = variables});
      }
    }
  }
  return all;
}

std::string describe(const rte_block_solver_options_t& options) {
  return "variable scaling " + std::to_string(options.iteration_variable_scaling_mode) +
         ", residual scaling " + std::to_string(options.residual_equation_scaling_mode) +
         ", equilibration " + std::to_string(options.use_jacobian_equilibration_flag);
}

// The model's linear blocks keep their factors, and each solve with them is judged again.
TEST(LinearSolver, FailsWithTheResidualsWhereNoFiniteSolutionExists) {
  for (const LinearSystem& system : systems_without_root()) {
    for (const rte_block_solver_options_t& options : every_linear_option_value()) {
      SCOPED_TRACE(system.name + ", " + describe(options));
      BlockDefinition definition = system.definition();
      definition.jacobian_variability = RTE_PARAMETER_VARIABILITY;
      TestBlock block(RTE_LINEAR_SOLVER, definition, options);
      for (int solve = 0; solve < 2; ++solve) {
        EXPECT_EQ(block.solve(), -1) << "residual " << system.residual(block.values);
        EXPECT_THAT(block.log.text(),
                    ContainsRegex("<UnsolvableLinearSystem[^\n]*\"block\">test<.*\"residuals\""));
        block.log.lines.clear();
      }
    }
  }
}

double cosine(In x, In y) {
  const auto dot = [](In u, In v) {
    return std::inner_product(u.begin(), u.end(), v.begin(), 0.0);
  };
  return dot(x, y) / std::sqrt(dot(x, x) * dot(y, y));
}

// From the origin the shortest solution is the one without a part in the null space.
TEST(SingularLinearSolver, FindsTheShortestSolutionOfAConsistentSystem) {
  std::vector<double> source_and_sink = unit_vector(kChainLength, 0);
  source_and_sink.back() = -1;
  const struct {
    LinearSystem system;
    std::vector<double> null_vector;
  } cases[] = {
      {{"CoincidentLines", {{1, 1}, {1, 1}}, {1, 1}, {1000, 1000}}, {1, -1}},
      {{"NeumannProblem", neumann_laplacian(kChainLength), source_and_sink,
        std::vector<double>(kChainLength, 100)},
       std::vector<double>(kChainLength, 1)},
  };
  for (const auto& [system, null_vector] : cases) {
    for (const rte_block_solver_options_t& options : every_linear_option_value()) {
      SCOPED_TRACE(system.name + ", " + describe(options));
      TestBlock block(RTE_LINEAR_SOLVER, system.definition(), options);
      ASSERT_EQ(block.solve(), 0);
      EXPECT_LE(system.residual(block.values), 1e-9);
      EXPECT_LE(std::abs(cosine(block.values, null_vector)), 1e-10);
    }
  }
}

// The shortest step onto x + 2y = 5 goes along (1, 2).
TEST(SingularLinearSolver, TakesTheShortestStepFromTheCurrentPoint) {
  for (const int equilibrate : {0, 1}) {
    TestBlock block(RTE_LINEAR_SOLVER, affine_block({{1, 2}, {1024, 2048}}, {5, 5120}),
                    {.use_jacobian_equilibration_flag = equilibrate}, kLogLevelDebug);
    block.values = {-7, 1};
    ASSERT_EQ(block.solve(), 0);
    EXPECT_THAT(block.values, is_near({-5, 5}));
    EXPECT_THAT(block.log.text(), HasSubstr("SingularJacobian"));
  }
}

TEST(SingularLinearSolver, StartsFromTheLastCompletedStepWhenAskedTo) {
  TestBlock block(RTE_LINEAR_SOLVER, affine_block({{1, 2}, {2, 4}}, {5, 10}),
                  {.start_from_last_integrator_step = 1});
  ASSERT_EQ(block.solve(), 0);
  block.values = {-7, 1};
  ASSERT_EQ(block.complete_step(), 0);
  ASSERT_EQ(block.solve(), 0);
  EXPECT_THAT(block.values, is_near({-5, 5}));
}

// A block in which each of the given variables, once positive, turns a switch.
BlockDefinition with_switches_on(BlockDefinition block, const std::vector<int>& variables) {
  block.check_discrete = [variables](In x) {
    const bool turned = std::ranges::any_of(variables, [&](int i) { return x[i] > 0; });
    return turned ? kSwitchesChange : kNothingChanges;
  };
  return block;
}

TEST(SingularLinearSolver, HoldsVariablesOnASwitchUnlessNoneWouldBeLeft) {
  const auto solution = [](const std::vector<int>& switched) {
    const BlockDefinition system = affine_block({{1, 1, 0}, {1, 1, 0}, {0, 0, 1}}, {2, 2, -3});
    TestBlock block(RTE_LINEAR_SOLVER, with_switches_on(system, switched), {}, kLogLevelDebug);
    EXPECT_EQ(block.solve(), 0);
    EXPECT_EQ(occurrences(block.log.text(), "<ActiveVariable"), switched.size());
    return block.values;
  };
  EXPECT_THAT(solution({}), is_near({1, 1, -3}));
  EXPECT_THAT(solution({0}), is_near({0, 2, -3}));
  EXPECT_THAT(solution({0, 1}), is_near({1, 1, -3}));
}

// Five of seven variables are free in a space of dimension five, whose basis vectors overlap.
TEST(SingularLinearSolver, GivesAVariableOfSeveralSetsOneRow) {
  Rows A(7, std::vector<double>(7));
  A[0] = {1, 1, 1, 1, 1, 1, 0};
  A[6][6] = 1;
  TestBlock block(RTE_LINEAR_SOLVER,
                  with_switches_on(affine_block(A, {6, 0, 0, 0, 0, 0, -1}), {1, 2, 3, 4}), {},
                  kLogLevelInfo);
  ASSERT_EQ(block.solve(), 0);
  ASSERT_GT(occurrences(block.log.text(), "<ActiveVariable"), 7);
  EXPECT_EQ(block.solver->record<rte_linear_solver_t>().n_extra_rows, 4);
  EXPECT_THAT(block.values, is_near({3, 0, 0, 0, 0, 3, -1}));
}

// Four torn and three iteration variables. The first column of A12 fills in along the chain
// 0 -> 2 -> 3 of L, its last is empty, and no residual depends on torn variable 2.
class SparseBlock {
 public:
  int refused_structure_mode = -1;
  int refused_values_mode = -1;

  // A22 - A21 L^-1 A12, worked out by hand, times (1, 2, 3) is the right-hand side.
  static Rows schur_complement() { return {{3, 0, 1}, {-2.25, 2, 0}, {0, -1, 6}}; }

  BlockDefinition definition() {
    BlockDefinition block = affine_block(schur_complement(), {6, 1.75, 16});
    block.matrix = nullptr;
    block.jacobian_structure = [this](int* out, int mode) {
      for (const Part& part : parts_) {
        const std::vector<int> sizes = {static_cast<int>(part.rows.size()),
                                        static_cast<int>(part.starts.size()) - 1, part.height};
        if (mode == part.modes[0]) std::ranges::copy(sizes, out);
        if (mode == part.modes[1]) std::ranges::copy(part.starts, out);
        if (mode == part.modes[2]) std::ranges::copy(part.rows, out);
      }
      return mode == refused_structure_mode;
    };
    block.jacobian = [this](double*, double** out, int mode) {
      std::ranges::copy(std::ranges::find(parts_, mode, &Part::values_mode)->values, *out);
      return mode == refused_values_mode;
    };
    return block;
  }

 private:
  struct Part {
    std::array<int, 3> modes;
    int values_mode, height;
    std::vector<int> starts, rows;
    std::vector<double> values;
  };
  const std::vector<Part> parts_ = {
      {{0, 1, 4}, 0, 4, {0, 2, 3, 5, 6}, {0, 2, 1, 2, 3, 3}, {2, 1, 4, 1, 3, 4}},  // L
      {{8, 16, 32}, 1, 4, {0, 1, 2, 2}, {0, 1}, {2, 8}},                           // A12
      {{64, 128, 256}, 2, 3, {0, 1, 2, 2, 3}, {0, 2, 1}, {1, 0.5, 3}},             // A21
      {{512, 1024, 2048}, 4, 3, {0, 1, 2, 4}, {0, 1, 0, 2}, {4, 2, 1, 6}},         // A22
  };
};

TEST(SparseLinearSolver, AssemblesTheSchurComplementAtEverySolveWithoutAllocating) {
  SparseBlock sparse;
  TestBlock block(RTE_LINEAR_SOLVER, sparse.definition(), {}, kLogLevelInfo);
  ASSERT_EQ(block.solve(), 0);
  EXPECT_THAT(block.log.text(), ContainsRegex("\\(-1\\)A12[^0-9]*3[^0-9]*4[^0-9]*4"));

  EXPECT_EQ(allocations_in([&] { block.solve(); }), 0);
  EXPECT_THAT(block.values, is_near({1, 2, 3}));
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(block.solver->J(k % 3, k / 3), SparseBlock::schur_complement()[k % 3][k / 3]);
  }
}

TEST(SparseLinearSolver, RecoversFromAFailedSetUpAndFromFailedValues) {
  SparseBlock sparse;
  TestBlock block(RTE_LINEAR_SOLVER, sparse.definition());
  sparse.refused_structure_mode = RTE_BLOCK_JACOBIAN_A21_COLPTR;
  EXPECT_EQ(block.solve(), -1);
  EXPECT_THAT(block.log.text(),
              ContainsRegex("column pointers \\(for A21\\).*JacobianSparseSetup"));

  sparse.refused_structure_mode = -1;
  sparse.refused_values_mode = RTE_BLOCK_JACOBIAN_MODE_A12_VALUES;
  EXPECT_EQ(block.solve(), -1);
  EXPECT_THAT(block.log.text(), HasSubstr("Failed to evaluate the sparse Jacobian"));

  sparse.refused_values_mode = -1;
  EXPECT_EQ(block.solve(), 0);
  EXPECT_THAT(block.values, is_near({1, 2, 3}));
}

}  // namespace
}  // namespace tarnwick::test

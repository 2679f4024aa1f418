/*
 * Tests the solver for linear systems: the solution itself, the untouched inputs and the two ways
 * a singular matrix is reported.
 */
#include "tests/model/functions/function_fixture.h"

namespace tarnwick::test {
namespace {

using LinearSolve = ModelFunction;

TEST_F(LinearSolve, SolvesARowMajorSystemAndKeepsItsInputs) {
  // The zero in the first place forces a row exchange, and the matrix is not symmetric, so reading
  // it by columns would give another solution.
  const std::vector<double> rows{0, 2, 1, 1, 0, 3, 4, -1, 0};
  Array A(rows, 3);
  Array b{7, 10, 2};
  Array x{0, 0, 0};
  run_quietly([&] { func_Modelica_Math_Matrices_solve_def21(rte, A, b, x); });
  EXPECT_THAT(x.values, Pointwise(DoubleNear(1e-14), {1.0, 2.0, 3.0}));
  EXPECT_EQ(A.values, rows);
  EXPECT_THAT(b.values, ElementsAre(7, 10, 2));
}

TEST_F(LinearSolve, SingularMatrixIsACodeOrAnError) {
  Array A({1, 2, 1, 2}, 2);
  Array b{1, 1};
  double info = 0;
  run_quietly(
      [&] { func_Modelica_Math_Matrices_LAPACK_dgesv_vec_def22(rte, A, b, nullptr, &info); });
  // Subtracting the equal rows leaves zero as the second pivot, and LAPACK reports its number,
  // counted from 1.
  EXPECT_EQ(info, 2);
  EXPECT_THAT(error_of([&] { func_Modelica_Math_Matrices_solve_def21(rte, A, b, nullptr); }),
              HasSubstr("no or infinitely many solutions (A is singular)."));
}

}  // namespace
}  // namespace tarnwick::test

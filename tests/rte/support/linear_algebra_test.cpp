// The dense routines, on figures small enough to work by hand.
#include "rte/support/linear_algebra.h"

#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <cstdlib>

#include "rte/support/lapack.h"

namespace tarnwick::test {
namespace {

using ::testing::DoubleEq;
using ::testing::ElementsAre;
using Vector = std::array<double, 2>;
using Matrix = std::array<double, 4>;

// | 1 2 |
// | 3 4 |
constexpr Matrix kMatrix{1, 3, 2, 4};

TEST(LinearAlgebra, MeasuresVectors) {
  const Vector x{3, -4};
  const Vector weights{2, 0.5};
  EXPECT_DOUBLE_EQ(rte_linear_algebra_norm(x.data(), 2), 5);
  // The products are 6 and -2, so the mean square is (36 + 4) / 2 = 20. An empty vector gives 0
  // where the mean would divide zero by zero.
  EXPECT_DOUBLE_EQ(rte_linear_algebra_wrms(weights.data(), x.data(), 2), std::sqrt(20.0));
  EXPECT_EQ(rte_linear_algebra_wrms(nullptr, nullptr, 0), 0);
  EXPECT_EQ(rte_linear_algebra_ddot(x.data(), weights.data(), 2), 4);

  // The index counts from zero, the first of two equal magnitudes wins, and NaN is passed over.
  // For an empty vector the result is also 0, so it must not be used as an index without a look at
  // the size.
  const std::array<double, 4> tie{1, -3, NAN, 3};
  EXPECT_EQ(rte_linear_algebra_idamax(tie.data(), 4), 1);
  EXPECT_EQ(rte_linear_algebra_idamax(nullptr, 0), 0);
}

TEST(LinearAlgebra, CombinesVectors) {
  const Vector x{1, 2};
  Vector y{10, 20};
  // The steps build on each other: 10 - 2 and 20 - 4 give 8, 16, and the elementwise product with
  // x gives 8, 32.
  rte_linear_algebra_daxpy(-2, x.data(), y.data(), 2);
  EXPECT_THAT(y, ElementsAre(8, 16));
  rte_linear_algebra_dxemy(x.data(), y.data(), 2);
  EXPECT_THAT(y, ElementsAre(8, 32));
  // The output is also the second input, which the routine has to allow: 3 + 4 = 7 and 6 + 16 =
  // 22. The next call has two equal factors: 2 (1 + 7) = 16 and 2 (2 + 22) = 48.
  rte_linear_algebra_daxpby(3, x.data(), 0.5, y.data(), y.data(), 2);
  EXPECT_THAT(y, ElementsAre(7, 22));
  rte_linear_algebra_daxpby(2, x.data(), 2, y.data(), y.data(), 2);
  EXPECT_THAT(y, ElementsAre(16, 48));
}

TEST(LinearAlgebra, DifferenceQuotientKeepsItsDigits) {
  const double moved = 1 + kEpsilon;
  const double base = 1;
  double quotient = 0;
  // With opposite factors the difference has to be taken before scaling. Scaling first would round
  // the product to the spacing of doubles near 1e8, about 1.5e-8, and the exact comparison would
  // fail.
  rte_linear_algebra_daxpby(1e8, &moved, -1e8, &base, &quotient, 1);
  EXPECT_EQ(quotient, 1e8 * kEpsilon);
}

TEST(LinearAlgebra, MatricesAreColumnMajor) {
  const Vector x{1, 10};
  Vector y{1, 1};
  // The product is (21, 43), so doubling it and subtracting the old y gives 41, 85. With the last
  // argument 1 the matrix is transposed: 1 + 30 and 2 + 40. The factor 0 drops the old y.
  rte_linear_algebra_dgemv(2, kMatrix.data(), x.data(), -1, y.data(), 2, 0);
  EXPECT_THAT(y, ElementsAre(41, 85));
  rte_linear_algebra_dgemv(1, kMatrix.data(), x.data(), 0, y.data(), 2, 1);
  EXPECT_THAT(y, ElementsAre(31, 42));

  Matrix updated = kMatrix;
  // The update adds 2 (1, 10) to the second column, turning 2, 4 into 4, 24.
  rte_linear_algebra_dger(2, x.data(), Vector{0, 1}.data(), updated.data(), 2);
  EXPECT_THAT(updated, ElementsAre(1, 3, 4, 24));

  // 'I' takes the largest row sum, 3 + 4, and '1' the largest column sum, 2 + 4.
  EXPECT_EQ(rte_linear_algebra_dlange(kMatrix.data(), 2, 'I'), 7);
  EXPECT_EQ(rte_linear_algebra_dlange(kMatrix.data(), 2, '1'), 6);
}

TEST(LinearAlgebra, FactorizesSolvesAndEstimatesTheCondition) {
  Matrix factors = kMatrix;
  std::array<int, 2> pivots{};
  // Factorizing overwrites the matrix, so the norm 7 needed for the condition estimate must be
  // that of the original. The solve replaces the right-hand side with the solution: 1 + 4 = 5 and
  // 3 + 8 = 11.
  ASSERT_EQ(rte_linear_algebra_LU_factorize(factors.data(), pivots.data(), 2), 0);
  Vector x{5, 11};
  ASSERT_EQ(rte_linear_algebra_LU_solve(factors.data(), pivots.data(), x.data(), 2), 0);
  EXPECT_THAT(x, ElementsAre(DoubleEq(1), DoubleEq(2)));
  // The inverse has the rows (-2, 1) and (1.5, -0.5), and so the infinity norm 3.
  EXPECT_DOUBLE_EQ(rte_linear_algebra_dgecon(factors.data(), 7, 2, 'I'), 1.0 / 21);

  Matrix singular{1, 2, 0, 0};
  // The result is the position of the zero pivot, counted from one: the second column is zero. An
  // empty system succeeds without touching its pointers.
  EXPECT_EQ(rte_linear_algebra_LU_factorize(singular.data(), pivots.data(), 2), 2);
  EXPECT_EQ(rte_linear_algebra_LU_factorize(nullptr, nullptr, 0), 0);
}

TEST(LinearAlgebra, ABadLapackArgumentIsReportedAndReturns) {
  // LAPACK's own handler would end the process with status 0, which looks like a passed test.
  const auto factorize_with_negative_size = [] {
    const int rows = 1;
    // Only the second argument is illegal, as rows also serves as a valid leading dimension. The
    // routine should return with info = -2, which becomes exit code 2 and so proves that control
    // came back.
    const int columns = -1;
    int info = 0;
    dgetrf_(&rows, &columns, nullptr, &rows, nullptr, &info);
    std::_Exit(-info);
  };
  EXPECT_EXIT(factorize_with_negative_size(), ::testing::ExitedWithCode(2),
              "LAPACK routine DGETRF was called with an illegal value in argument 2");
}

}  // namespace
}  // namespace tarnwick::test

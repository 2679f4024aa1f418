// The real and the complex elimination of the Radau integrator.
#include "radau5/radau5_lu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace tarnwick::test {
namespace {

using testing::DoubleNear;
using testing::ElementsAre;
using testing::Pointwise;
using Vector = std::vector<double>;

// Each row must have at least as many entries as there are rows, since the matrix is square.
DenseMatrix from_rows(const std::vector<Vector>& rows) {
  const auto n = static_cast<int>(rows.size());
  DenseMatrix matrix(n, n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) matrix(i, j) = rows[i][j];
  }
  return matrix;
}

TEST(RadauLu, SolvesARealSystemWithTwoInterchanges) {
  DenseMatrix a = from_rows({{0, 4, 1}, {1, 1, 3}, {2, 0, 2}});
  std::vector<int> ip(3);
  ASSERT_EQ(radau5::_dec(a, ip), 0);
  // Row 3 is the first pivot with 2, then row 3 again with 4 against 1. The last entry is the sign
  // of the permutation, 1 after two interchanges.
  EXPECT_THAT(ip, ElementsAre(3, 3, 1));
  // Multipliers are kept negated: the remaining 1 over the pivot 4 gives -0.25.
  EXPECT_EQ(a(2, 1), -0.25);
  Vector b = {11, 12, 8};
  radau5::_sol(a, ip, b);
  EXPECT_THAT(b, Pointwise(DoubleNear(1e-15), Vector{1, 2, 3}));
}

TEST(RadauLu, PivotsOnTheSumOfTheRealAndImaginaryMagnitudes) {
  // [3, i; 2 + 2i, 1] (1 - i, 2i) = (1 - 3i, 4 + 2i). The modulus would choose the first row.
  DenseMatrix ar = from_rows({{3, 0}, {2, 1}}), ai = from_rows({{0, 1}, {2, 0}});
  std::vector<int> ip(2);
  ASSERT_EQ(radau5::_decc(ar, ai, ip), 0);
  // The second row wins with 2 + 2 = 4 against 3, though its modulus is only about 2.83. One
  // interchange makes the sign -1.
  EXPECT_THAT(ip, ElementsAre(2, -1));
  Vector br = {1, 4}, bi = {-3, 2};
  radau5::_solc(ar, ai, ip, br, bi);
  EXPECT_THAT(br, Pointwise(DoubleNear(1e-15), Vector{1, 0}));
  EXPECT_THAT(bi, Pointwise(DoubleNear(1e-15), Vector{-1, 2}));
}

TEST(RadauLu, NamesTheStepWhosePivotIsZero) {
  // In the second matrix the pivot 2 leaves 2 - 0.5 * 4 = 0 for step 2.
  for (const auto& [matrix, step] :
       {std::pair(from_rows({{0, 1}, {0, 2}}), 1), std::pair(from_rows({{1, 2}, {2, 4}}), 2)}) {
    DenseMatrix real = matrix, ar(2, 2), ai = matrix;
    // The nonzero filling shows that the 0 expected in the last entry was written by the
    // elimination.
    std::vector<int> ip = {9, 9};
    EXPECT_EQ(radau5::_dec(real, ip), step);
    EXPECT_EQ(ip.back(), 0);
    EXPECT_EQ(radau5::_decc(ar, ai, ip), step);
  }
}

}  // namespace
}  // namespace tarnwick::test

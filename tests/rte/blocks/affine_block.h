// Linear blocks for tests.
#pragma once

#include <algorithm>
#include <vector>

#include "tests/rte/blocks/test_block.h"

namespace tarnwick::test {

using Rows = std::vector<std::vector<double>>;

// The block with the residuals b - A x, started at the origin.
inline BlockDefinition affine_block(const Rows& A, const std::vector<double>& b) {
  const std::size_t n = b.size();
  return {.start = std::vector<double>(n),
          .residual =
              [=](In x, Out r) {
                for (std::size_t i = 0; i < n; ++i) {
                  r[i] = b[i];
                  for (std::size_t j = 0; j < n; ++j) r[i] -= A[i][j] * x[j];
                }
                return 0;
              },
          .matrix =
              [=](Out a) {
                for (std::size_t k = 0; k < a.size(); ++k) a[k] = A[k % n][k / n];
                return 0;
              }};
}

}  // namespace tarnwick::test

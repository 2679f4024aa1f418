// A test block that the Newton solver solves, and a few small problems for it.
#pragma once

#include <gmock/gmock.h>

#include <string_view>
#include <utility>

#include "rte/blocks/newton/record.h"
#include "tests/rte/blocks/nonlinear_systems.h"
#include "tests/rte/blocks/test_block.h"

namespace tarnwick::test {

using Options = rte_block_solver_options_t;

class NewtonBlock : public TestBlock {
 public:
  explicit NewtonBlock(BlockDefinition block, const Options& settings = {},
                       int level = kLogLevelWarning)
      : TestBlock(RTE_KINSOL_SOLVER, std::move(block), settings, level) {}

  rte_block_solver_t* get() const { return solver.get(); }
  rte_kinsol_solver_t& record() const { return newton::solver_of(get()); }
  int logged(std::string_view part) const { return occurrences(log.text(), part); }
  int nodes(const std::string& type) const { return logged("</" + type + ">"); }
};

inline auto is_near(const std::vector<double>& expected, double tolerance) {
  return testing::Pointwise(testing::DoubleNear(tolerance), expected);
}

// F(x) = x - root, which a Newton step solves at once.
inline BlockDefinition shifted(std::vector<double> start, const std::vector<double>& root) {
  const auto residual = [root](In x, Out f) {
    for (std::size_t i = 0; i < x.size(); ++i) f[i] = x[i] - root[i];
  };
  return {.start = std::move(start), .residual = always_succeeding(residual)};
}

// Where the circle of the given radius meets the line y = 4 x / 3: at (0.6, 0.8) times the radius.
// The equations differ in size by enough to be equilibrated.
inline BlockDefinition circle_and_line(const double& radius) {
  const auto residual = [&radius](In x, Out f) {
    f[0] = 1000 * (x[0] * x[0] + x[1] * x[1] - radius * radius);
    f[1] = 4 * x[0] - 3 * x[1];
  };
  return {.start = {1, 1}, .residual = always_succeeding(residual)};
}

}  // namespace tarnwick::test

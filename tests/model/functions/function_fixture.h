// An instance for model functions to run in, and array arguments to pass to them.
#pragma once

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "model/Tarnwick_funcs.h"
#include "model/functions/globals.h"
#include "rte/instance/try_point.h"
#include "tests/harness/recorded_log.h"
#include "tests/harness/test_unit.h"

namespace tarnwick::test {

using ::testing::AllOf;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pointwise;

inline auto Near(double expected, double relative) {
  return DoubleNear(expected, relative * std::abs(expected));
}

// A vector, or a row-major matrix when `rows` is given.
class Array {
 public:
  Array(std::initializer_list<double> elements) : Array(std::vector(elements)) {}
  explicit Array(std::vector<double> elements, int rows = 0) : values(std::move(elements)) {
    const int count = static_cast<int>(values.size());
    extents_ = rows > 0 ? std::vector{rows, count / rows} : std::vector{count};
    descriptor_ = {extents_.data(), static_cast<int>(extents_.size()), count, 0, values.data()};
  }
  Array(const Array&) = delete;

  operator rte_array_t*() { return &descriptor_; }

  std::vector<double> values;

 private:
  std::vector<int> extents_;
  rte_array_t descriptor_;
};

class ModelFunction : public ::testing::Test {
 protected:
  ModelFunction() {
    rte->globals = std::make_shared<model_globals_t>();
    model_init_eval_independent_globals(rte);
  }

  // Runs `action` inside a try point, which it must leave with `status`, and gives what it logged.
  template <class Action>
  std::string log_of(const Action& action, int status = 0) {
    unit.log.clear();
    const auto call = [&] {
      action();
      return 0;
    };
    EXPECT_EQ(guarded(rte, call), status) << unit.log;
    EXPECT_EQ(rte->dyn_fcn_mem->cur_pos, 0u) << "scratch memory was not given back";
    return unit.log;
  }

  template <class Action>
  std::string error_of(const Action& action) {
    return log_of(action, -1);
  }

  template <class Action>
  void run_quietly(const Action& action) {
    EXPECT_EQ(log_of(action), "");
  }

  TestUnit unit{TestModel{}};
  rte_t* rte = unit.rte();
};

}  // namespace tarnwick::test

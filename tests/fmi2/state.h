// The FMU states of a test unit, and their images.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tests/harness/test_unit.h"

namespace tarnwick::test {

using Image = std::vector<fmi2Byte>;

// An FMU state that is freed at the end of its scope.
class State {
 public:
  explicit State(const TestUnit& unit) : c_(unit.c()) { refresh(); }
  State(const TestUnit& unit, const Image& image) : c_(unit.c()) { read(image); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() { fmi2_free_fmu_state(c_, &handle_); }

  bool exists() const { return handle_ != nullptr; }
  fmi2FMUstate handle() const { return handle_; }
  // Into this state, once it exists.
  fmi2Status read(const Image& image) {
    return fmi2_de_serialize_fmu_state(c_, image.data(), image.size(), &handle_);
  }
  void refresh() { EXPECT_EQ(fmi2_get_fmu_state(c_, &handle_), fmi2OK); }
  fmi2Status set(const TestUnit& unit) const { return fmi2_set_fmu_state(unit.c(), handle_); }

  Image image() const {
    std::size_t size = 0;
    EXPECT_EQ(fmi2_serialized_fmu_state_size(c_, handle_, &size), fmi2OK);
    Image bytes(size);
    EXPECT_EQ(fmi2_serialize_fmu_state(c_, handle_, bytes.data(), size), fmi2OK);
    return bytes;
  }

 private:
  fmi2Component c_;
  fmi2FMUstate handle_ = nullptr;
};

}  // namespace tarnwick::test

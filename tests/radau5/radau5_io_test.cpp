// Set-up and options of the Radau integrator's memory.
#include "radau5/radau5_io.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "radau5/radau5_memory.h"

namespace tarnwick::test {
namespace {

using testing::HasSubstr;

// Refusals come first: size 0 gives -2, a nonzero second argument gives -3, and neither may create
// a memory. The null pointer they leave then serves as the bad argument for the calls that follow.
TEST(RadauMemory, HandsOutOnlyADenseMemoryOfPositiveSize) {
  void* memory = nullptr;
  EXPECT_EQ(radau_setup_mem(0, 0, 0, 0, &memory), -2);
  EXPECT_EQ(radau_setup_mem(1, 1, 0, 0, &memory), -3);
  ASSERT_EQ(memory, nullptr);
  EXPECT_EQ(radau_reinit(memory), -1);
  EXPECT_EQ(radau_set_pred_step_control(memory, 0), -1);
  EXPECT_THAT(radau_get_err_msg(memory), HasSubstr("Unexpected NULL pointer"));
  // Freeing through a pointer to null has to be harmless.
  radau_free_mem(&memory);

  ASSERT_EQ(radau_setup_mem(1, 0, 0, 0, &memory), 0);
  EXPECT_STREQ(radau_get_err_msg(memory), "No issues logged.");
  EXPECT_EQ(radau_set_nmax(memory, 0), -2);
  EXPECT_STREQ(radau_get_err_msg(memory), "Input for nmax must be nonnegative, received nmax = 0.");
  EXPECT_EQ(radau_set_nmax_newton(memory, -1), -2);
  radau_free_mem(&memory);
}

// Each setter accepts one value, then refuses the others with -2, and the accepted value must
// outlast both the refusals and the reinitialization.
TEST(RadauMemory, KeepsAnOptionThroughRefusalsAndReinitialization) {
  using In = radau_inputs_t;
  // The two step factors are stored as reciprocals: 0.5 becomes 2.0 and 4.0 becomes 0.25. Both are
  // powers of two, so the exact comparison at the end holds.
  const struct {
    const char* name;
    int (*set)(void*, double);
    double In::*option;
    double accepted, stored;
    std::vector<double> refused;
  } cases[] = {
      {"safety", radau_set_step_size_safety, &In::step_size_safety, 0.999, 0.999, {0.001, 1.0}},
      {"uround", radau_set_uround, &In::uround, 2e-19, 2e-19, {1e-19, 1.0}},
      {"theta_jac", radau_set_theta_jac_recomp, &In::theta_jac_recomp, -1.0, -1.0, {1.0}},
      {"fnewt", radau_set_fnewt, &In::fnewt, 0.5, 0.5, {0.0}},
      {"quot1", radau_set_quot1, &In::quot1, 1.0, 1.0, {1.01}},
      {"quot2", radau_set_quot2, &In::quot2, 1.0, 1.0, {0.99}},
      {"hmax", radau_set_hmax, &In::hmax, 3.0, 3.0, {0.0}},
      {"fac_lower", radau_set_fac_lower, &In::fac_lower, 0.5, 2.0, {1.0}},
      {"fac_upper", radau_set_fac_upper, &In::fac_upper, 4.0, 0.25, {1.0}},
  };

  radau_mem_t mem;
  for (auto [name, set, option, accepted, stored, refused] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(set(nullptr, accepted), -1);
    EXPECT_EQ(set(&mem, accepted), 0);
    // NaN compares false with everything, so a range check written as "refuse if below the limit"
    // would let it through.
    refused.push_back(NAN);
    for (const double value : refused) EXPECT_EQ(set(&mem, value), -2) << value;
    // The text comes from the last refusal, the one for NaN, and is read before the memory is
    // reinitialized.
    EXPECT_THAT(radau_get_err_msg(&mem), HasSubstr(name));
    radau_reinit(&mem);
    EXPECT_EQ(mem.input.*option, stored);
  }
}

}  // namespace
}  // namespace tarnwick::test

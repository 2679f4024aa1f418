// Saving, restoring and serializing the state of the Newton solver.
#include "rte/blocks/newton/saved_state.h"

#include <cstring>

#include "tests/rte/blocks/newton/newton_block.h"

namespace tarnwick::test {
namespace {

using Image = std::vector<rte_byte_t>;

// Takes the state of a solver through a byte image and back, and checks that a block given that
// state goes on exactly as its source does. State is saved, serialized, read back and restored, a
// path that transplant runs in full for blocks of two variables. The other tests look at the bytes
// themselves, at damaged images, and at the state to which later solves return after a completed
// step.
rte_kinsol_solver_reset_t state_of(const NewtonBlock& block) {
  rte_kinsol_solver_reset_t state(block.get()->n);
  rte_kinsol_solver_save_state(block.get(), &state);
  return state;
}

Image image_of(const rte_kinsol_solver_reset_t& state) {
  std::size_t size = 0;
  rte_kinsol_solver_saved_state_size(&size, state.J.rows());
  Image image(size);
  ByteWriter writer(image);
  rte_kinsol_solver_serialize_saved_state(&writer, &state, state.J.rows());
  return image;
}

NewtonStateHandle read_state(const Image& image, int n) {
  ByteReader reader(image);
  rte_kinsol_solver_reset_t* read = nullptr;
  rte_kinsol_solver_deserialize_saved_state(&reader, &read, n);
  // The handle takes ownership before the reader is checked, so a state read from a bad image is
  // released too.
  NewtonStateHandle state(read);
  return reader.ok() ? std::move(state) : nullptr;
}

template <class T>
T field(const Image& image, std::size_t offset) {
  T value;
  // Doubles lie at offsets such as 20, which is no multiple of 8, so they are copied out bytewise
  // instead of read through a pointer.
  std::memcpy(&value, &image[offset], sizeof value);
  return value;
}

// As restoring the state of a whole model does.
void transplant(const NewtonBlock& from, NewtonBlock& to) {
  to.values = from.values;
  to.get()->init = from.get()->init;
  for (const auto member : {&rte_block_solver_t::x, &rte_block_solver_t::min,
                            &rte_block_solver_t::max, &rte_block_solver_t::nominal}) {
    to.get()->*member = from.get()->*member;
  }
  // The handle is a temporary that ends with this statement, so the target must not keep the
  // pointer.
  rte_kinsol_restore_state_set(to.get(), read_state(image_of(state_of(from)), 2).get());
}

TEST(NewtonState, HasItsFieldsAtFixedOffsets) {
  rte_kinsol_solver_reset_t state(2);
  state.force_new_J_flag = 1;
  state.handling_of_singular_jacobian_flag = kMinimumNorm;
  state.J_is_singular_flag = 1;
  state.mbset = 3;
  state.kin_scale_update_time = 4;
  state.kin_f_scale = {5, 6};
  state.kin_y_scale = {7, 8};
  state.lapack_ipiv = {2, 1, 0, 0};
  state.J(1, 0) = 9;
  state.J_modified(0, 1) = 10;
  state.kin_stol = 11;

  const Image image = image_of(state);
  // For n = 2, five ints take 20 bytes, the time 8, two scale vectors 32, four pivots 16, two
  // matrices 64 and kin_stol 8. Matrices are stored by column: J starts at 76, which puts J(1, 0)
  // at 84, and J_modified at 108, which puts (0, 1) at 124.
  ASSERT_EQ(image.size(), 148U);
  const std::pair<int, int> ints[] = {{0, 1}, {4, 0}, {8, 2}, {12, 1}, {16, 3}, {60, 2}, {64, 1}};
  for (const auto& [offset, value] : ints) EXPECT_EQ(field<int>(image, offset), value) << offset;
  const std::pair<int, int> reals[] = {{20, 4}, {28, 5}, {52, 8}, {84, 9}, {124, 10}, {140, 11}};
  for (const auto& [offset, value] : reals) {
    EXPECT_EQ(field<double>(image, offset), value) << offset;
  }
  EXPECT_TRUE(*read_state(image, 2) == state);
}

TEST(NewtonState, IsRefusedWhenCutShortOrOutOfRange) {
  const Image image = image_of(rte_kinsol_solver_reset_t(2));
  EXPECT_EQ(read_state(Image(image.begin(), image.end() - 1), 2), nullptr);
  // With the low byte first, these make the singular handling 3, mbset negative, the first pivot 3
  // although n is 2, and the second pivot negative.
  const std::pair<int, rte_byte_t> damages[] = {{8, 3}, {19, 0x80}, {60, 3}, {67, 0x80}};
  for (const auto& [offset, byte] : damages) {
    Image damaged = image;
    damaged[offset] = byte;
    EXPECT_EQ(read_state(damaged, 2), nullptr) << offset;
  }
}

TEST(NewtonState, LetsABlockThatWasNeverSolvedGoOnAsTheOriginalDoes) {
  double radius = 5;
  BlockDefinition definition = circle_and_line(radius);
  definition.max = {6, 6};
  definition.nominal = {2, 3};
  NewtonBlock original(definition), copy(definition);
  ASSERT_EQ(original.initialize(), 0);
  transplant(original, copy);
  EXPECT_TRUE(state_of(copy) == state_of(original));

  // Both blocks hold radius by reference, so this moves both roots to (4.2, 5.6). At 8 the root is
  // (4.8, 6.4), past the maximum of 6.
  radius = 7;
  EXPECT_EQ(original.solve(1), 0);
  EXPECT_EQ(copy.solve(1), 0);
  EXPECT_EQ(copy.values, original.values);
  EXPECT_TRUE(state_of(copy) == state_of(original));
  radius = 8;
  EXPECT_NE(copy.solve(2), 0) << "The root is now beyond a maximum.";
}

TEST(NewtonState, IsFollowedByANewJacobianWhenItLacksWhatTheFactorsNeed) {
  struct Case {
    Options options;
    bool needs_jacobian;
  };
  const Case cases[] = {
      {{}, false},
      {{.use_jacobian_equilibration_flag = 1}, true},
      {{.experimental_mode = rte_block_solver_experimental_LU_through_sundials}, true},
  };
  for (const auto& [options, needs_jacobian] : cases) {
    const double radius = 5;
    NewtonBlock original(circle_and_line(radius), options), copy(circle_and_line(radius), options);
    ASSERT_EQ(original.initialize(), 0);
    transplant(original, copy);
    copy.values = {3, 4};  // The exact root, so that KINSOL itself asks for nothing.
    EXPECT_EQ(copy.solve(1), 0);
    EXPECT_EQ(copy.get()->nb_jevals, needs_jacobian ? 1 : 0);
  }
}

TEST(NewtonState, OfTheLastCompletedStepIsTheStartOfLaterSolves) {
  double radius = 5;
  NewtonBlock block(circle_and_line(radius), {.start_from_last_integrator_step = 1});
  ASSERT_EQ(block.initialize(), 0);
  radius = 6;
  ASSERT_EQ(block.solve(1), 0) << "Before any step is completed there is nothing to go back to.";
  ASSERT_EQ(block.complete_step(), 0);

  radius = 7;
  ASSERT_EQ(block.solve(2), 0);
  const std::vector<double> first_attempt = block.values;
  // The far solve and the start near (-4.2, -5.6) disturb both the solver's state and the values.
  // Exact equality therefore needs a return to the step completed at radius 6, not just
  // convergence to (4.2, 5.6).
  radius = 70;
  ASSERT_EQ(block.solve(3), 0);
  block.values = {-4, -5};  // Near the other root.
  radius = 7;
  ASSERT_EQ(block.solve(2), 0);
  EXPECT_EQ(block.values, first_attempt);
}

}  // namespace
}  // namespace tarnwick::test

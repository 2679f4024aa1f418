/*
 * Saves the state of a unit's blocks to a byte image, loads it back and checks that later solves
 * behave as if nothing had come between. An image is made by collecting the states, measuring them
 * and writing them; loading reads them first and hands them to the unit only if the reader stayed
 * good. The variable store z is handled apart from the image, so tests that compare whole runs
 * restore it themselves.
 */
#include "rte/blocks/bridge/block_states.h"

#include <gmock/gmock.h>

#include <span>
#include <vector>

#include "tests/harness/allocation_counter.h"
#include "tests/rte/blocks/unit_with_blocks.h"

namespace tarnwick::test {
namespace {

using Image = std::vector<rte_byte_t>;

const std::vector<Registration> kBlocks = {kSaturation, kRoot};

Image image_of(const UnitWithBlocks& unit) {
  BlockStates states;
  rte_get_block_residual_states(unit.rte(), &states);
  // Begins with the four bytes of the block count; the call below adds the records. The size must
  // be exact, since the image is allocated from it before anything is written.
  std::size_t size = sizeof(std::int32_t);
  rte_get_block_residual_states_size(unit.rte(), &states, &size);
  Image image(size);
  ByteWriter writer(image);
  rte_serialize_block_residuals(unit.rte(), &states, &writer);
  EXPECT_EQ(writer.size(), size);
  return image;
}

bool load(const UnitWithBlocks& unit, std::span<const rte_byte_t> image) {
  BlockStates states;
  ByteReader reader(image);
  rte_deserialize_block_residuals(unit.rte(), &reader, &states);
  // A refused image never reaches the unit, whose blocks keep the state they had.
  if (reader.ok()) rte_set_block_residual_states(unit.rte(), &states);
  return reader.ok();
}

// Leaves a state in each of kBlocks, and returns the store after each solve.
std::vector<std::vector<double>> solve_both(const UnitWithBlocks& unit, double wanted) {
  input(unit.rte()) = wanted;
  EXPECT_EQ(unit.solve_at_event(0), 0);
  const std::vector<double> after_first = unit.rte()->z;
  EXPECT_EQ(unit.solve(1), 0) << unit.log;
  return {after_first, unit.rte()->z};
}

TEST(BlockStates, HaveTheDocumentedLayout) {
  EXPECT_EQ(image_of(UnitWithBlocks({})), Image(4));

  const UnitWithBlocks unit(kBlocks);
  solve_both(unit, 0.25);
  const Image image = image_of(unit);
  // The first record takes 92 bytes: four integers, nine doubles and a closing integer, 16 + 72 +
  // 4. The leading 2 read below is the block count, not part of the record.
  EXPECT_EQ(image.size(), 4 + 92 + 464);

  ByteReader reader(image);
  for (const std::int32_t field : {2, 1, 0, 1, 2}) EXPECT_EQ(reader.read<std::int32_t>(), field);
  for (const double value : {0.0, 0.25, 1.0, -kNotGiven, kNotGiven, 1.0, 0.0, 0.0, 0.0}) {
    EXPECT_EQ(reader.read<double>(), value);
  }
  EXPECT_EQ(reader.read<std::int32_t>(), unit.rte()->offs_real_w);
}

TEST(BlockStates, LetAFreshInstanceGoOnWithTheSameResults) {
  const UnitWithBlocks original(kBlocks);
  solve_both(original, 0.25);
  const Image image = image_of(original);

  const UnitWithBlocks fresh(kBlocks);
  std::ranges::copy(original.rte()->z, fresh.rte()->z.begin());
  ASSERT_TRUE(load(fresh, image));
  EXPECT_EQ(image_of(fresh), image);
  EXPECT_EQ(solve_both(fresh, 1.2), solve_both(original, 1.2));
  EXPECT_EQ(fresh.block(1)->block_solver->residual_heuristic_nominal[1], 6);
}

TEST(BlockStates, FromBeforeTheFirstSolveMakeItHappenAgain) {
  const UnitWithBlocks unit(kBlocks);
  const Image image = image_of(unit);
  const std::vector<double> store = unit.rte()->z;
  const auto results = solve_both(unit, 0.25);

  ASSERT_TRUE(load(unit, image));
  EXPECT_EQ(unit.block(1)->init, 1);
  // Loading brings back the first-solve flag but is not relied on for the variables. Without this
  // copy the second run could start from the values the first one left.
  std::ranges::copy(store, unit.rte()->z.begin());
  EXPECT_EQ(solve_both(unit, 0.25), results);
}

TEST(BlockStates, TakeTheCachedFactorsOfBothSystemsWithThem) {
  const UnitWithBlocks unit({kQuotient});
  const Image image = image_of(unit);
  for (const double divisor : {2.0, 3.0}) {
    // The image dates from before any solve, so each pass starts without factors. One kept from
    // the divisor 2 would give 3 in the second pass, where 6 / 3 = 2 is wanted.
    ASSERT_TRUE(load(unit, image));
    input(unit.rte()) = divisor;
    for (auto* block : {unit.block(), unit.rte()->dae_init_block_residuals[0].get()}) {
      ASSERT_EQ(rte_solve_block_residual(block), 0);
      EXPECT_EQ(algebraics(unit.rte())[0], 6 / divisor);
    }
  }
}

// x = 3, where the residual exists only up to the input.
int fenced(rte_t* rte, rte_real_t* x, rte_real_t* residual, int mode) {
  exchange_variables(rte, x, 1, mode);
  if (mode != RTE_BLOCK_MODE_RESIDUAL) return 0;
  residual[0] = x[0] - 3;
  // A nonzero return marks the point as outside the domain, so the root 3 can be reached only with
  // an input of at least 3.
  return x[0] > input(rte);
}

// The Brent solver keeps the edge of a residual's domain as a bound.
TEST(BlockStates, LeaveNothingOfAFailedInitializationToTheNext) {
  const UnitWithBlocks unit({{.F = fenced, .kind = RTE_KINSOL_SOLVER, .n = 1}});
  unit.rte()->options.block_solver_options.use_Brent_in_1d_flag = 1;
  rte_block_residual_t* block = unit.rte()->dae_init_block_residuals[0].get();
  const Image image = image_of(unit);
  input(unit.rte()) = 2;
  ASSERT_NE(rte_solve_block_residual(block), 0);

  // The failed solve met the edge at 2. If that stayed behind as a bound, 3 would remain out of
  // reach even with the input at 10.
  ASSERT_TRUE(load(unit, image));
  input(unit.rte()) = 10;
  EXPECT_EQ(rte_solve_block_residual(block), 0);
  EXPECT_DOUBLE_EQ(algebraics(unit.rte())[0], 3);
}

TEST(BlockStates, AreRefusedWhenCutShortOrMadeForOtherBlocks) {
  const UnitWithBlocks unit(kBlocks);
  const Image image = image_of(unit);
  for (std::size_t size = 0; size < image.size(); ++size) {
    EXPECT_FALSE(load(unit, std::span(image).first(size))) << size;
  }
  // The count, and the four integers at the head of the first record.
  for (const int offset : {0, 4, 8, 12, 16}) {
    Image damaged = image;
    // The five integers are 2, 1, 0, 1 and 2, so writing a 3 alters each of them.
    damaged[offset] = 3;
    EXPECT_FALSE(load(unit, damaged)) << offset;
  }
}

TEST(BlockStates, AreRefreshedInPlaceOnlyWhereTheyFit) {
  const UnitWithBlocks unit(kBlocks);
  // The same two blocks in the opposite order: equal in number, yet their states must not pass for
  // those of unit.
  const UnitWithBlocks other({kRoot, kSaturation});
  BlockStates states;
  rte_get_block_residual_states(other.rte(), &states);
  EXPECT_FALSE(block_states_fit(unit.rte(), states));

  rte_get_block_residual_states(unit.rte(), &states);
  solve_both(unit, 0.25);
  // The states already have the right shape from the call before the solves, so new values go into
  // the existing storage. The check of x that follows shows that they were really refreshed.
  EXPECT_EQ(allocations_in([&] { rte_get_block_residual_states(unit.rte(), &states); }), 0);
  EXPECT_EQ(states[0].x[0], 0.25);
}

}  // namespace
}  // namespace tarnwick::test

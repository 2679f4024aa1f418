/*
 * Stores samples of a signal in a buffer that grows at either end, and reads it back by linear
 * interpolation. A jump is a second sample at the time of the end. The reads share one position
 * that remembers on which side of a jump the reader stands, so their order matters: a read at an
 * event may move it across a jump, while a read between events stays on its side and extrapolates.
 * Temporary samples and a failed allocation have to leave the buffer as it was.
 */
#include "rte/instance/delay_buffer.h"

#include <gmock/gmock.h>

#include "rte/instance/try_point.h"
#include "tests/harness/allocation_counter.h"
#include "tests/harness/test_unit.h"

namespace tarnwick::test {
namespace {

using ::testing::HasSubstr;

class DelayBuffer : public ::testing::Test {
 protected:
  DelayBuffer() {
    // The relative tolerance for jumps: around a value of 100, a jump has to exceed about 0.1 to
    // be stored.
    rte->events_epsilon = 1e-3;
    rte_delaybuffer_new(rte, &buffer);
  }

  // Returns 0, or -1 when the sample is refused.
  int extend(double t, double y, BufferEnd end = BufferEnd::kRight) {
    return buffer.record(rte, end, t, y, false);
  }
  int jump(double t, double y, BufferEnd end = BufferEnd::kRight) {
    return buffer.record(rte, end, t, y, true);
  }
  double at_event(double t) { return buffer.evaluate(true, position, t); }
  double between_events(double t) { return buffer.evaluate(false, position, t); }
  // Without a jump on that side the result is kFarCoordinate, negative for the previous one.
  double previous_jump() { return rte_delaybuffer_prev_event_time(&buffer, &position); }
  double next_jump() { return rte_delaybuffer_next_event_time(&buffer, &position); }

  TestUnit unit{TestModel{}};
  rte_t* rte = unit.rte();
  rte_delaybuffer_t buffer;
  rte_delay_position_t position;
};

TEST_F(DelayBuffer, IsReadAcrossAJumpOnlyAtAnEvent) {
  extend(0, 0);
  extend(1, 1);
  extend(2, 4);
  jump(2, 10);
  extend(3, 20);

  EXPECT_EQ(between_events(0.5), 0.5);
  // Still left of the jump, so the line from (1, 1) to (2, 4) is continued: 4 + 0.5 * 3 = 5.5.
  EXPECT_EQ(between_events(2.5), 5.5);
  EXPECT_EQ(previous_jump(), -kFarCoordinate);
  EXPECT_EQ(next_jump(), 2);

  // The event moves the reader across. From here the line from (2, 10) to (3, 20) applies, also
  // backwards: at 1.5 it gives 5.
  EXPECT_EQ(at_event(2), 10);
  EXPECT_EQ(between_events(1.5), 5);
  EXPECT_EQ(between_events(4), 30);
  EXPECT_EQ(previous_jump(), 2);
  EXPECT_EQ(next_jump(), kFarCoordinate);

  // Past the last sample an event gets the last value, where the read between events above
  // continued the line to 30.
  EXPECT_EQ(at_event(4), 20);
  EXPECT_EQ(at_event(1.5), 2.5);
}

TEST_F(DelayBuffer, IsTakenAcrossAJumpOnWhichAnEventFindsItAwayFromWhereItStood) {
  extend(0, 0);
  extend(1, 1);
  jump(1, 5);
  extend(2, 6);

  EXPECT_EQ(at_event(1.5), 5.5);
  // The reader comes from the right, so it ends up on the left of the jump. Repeated evaluations
  // of the same event must not carry it back.
  for (int evaluation = 0; evaluation < 3; ++evaluation) EXPECT_EQ(at_event(1), 1);
  EXPECT_EQ(between_events(1), 1);
  EXPECT_EQ(next_jump(), 1);
  // Leaves the jump's time, so that the next event at 1 crosses once more, now to the right.
  EXPECT_EQ(between_events(0.5), 0.5);

  for (int evaluation = 0; evaluation < 3; ++evaluation) EXPECT_EQ(at_event(1), 5);
  EXPECT_EQ(between_events(1), 5);
  EXPECT_EQ(previous_jump(), 1);
  EXPECT_EQ(between_events(1.5), 5.5);
}

TEST_F(DelayBuffer, TakesAnInputAtAnEndAsAJumpThereForAsLongAsItIsTemporary) {
  extend(0, 0);
  extend(1, 1);
  const auto read_with_input = [&](BufferEnd end, double t, double y, double tr) {
    // The sample is withdrawn when this goes out of scope, after the value to return has been
    // read.
    const TemporarySample input(rte, buffer, end, t, y);
    return at_event(tr);
  };
  EXPECT_EQ(read_with_input(BufferEnd::kRight, 1, 5, 1), 5);
  EXPECT_EQ(at_event(1), 1);
  EXPECT_EQ(buffer.size, 2);

  jump(1, 3);
  EXPECT_EQ(read_with_input(BufferEnd::kRight, 1, 7, 1), 7);  // In place of the jump to 3.
  EXPECT_EQ(at_event(1), 3);
  EXPECT_EQ(read_with_input(BufferEnd::kRight, 0.5, 9, 1), 3);  // Behind the end.
  EXPECT_EQ(read_with_input(BufferEnd::kLeft, 0, 4, 0), 4);
  EXPECT_EQ(at_event(0), 0);
  EXPECT_EQ(buffer.size, 3);
  // Adding at the left end and withdrawing again must bring back the start of the ring as well as
  // its size.
  EXPECT_EQ(buffer.head_index, 0);
}

TEST_F(DelayBuffer, StoresOnlyTheLatestRealJumpAndNothingOutOfOrder) {
  extend(0, 100);
  extend(1, 100);
  // A sample at the time of an end is refused unless it is recorded as a jump, and a jump is
  // refused anywhere but at that time.
  EXPECT_EQ(extend(1, 7), -1);
  EXPECT_EQ(extend(0, 7, BufferEnd::kLeft), -1);
  EXPECT_EQ(jump(1.5, 7), -1);
  EXPECT_EQ(jump(1, 100.09), 0);  // Within the relative tolerance.
  EXPECT_EQ(buffer.size, 2);

  EXPECT_EQ(jump(1, 100.11), 0);
  EXPECT_EQ(buffer.size, 3);
  // A second jump at the same time replaces the first, so the size stays 3 and the samples to the
  // left are unaffected.
  EXPECT_EQ(jump(1, 7), 0);
  EXPECT_EQ(buffer.size, 3);
  EXPECT_EQ(at_event(1), 7);
  EXPECT_EQ(at_event(0.5), 100);
}

// The staircase floor(t) fills both rings from both ends, with negative indices too.
TEST_F(DelayBuffer, KeepsEverySampleAndJumpAsItGrows) {
  constexpr int kStairs = 400;
  extend(0.5, 0);
  // Each pass adds a sample and a jump at both ends, which makes 1 + 4 * 400 = 1601 samples. Steps
  // of 1 stay well above the tolerance even at a height of 400.
  for (int k = 0; k < kStairs; ++k) {
    extend(k + 1, k);
    jump(k + 1, k + 1);
    extend(-k, -k, BufferEnd::kLeft);
    jump(-k, -k - 1, BufferEnd::kLeft);
  }
  for (int k = 1 - kStairs; k < kStairs; ++k) {
    ASSERT_EQ(at_event(k + 0.25), k);
    ASSERT_EQ(previous_jump(), k);
    ASSERT_EQ(next_jump(), k + 1);
  }
}

TEST_F(DelayBuffer, SurvivesALackOfMemory) {
  // These fill the ring, so the next sample needs more memory.
  for (int k = 0; k < 256; ++k) extend(k, k);
  // A longer error first, so that the log has the room it needs.
  rte_log_node(rte->log.get(), logError, "Error", "<msg:%s>", std::string(200, 'x'));
  // The log itself must not need memory during the shortage.
  unit.log.reserve(10000);
  {
    const MemoryShortage shortage(0);
    EXPECT_EQ(guarded(rte, [&] { return extend(256, 256); }), -1);
  }
  EXPECT_THAT(unit.log, HasSubstr("Unable to allocate more space for delay buffer"));
  // The refused sample left nothing behind, so the same time is accepted again, with another
  // value. Halfway from 255 to 0 the result is 127.5.
  EXPECT_EQ(extend(256, 0), 0);
  EXPECT_EQ(at_event(0.5), 0.5);
  EXPECT_EQ(at_event(255.5), 127.5);
}

}  // namespace
}  // namespace tarnwick::test

// The history behind delay() and spatialDistribution(): samples in order of their coordinate,
// divided into segments at the jumps of the recorded value.
//
// A jump is two samples at one coordinate. Between events a reader stays inside its segment and
// extrapolates beyond it, so that the model is smooth until an event takes the reader across.
#pragma once

#include <bit>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "rte/support/types.h"

namespace tarnwick {

struct rte_t;

// Numbers a sample or a segment for life. Numbers become negative when a buffer grows to the left.
using DelayIndex = std::ptrdiff_t;

// A coordinate beyond every sample; with its sign, it also says "no such jump".
inline constexpr double kFarCoordinate = 1e20;

// The value of an event indicator that has no jump to announce.
inline constexpr double kQuietIndicator = 1.0;

// Slots for a window of consecutive indices that slides either way. Their number is a power of two.
template <class T>
class Ring {
 public:
  T& operator[](DelayIndex index) { return slots_[index & (capacity() - 1)]; }
  const T& operator[](DelayIndex index) const { return slots_[index & (capacity() - 1)]; }

  DelayIndex capacity() const { return std::ssize(slots_); }

  // Makes room for `count` elements. Those from index `first` on keep their indices.
  void reserve(DelayIndex first, DelayIndex count) {
    if (count <= capacity()) return;
    Ring larger;
    larger.slots_.resize(std::bit_ceil(static_cast<std::size_t>(count)));
    for (DelayIndex i = first; i < first + capacity(); ++i) larger[i] = (*this)[i];
    *this = std::move(larger);
  }

 private:
  std::vector<T> slots_;
};

struct rte_delay_point_t {
  double t = 0.0;  // The coordinate.
  double y = 0.0;
  DelayIndex segment = 0;
};

enum class BufferEnd { kLeft, kRight };

// Where a reader stands, and where its next search starts.
struct rte_delay_position_t {
  DelayIndex curr_interval = 0;  // The left sample of the interval last used.
  // The coordinate of the jump on which an event found the reader, and the side of it that the
  // reader took then. It keeps to that side for as long as it reads at that coordinate.
  double jump_met = std::numeric_limits<double>::quiet_NaN();
  BufferEnd side_taken = BufferEnd::kRight;
};

struct rte_delaybuffer_t {
  DelayIndex size = 0;
  DelayIndex head_index = 0;  // The leftmost sample; the rightmost is the tail.
  Ring<rte_delay_point_t> buf;
  // For each segment, and for the one after the tail's, the index before its first sample.
  Ring<DelayIndex> event_buf;
  double max_delay = 0.0;  // How far behind the newest coordinate the buffer must reach.

  bool empty() const { return size == 0; }
  DelayIndex tail_index() const { return head_index + size - 1; }
  DelayIndex end_index(BufferEnd end) const {
    return end == BufferEnd::kLeft ? head_index : tail_index();
  }
  const rte_delay_point_t& end_sample(BufferEnd end) const { return buf[end_index(end)]; }

  void clear() { size = head_index = 0; }

  // Adds a sample at one end. A continuation must lie strictly beyond that end, and an event sample
  // exactly on it; otherwise nothing changes and the result is -1. An event sample opens a segment
  // unless its value is the end's to within `events_epsilon`.
  int record(rte_t* rte, BufferEnd end, double t, double y, bool at_event);

  // Removes the sample at one end.
  void discard(BufferEnd end);
  // Removes samples from one end as long as the next one also lies strictly beyond t.
  void prune(BufferEnd end, double t);
  // Makes the buffer end at t if it reaches further, with the value that `position` reads there.
  int cut(rte_t* rte, BufferEnd end, double t, rte_delay_position_t& position);

  // Moves to the interval that holds tr, across jumps only at an event. An event that finds the
  // reader exactly on a jump takes it across, away from the side where it stood, and the reader
  // keeps that side until it moves on. -1 when empty.
  int update_position(bool at_event, rte_delay_position_t& position, double tr) const;
  // Interpolates linearly at tr, and holds the last value of a segment. -1 when empty.
  double evaluate(bool at_event, rte_delay_position_t& position, double tr) const;
};

// For the rest of a scope, continues a buffer to its current input, which no step has accepted yet.
// An input at the coordinate of the end sample itself is a jump there, as the event that changed
// it will record it. Does nothing if the buffer reaches further already.
class TemporarySample {
 public:
  TemporarySample(rte_t* rte, rte_delaybuffer_t& buffer, BufferEnd end, double t, double y);
  TemporarySample(const TemporarySample&) = delete;
  TemporarySample& operator=(const TemporarySample&) = delete;
  ~TemporarySample();

 private:
  rte_delaybuffer_t& buffer_;
  BufferEnd end_;
  bool added_ = false;
  // The end sample as it was. A jump takes the place of an earlier one at the same coordinate.
  rte_delay_point_t end_sample_;
};

extern "C" {

// Makes `buffer` an empty one with its first slots.
int rte_delaybuffer_new(rte_t* rte, rte_delaybuffer_t* buffer);

// Records at the right end, and forgets what lies more than `max_delay` behind.
int rte_delaybuffer_record_sample(rte_t* rte, rte_delaybuffer_t* buffer, double t, double y,
                                  rte_boolean at_event);

// The coordinates of the jumps that bound the segment of `position`: -kFarCoordinate and
// kFarCoordinate where the buffer ends instead, or is empty.
double rte_delaybuffer_prev_event_time(const rte_delaybuffer_t* buffer,
                                       const rte_delay_position_t* position);
double rte_delaybuffer_next_event_time(const rte_delaybuffer_t* buffer,
                                       const rte_delay_position_t* position);

}  // extern "C"

// An event indicator: how far tr lies inside the jump that bounds the segment of `position` on one
// side, or kQuietIndicator when there is none. At an event the position first moves to tr.
double distance_to_jump(const rte_t* rte, const rte_delaybuffer_t& buffer, BufferEnd side,
                        rte_delay_position_t& position, double tr);

// The operator with the given index, or null when there is none.
template <class Operator>
Operator* find_operator(std::vector<Operator>& operators, int index) {
  return 0 <= index && index < std::ssize(operators) ? &operators[index] : nullptr;
}

}  // namespace tarnwick

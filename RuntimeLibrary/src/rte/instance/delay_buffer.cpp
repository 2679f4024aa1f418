#include "rte/instance/delay_buffer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "rte/instance/instance.h"
#include "rte/instance/reports.h"

namespace tarnwick {
namespace {

constexpr DelayIndex kInitialCapacity = 256;
constexpr double kNoJump = std::numeric_limits<double>::quiet_NaN();

// The step in index, and in segment number, that leads out of the buffer at one end.
DelayIndex outward(BufferEnd end) { return end == BufferEnd::kLeft ? -1 : 1; }

bool lies_beyond(BufferEnd end, double t, double bound) {
  return end == BufferEnd::kLeft ? t < bound : t > bound;
}

// Whether a sample is the first of its segment.
bool event_left_of(const rte_delaybuffer_t& buffer, DelayIndex i) {
  return i == buffer.head_index || buffer.buf[i - 1].segment != buffer.buf[i].segment;
}

// Whether a sample is the last of its segment.
bool event_right_of(const rte_delaybuffer_t& buffer, DelayIndex i) {
  return i == buffer.tail_index() || buffer.buf[i + 1].segment != buffer.buf[i].segment;
}

// The sample of a position may have been discarded since the position was stored.
DelayIndex nearest_sample(const rte_delaybuffer_t& buffer, const rte_delay_position_t& position) {
  return std::clamp(position.curr_interval, buffer.head_index, buffer.tail_index());
}

// Whether sample i opens a segment at the coordinate tr, so that a jump lies exactly there.
bool jump_lies_at(const rte_delaybuffer_t& buffer, DelayIndex i, double tr) {
  return i != buffer.head_index && event_left_of(buffer, i) && buffer.buf[i].t == tr &&
         buffer.buf[i - 1].t == tr;
}

// The sample that a reader standing exactly on the jump opened by sample `right` reads at an
// event. The reader came to the jump from inside the segment where it stood before, so it goes on
// to the other side: to `right` from the left, and to the last sample before the jump from the
// right. The event's later evaluations at the same coordinate, and later events while the reader
// stays there, find it on the side it took.
DelayIndex side_of_jump(const rte_delaybuffer_t& buffer, rte_delay_position_t& position,
                        DelayIndex segment_before, DelayIndex right) {
  const double jump = buffer.buf[right].t;
  if (position.jump_met != jump) {
    position.jump_met = jump;
    position.side_taken =
        segment_before < buffer.buf[right].segment ? BufferEnd::kRight : BufferEnd::kLeft;
  }
  return position.side_taken == BufferEnd::kRight ? right : right - 1;
}

// Notes that the outermost segment at one end reaches to the sample now at that end.
void mark_boundary(rte_delaybuffer_t& buffer, BufferEnd end) {
  const DelayIndex segment = buffer.end_sample(end).segment;
  if (end == BufferEnd::kLeft) {
    buffer.event_buf[segment] = buffer.head_index - 1;
  } else {
    buffer.event_buf[segment + 1] = buffer.tail_index();
  }
}

// Makes room for one more sample in one more segment.
bool reallocate(rte_delaybuffer_t& buffer) {
  const DelayIndex first = buffer.empty() ? 0 : buffer.end_sample(BufferEnd::kLeft).segment;
  const DelayIndex last = buffer.empty() ? 0 : buffer.end_sample(BufferEnd::kRight).segment;
  try {
    buffer.buf.reserve(buffer.head_index, std::max(buffer.size + 1, kInitialCapacity));
    buffer.event_buf.reserve(first, std::max(last - first + 3, kInitialCapacity));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

int append(rte_t* rte, rte_delaybuffer_t& buffer, BufferEnd end, const rte_delay_point_t& sample) {
  if (!reallocate(buffer)) {
    rte_internal_error(rte, "Unable to allocate more space for delay buffer");
    return -1;
  }
  if (end == BufferEnd::kLeft && !buffer.empty()) --buffer.head_index;
  ++buffer.size;
  buffer.buf[buffer.end_index(end)] = sample;
  mark_boundary(buffer, BufferEnd::kLeft);
  mark_boundary(buffer, BufferEnd::kRight);
  return 0;
}

}  // namespace

int rte_delaybuffer_t::record(rte_t* rte, BufferEnd end, double t, double y, bool at_event) {
  if (empty()) return append(rte, *this, end, {t, y, 0});

  const rte_delay_point_t last = end_sample(end);
  if (!at_event) {
    return lies_beyond(end, t, last.t) ? append(rte, *this, end, {t, y, last.segment}) : -1;
  }

  if (t != last.t) return -1;
  if (size > 1) {
    if (std::abs(last.y - y) < std::max(1.0, std::abs(y)) * rte->events_epsilon) return 0;
    // Of several event samples at one coordinate only the latest counts.
    const bool alone = buf[end_index(end) - outward(end)].segment != last.segment;
    if (alone) discard(end);
  }
  return append(rte, *this, end, {t, y, end_sample(end).segment + outward(end)});
}

void rte_delaybuffer_t::discard(BufferEnd end) {
  if (end == BufferEnd::kLeft) ++head_index;
  --size;
  if (!empty()) mark_boundary(*this, end);
}

void rte_delaybuffer_t::prune(BufferEnd end, double t) {
  while (size > 1 && lies_beyond(end, buf[end_index(end) - outward(end)].t, t)) discard(end);
}

int rte_delaybuffer_t::cut(rte_t* rte, BufferEnd end, double t, rte_delay_position_t& position) {
  if (empty() || !lies_beyond(end, end_sample(end).t, t)) return 0;
  const double y = evaluate(false, position, t);
  while (!empty() && !lies_beyond(end, t, end_sample(end).t)) discard(end);
  return record(rte, end, t, y, false);
}

int rte_delaybuffer_t::update_position(bool at_event, rte_delay_position_t& position,
                                       double tr) const {
  if (empty()) return -1;
  DelayIndex i = nearest_sample(*this, position);
  // Until a reader moves on from the jump on which an event found it, it is searched for as the
  // event searched, so that it keeps the side of the jump that the event took.
  const bool on_jump_met = tr == position.jump_met;
  if (!on_jump_met) position.jump_met = kNoJump;
  if (at_event || on_jump_met) {
    const DelayIndex segment_before = buf[i].segment;
    while (i > head_index && tr < buf[i].t) --i;
    while (i < tail_index() && buf[i + 1].t <= tr) ++i;
    if (jump_lies_at(*this, i, tr)) i = side_of_jump(*this, position, segment_before, i);
  } else {
    while (!event_left_of(*this, i) && tr < buf[i].t) --i;
    while (!event_right_of(*this, i) && !event_right_of(*this, i + 1) && buf[i + 1].t <= tr) ++i;
  }
  position.curr_interval = i;
  return 0;
}

double rte_delaybuffer_t::evaluate(bool at_event, rte_delay_position_t& position, double tr) const {
  if (update_position(at_event, position, tr) != 0) return -1.0;
  const rte_delay_point_t& left = buf[position.curr_interval];
  if (event_right_of(*this, position.curr_interval)) return left.y;
  const rte_delay_point_t& right = buf[position.curr_interval + 1];
  return ((right.t - tr) * left.y + (tr - left.t) * right.y) / (right.t - left.t);
}

TemporarySample::TemporarySample(rte_t* rte, rte_delaybuffer_t& buffer, BufferEnd end, double t,
                                 double y)
    : buffer_(buffer), end_(end) {
  if (buffer.record(rte, end, t, y, false) == 0) {
    added_ = true;
    return;
  }
  const DelayIndex size = buffer.size;
  end_sample_ = buffer.end_sample(end);
  added_ = buffer.record(rte, end, t, y, true) == 0 && buffer.size > size;
}

TemporarySample::~TemporarySample() {
  if (added_) {
    buffer_.discard(end_);
  } else {
    buffer_.buf[buffer_.end_index(end_)] = end_sample_;
  }
}

int rte_delaybuffer_new(rte_t* rte, rte_delaybuffer_t* buffer) {
  *buffer = {};
  if (reallocate(*buffer)) return 0;
  rte_internal_error(rte, "Unable to allocate space for delay buffer");
  return -1;
}

int rte_delaybuffer_record_sample(rte_t* rte, rte_delaybuffer_t* buffer, double t, double y,
                                  rte_boolean at_event) {
  if (buffer->record(rte, BufferEnd::kRight, t, y, at_event) != 0) return -1;
  buffer->prune(BufferEnd::kLeft, t - buffer->max_delay);
  return 0;
}

double rte_delaybuffer_prev_event_time(const rte_delaybuffer_t* buffer,
                                       const rte_delay_position_t* position) {
  if (buffer->empty()) return -kFarCoordinate;
  const DelayIndex segment = buffer->buf[nearest_sample(*buffer, *position)].segment;
  const DelayIndex first = buffer->event_buf[segment] + 1;
  return first == buffer->head_index ? -kFarCoordinate : buffer->buf[first].t;
}

double rte_delaybuffer_next_event_time(const rte_delaybuffer_t* buffer,
                                       const rte_delay_position_t* position) {
  if (buffer->empty()) return kFarCoordinate;
  const DelayIndex segment = buffer->buf[nearest_sample(*buffer, *position)].segment;
  const DelayIndex last = buffer->event_buf[segment + 1];
  return last == buffer->tail_index() ? kFarCoordinate : buffer->buf[last].t;
}

double distance_to_jump(const rte_t* rte, const rte_delaybuffer_t& buffer, BufferEnd side,
                        rte_delay_position_t& position, double tr) {
  if (rte->atEvent != RTE_FALSE) buffer.update_position(true, position, tr);
  if (side == BufferEnd::kLeft) {
    const double jump = rte_delaybuffer_prev_event_time(&buffer, &position);
    return jump == -kFarCoordinate ? kQuietIndicator : tr - jump;
  }
  const double jump = rte_delaybuffer_next_event_time(&buffer, &position);
  return jump == kFarCoordinate ? kQuietIndicator : jump - tr;
}

}  // namespace tarnwick

/*
 * Runs the delay operators of a model, each with its own sample buffer and reading position.
 * Recorded samples extend the buffer on the right, and evaluation reads it at the delayed time
 * with the current input added for the moment. Samples recorded in event mode can open a new
 * segment, and the jump between segments is announced as a time event for a fixed delay or through
 * event indicators for a variable one. An operator must be initialized before it is sampled or
 * evaluated.
 */
#include "rte/instance/delay.h"

#include <algorithm>

#include "rte/instance/events.h"
#include "rte/instance/instance.h"
#include "rte/instance/reports.h"
#include "rte/instance/store.h"

namespace tarnwick {
namespace {

// A fixed delay of 2 stores the input of time 5 at coordinate 7, so it is later read at the plain
// model time.
double input_coordinate(const rte_t* rte, const rte_delay_t& delay) {
  return model_time(rte) + (delay.fixed ? delay.buffer.max_delay : 0.0);
}

double next_jump(const rte_delay_t& delay) {
  return rte_delaybuffer_next_event_time(&delay.buffer, &delay.position);
}

// A time within kAlmostEpsilon of now counts as reached, which keeps rounding from scheduling an
// event that is already being handled.
bool lies_ahead(const rte_t* rte, double time) { return time - model_time(rte) > kAlmostEpsilon; }

double read_coordinate(const rte_t* rte, const rte_delay_t& delay, double delay_time) {
  const double now = model_time(rte);
  if (!delay.fixed) return now - delay_time;
  // A jump within rounding of this event gets no time event of its own, so it is crossed now.
  const double jump = next_jump(delay);
  return rte->atEvent != RTE_FALSE && !lies_ahead(rte, jump) ? std::max(now, jump) : now;
}

int event_indicator(rte_t* rte, int index, BufferEnd side, double delay_time, double* indicator) {
  rte_delay_t* delay = find_operator(rte->delays, index);
  // Returns with `*indicator` untouched, on which the _exp forms rely for their constant.
  if (delay == nullptr || delay->fixed || delay->no_event) return -1;
  *indicator =
      distance_to_jump(rte, delay->buffer, side, delay->position, model_time(rte) - delay_time);
  return 0;
}

}  // namespace

int rte_delay_new(rte_t* rte, int index) {
  // Also validates the index, so the unchecked access on the next line stays in range.
  if (rte_delay_delete(rte, index) != 0) return -1;
  return rte_delaybuffer_new(rte, &rte->delays[index].buffer);
}

int rte_delay_delete(rte_t* rte, int index) {
  rte_delay_t* delay = find_operator(rte->delays, index);
  if (delay == nullptr) return -1;
  *delay = {};
  return 0;
}

int rte_delay_set_event_mode(rte_t* rte, rte_boolean in_event) {
  rte->delay_event_mode = in_event != 0;
  return 0;
}

int rte_delay_next_time_event(rte_t* rte, rte_time_event_t* next) {
  for (const rte_delay_t& delay : rte->delays) {
    if (!delay.fixed || delay.no_event) continue;
    const double jump = next_jump(delay);
    if (jump != kFarCoordinate && lies_ahead(rte, jump)) rte_min_time_event(next, 1, 0, jump);
  }
  return 0;
}

int rte_delay_init(rte_t* rte, int index, rte_boolean fixed, rte_boolean no_event, double max_delay,
                   double y0) {
  rte_delay_t* delay = find_operator(rte->delays, index);
  if (delay == nullptr) return -1;
  delay->buffer.clear();
  delay->buffer.max_delay = max_delay;
  delay->fixed = fixed;
  delay->no_event = no_event;
  delay->position = {};

  // The history before the start is a segment of one sample, whose value is held.
  const double t0 = input_coordinate(rte, *delay);
  // The first sample opens a segment and the second, at the same coordinate, opens another, so a
  // jump lies at t0. A fixed delay of 2 started at time 0 holds y0 until its time event at 2.
  if (rte_delaybuffer_record_sample(rte, &delay->buffer, t0, y0, false) != 0) return -1;
  return rte_delaybuffer_record_sample(rte, &delay->buffer, t0, y0, true);
}

int rte_delay_record_sample(rte_t* rte, int index, double y) {
  rte_delay_t* delay = find_operator(rte->delays, index);
  if (delay == nullptr) return -1;
  // Outside event mode the coordinate must lie beyond the last sample; in event mode it must equal
  // it. Otherwise the result is -1.
  return rte_delaybuffer_record_sample(rte, &delay->buffer, input_coordinate(rte, *delay), y,
                                       rte->delay_event_mode != 0);
}

double rte_delay_evaluate(rte_t* rte, int index, double y_in, double delay_time) {
  rte_delay_t* delay = find_operator(rte->delays, index);
  if (delay == nullptr) {
    rte_internal_error(rte, "Delay index out of bounds");
    return -1.0;
  }
  // Lets a delay shorter than the current step be interpolated: with the last sample at 1.0 and
  // now at 1.4, a delay of 0.1 reads at 1.3. The destructor takes the sample out again after the
  // return value is computed.
  const TemporarySample input(rte, delay->buffer, BufferEnd::kRight, input_coordinate(rte, *delay),
                              y_in);
  // Outside events the reader stays within its segment, so the integrator sees no jump inside a
  // step. At an event, or with no_event, it may cross.
  return delay->buffer.evaluate(rte->atEvent != RTE_FALSE || delay->no_event, delay->position,
                                read_coordinate(rte, *delay, delay_time));
}

int rte_delay_first_event_indicator(rte_t* rte, int index, double delay_time, double* indicator) {
  return event_indicator(rte, index, BufferEnd::kLeft, delay_time, indicator);
}

int rte_delay_second_event_indicator(rte_t* rte, int index, double delay_time, double* indicator) {
  return event_indicator(rte, index, BufferEnd::kRight, delay_time, indicator);
}

double rte_delay_first_event_indicator_exp(rte_t* rte, int index, double delay_time) {
  double indicator = kQuietIndicator;
  rte_delay_first_event_indicator(rte, index, delay_time, &indicator);
  return indicator;
}

double rte_delay_second_event_indicator_exp(rte_t* rte, int index, double delay_time) {
  double indicator = kQuietIndicator;
  rte_delay_second_event_indicator(rte, index, delay_time, &indicator);
  return indicator;
}

}  // namespace tarnwick

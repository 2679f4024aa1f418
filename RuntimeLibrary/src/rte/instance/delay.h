// Modelica's delay() operator. A function with an int result returns -1 for an unknown index.
#pragma once

#include "rte/instance/delay_buffer.h"
#include "rte/instance/model.h"
#include "rte/support/types.h"

namespace tarnwick {

// The coordinate of the buffer is time. A fixed delay stores each value at the time when it will be
// read, so that a jump comes out exactly at its time event.
struct rte_delay_t {
  rte_delaybuffer_t buffer;
  bool fixed = false;  // The delay time is always `max_delay`.
  bool no_event = false;
  rte_delay_position_t position;
};

extern "C" {

int rte_delay_new(rte_t* rte, int index);
int rte_delay_delete(rte_t* rte, int index);

// Says whether the next samples, also of spatial distributions, end an event or an integrator step.
int rte_delay_set_event_mode(rte_t* rte, rte_boolean in_event);

// Merges into `next` the time at which a jump next comes out of a fixed delay.
int rte_delay_next_time_event(rte_t* rte, rte_time_event_t* next);

// For the model's `init_delay` and `sample_delay`. y0 is the output until the input comes through.
int rte_delay_init(rte_t* rte, int index, rte_boolean fixed, rte_boolean no_event, double max_delay,
                   double y0);
int rte_delay_record_sample(rte_t* rte, int index, double y);

// The input as it was `delay_time` ago; y_in is its value now.
double rte_delay_evaluate(rte_t* rte, int index, double y_in, double delay_time);

// The indicators of a variable delay fall to zero when the delayed time reaches the jump before
// (first) or after it (second). A fixed or no_event delay has none: the result is -1, and the _exp
// forms, which return the indicator itself, give a constant.
int rte_delay_first_event_indicator(rte_t* rte, int index, double delay_time, double* indicator);
int rte_delay_second_event_indicator(rte_t* rte, int index, double delay_time, double* indicator);
double rte_delay_first_event_indicator_exp(rte_t* rte, int index, double delay_time);
double rte_delay_second_event_indicator_exp(rte_t* rte, int index, double delay_time);

}  // extern "C"

}  // namespace tarnwick

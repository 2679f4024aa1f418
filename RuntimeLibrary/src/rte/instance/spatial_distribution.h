// Modelica's spatialDistribution() operator: a profile on [0, 1] that a flow carries either way.
// A function with an int result returns -1 for an unknown index.
#pragma once

#include "rte/instance/delay_buffer.h"
#include "rte/support/array.h"
#include "rte/support/types.h"

namespace tarnwick {

// With x the distance travelled, the value at position p is stored at the coordinate p - x. So the
// samples stay where they are, and the domain [-x, 1 - x] slides over them.
struct rte_spatialdist_t {
  rte_delaybuffer_t buffer;
  bool no_event = false;
  rte_delay_position_t lposition;  // The readers at the two ends of the domain.
  rte_delay_position_t rposition;
  double last_x = 0.0;  // The distance at the last sample.
};

extern "C" {

int rte_spatialdist_new(rte_t* rte, int index);
int rte_spatialdist_delete(rte_t* rte, int index);

// Sets the first profile. x_init must rise from 0 to 1, and a position given twice is a jump.
int rte_spatialdist_init(rte_t* rte, int index, rte_boolean no_event, double x0,
                         const rte_array_t* x_init, const rte_array_t* y_init);

// Records the inflow: in0 at the left end or in1 at the right, whichever way x has moved.
int rte_spatialdist_record_sample(rte_t* rte, int index, double in0, double in1, double x,
                                  rte_boolean positiveVelocity);

// The values at the left and the right end; either pointer may be null. Returns the left one.
double rte_spatialdist_evaluate(rte_t* rte, int index, double* out0, double* out1, double in0,
                                double in1, double x, rte_boolean positiveVelocity);

// The indicator falls to zero when a jump reaches the outflow end. A no_event operator has none:
// the result is -1, and the _exp form, which returns the indicator itself, gives a constant.
int rte_spatialdist_event_indicator(rte_t* rte, int index, double x, rte_boolean positiveVelocity,
                                    double* indicator);
double rte_spatialdist_event_indicator_exp(rte_t* rte, int index, double x,
                                           rte_boolean positiveVelocity);

}  // extern "C"

}  // namespace tarnwick

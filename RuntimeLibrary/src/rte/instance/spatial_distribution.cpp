/*
 * Carries a profile of values through a domain from 0 to 1 as x changes, entering at one end and
 * leaving at the other. Samples lie in a delay buffer at coordinates that do not move with the
 * flow; x only shifts where the two ends are. rte_spatialdist_init must fill the buffer and set
 * last_x before samples are recorded or outputs are read. Recording extends the buffer at the
 * inlet and prunes it at the outlet, while evaluation and the event indicator read it at the
 * outlet.
 */
#include "rte/instance/spatial_distribution.h"

#include <cstddef>
#include <span>

#include "rte/instance/instance.h"
#include "rte/instance/reports.h"

namespace tarnwick {
namespace {

constexpr double kDomainLength = 1.0;

BufferEnd inflow_end(bool rightward) { return rightward ? BufferEnd::kLeft : BufferEnd::kRight; }
BufferEnd outflow_end(bool rightward) { return inflow_end(!rightward); }

// The coordinate of one end of the domain after the distance x.
double coordinate_of(BufferEnd end, double x) {
  // A sample is stored at its position minus x. With x0 = 0, one that starts at 0.75 has
  // coordinate 0.75; after x = 0.25 the right end is at 1 - 0.25 = 0.75, so that sample is just
  // leaving.
  return end == BufferEnd::kLeft ? -x : kDomainLength - x;
}

rte_delay_position_t& reader_at(rte_spatialdist_t& flow, BufferEnd end) {
  return end == BufferEnd::kLeft ? flow.lposition : flow.rposition;
}

// Puts a reader on the outermost sample of its end.
int rewind_reader(rte_spatialdist_t& flow, BufferEnd end) {
  const double far = end == BufferEnd::kLeft ? -kFarCoordinate : kFarCoordinate;
  return flow.buffer.update_position(true, reader_at(flow, end), far);
}

int record_inflow(rte_t* rte, rte_spatialdist_t& flow, BufferEnd inlet, double x, double value) {
  rte_delaybuffer_t& buffer = flow.buffer;
  // What left through this end before the flow turned does not come back.
  if (buffer.cut(rte, inlet, coordinate_of(inlet, flow.last_x), reader_at(flow, inlet)) != 0) {
    return -1;
  }

  const double t = coordinate_of(inlet, x);
  // In event mode a sample is recorded even if x has not moved, so the inflow can jump at one
  // coordinate.
  if (rte->delay_event_mode) {
    if (buffer.record(rte, inlet, t, value, true) != 0) return -1;
    return rewind_reader(flow, inlet);
  }
  // Outside event mode a second value at the same coordinate is dropped and the first one stays.
  const bool stood_still = !buffer.empty() && buffer.end_sample(inlet).t == t;
  return stood_still ? 0 : buffer.record(rte, inlet, t, value, false);
}

double outflow(rte_t* rte, rte_spatialdist_t& flow, bool rightward, double x, double inflow) {
  const BufferEnd inlet = inflow_end(rightward);
  const BufferEnd outlet = outflow_end(rightward);
  // Supplies the inflow not yet recorded. If x goes from 0 to 1.2 rightward, the outlet is at
  // -0.2, beyond the last inlet sample at 0; the temporary one at -1.2 closes the gap.
  const TemporarySample input(rte, flow.buffer, inlet, coordinate_of(inlet, x), inflow);
  return flow.buffer.evaluate(rte->atEvent != RTE_FALSE || flow.no_event, reader_at(flow, outlet),
                              coordinate_of(outlet, x));
}

}  // namespace

int rte_spatialdist_new(rte_t* rte, int index) {
  // Resets the slot and also vets the index, which the next line uses directly.
  if (rte_spatialdist_delete(rte, index) != 0) return -1;
  return rte_delaybuffer_new(rte, &rte->spatialdists[index].buffer);
}

int rte_spatialdist_delete(rte_t* rte, int index) {
  rte_spatialdist_t* flow = find_operator(rte->spatialdists, index);
  if (flow == nullptr) return -1;
  *flow = {};
  return 0;
}

int rte_spatialdist_init(rte_t* rte, int index, rte_boolean no_event, double x0,
                         const rte_array_t* x_init, const rte_array_t* y_init) {
  rte_spatialdist_t* flow = find_operator(rte->spatialdists, index);
  const std::span<const double> positions = x_init->elements();
  const std::span<const double> values = y_init->elements();
  if (flow == nullptr || positions.size() != values.size() || positions.size() < 2) return -1;
  // The ends must match exactly. Refusal comes before the clear, so a profile already in place
  // survives it.
  if (positions.front() != 0.0 || positions.back() != kDomainLength) return -1;

  flow->buffer.clear();
  flow->buffer.max_delay = kDomainLength;
  flow->no_event = no_event;
  flow->lposition = flow->rposition = {};
  flow->last_x = x0;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    // Positions 0, 0.5, 0.5, 1 make the third sample a jump; with x0 = 2 they are stored at -2,
    // -1.5, -1.5 and -1.
    const bool jump = k > 0 && positions[k] == positions[k - 1];
    if (rte_delaybuffer_record_sample(rte, &flow->buffer, positions[k] - x0, values[k], jump) !=
        0) {
      return -1;
    }
  }
  return rewind_reader(*flow, BufferEnd::kRight);
}

int rte_spatialdist_record_sample(rte_t* rte, int index, double in0, double in1, double x,
                                  rte_boolean positiveVelocity) {
  rte_spatialdist_t* flow = find_operator(rte->spatialdists, index);
  if (flow == nullptr) return -1;
  // The change in x decides the direction and the flag only breaks a tie. From 0.4 to 0.3 the flow
  // is leftward whatever the flag says, and in1 is recorded at 1 - 0.3 = 0.7.
  const bool rightward = x > flow->last_x || (x == flow->last_x && positiveVelocity);
  if (record_inflow(rte, *flow, inflow_end(rightward), x, rightward ? in0 : in1) != 0) return -1;
  const BufferEnd outlet = outflow_end(rightward);
  flow->buffer.prune(outlet, coordinate_of(outlet, x));
  // Updated last, because record_inflow cuts the buffer at the previous x.
  flow->last_x = x;
  return 0;
}

double rte_spatialdist_evaluate(rte_t* rte, int index, double* out0, double* out1, double in0,
                                double in1, double x, rte_boolean positiveVelocity) {
  rte_spatialdist_t* flow = find_operator(rte->spatialdists, index);
  if (flow == nullptr) {
    rte_internal_error(rte, "Spatial distribution index out of bounds");
    return -1.0;
  }
  // The inlet's output is its input unchanged; only the outlet reads the buffer. The left value is
  // returned in both directions.
  const double left = positiveVelocity ? in0 : outflow(rte, *flow, false, x, in1);
  const double right = positiveVelocity ? outflow(rte, *flow, true, x, in0) : in1;
  if (out0 != nullptr) *out0 = left;
  if (out1 != nullptr) *out1 = right;
  return left;
}

int rte_spatialdist_event_indicator(rte_t* rte, int index, double x, rte_boolean positiveVelocity,
                                    double* indicator) {
  rte_spatialdist_t* flow = find_operator(rte->spatialdists, index);
  if (flow == nullptr || flow->no_event) return -1;
  // Jumps come from upstream of the reader.
  const BufferEnd outlet = outflow_end(positiveVelocity);
  *indicator = distance_to_jump(rte, flow->buffer, inflow_end(positiveVelocity),
                                reader_at(*flow, outlet), coordinate_of(outlet, x));
  return 0;
}

double rte_spatialdist_event_indicator_exp(rte_t* rte, int index, double x,
                                           rte_boolean positiveVelocity) {
  // Remains the result when the call below returns -1, which it does without writing the
  // indicator.
  double indicator = kQuietIndicator;
  rte_spatialdist_event_indicator(rte, index, x, positiveVelocity, &indicator);
  return indicator;
}

}  // namespace tarnwick

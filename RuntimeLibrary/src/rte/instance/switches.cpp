#include "rte/instance/switches.h"

#include <algorithm>
#include <cmath>

#include "rte/instance/checked_math.h"
#include "rte/instance/instance.h"
#include "rte/instance/model_calls.h"
#include "rte/instance/store.h"

namespace tarnwick {
namespace {

bool is_strict(int rel) { return rel == RTE_REL_GT || rel == RTE_REL_LT; }

// +1 for a relation that holds for a positive indicator, -1 for a negative one, and 0 for a kind
// that does not exist. Times its indicator, every relation reads x > 0 or x >= 0.
double orientation(int rel) {
  if (rel == RTE_REL_GT || rel == RTE_REL_GEQ) return 1.0;
  return rel == RTE_REL_LT || rel == RTE_REL_LEQ ? -1.0 : 0.0;
}

// When neither condition holds, as for NaN, the switch stays as it is.
rte_real_t turn(rte_real_t sw, bool turns_on, bool turns_off) {
  if (sw == RTE_TRUE) return turns_off ? RTE_FALSE : sw;
  return turns_on ? RTE_TRUE : sw;
}

// The relation x > 0 or x >= 0, with a margin that a strict one must exceed and the other may lack.
rte_real_t turn_without_hysteresis(rte_real_t sw, double x, bool strict, double margin) {
  return strict ? turn(sw, x > margin, x <= margin) : turn(sw, x >= -margin, x < -margin);
}

}  // namespace

// A strict relation becomes true only eps beyond zero, and the other becomes false only there.
rte_real_t rte_turn_switch(rte_t* rte, rte_real_t ev_ind, rte_real_t sw, int rel) {
  if (orientation(rel) == 0) return sw;
  const double x = orientation(rel) * ev_ind;
  const double eps = rte->events_epsilon;
  if (eps == 0) return turn_without_hysteresis(sw, x, is_strict(rel), 0.0);
  return is_strict(rel) ? turn(sw, x >= eps, x <= 0) : turn(sw, x >= 0, x <= -eps);
}

rte_real_t rte_turn_switch_time(rte_t* rte, rte_real_t ev_ind, rte_real_t sw, int rel) {
  if (orientation(rel) == 0) return sw;
  const double eps = rte->time_events_epsilon * rte_max(1.0, model_time(rte));
  return turn_without_hysteresis(sw, orientation(rel) * ev_ind, is_strict(rel), eps);
}

int rte_dae_R_perturbed(rte_t* rte, rte_real_t* res) {
  if (rte_dae_R(rte, res) != 0) return -1;
  const rte_real_t* switches = rte_get_sw(rte);
  for (int i = 0; i < rte->n_relations; ++i) {
    const int rel = rte->relations[i];
    const bool on = switches[i] == RTE_TRUE;
    const double band = orientation(rel) * rte->events_epsilon;
    if (on && !is_strict(rel)) res[i] += band;
    if (!on && is_strict(rel)) res[i] -= band;
  }
  return 0;
}

int rte_compare_switches(const rte_real_t* sw_pre, const rte_real_t* sw_post, rte_int_t size) {
  return size < 1 || std::equal(sw_pre, sw_pre + size, sw_post);
}

int rte_compare_strings(const rte_string_t* pre_strings, const rte_string_t* post_strings,
                        rte_int_t size) {
  return size < 1 || std::equal(pre_strings, pre_strings + size, post_strings);
}

int rte_compare_discrete_reals(const rte_real_t* dr_pre, const rte_real_t* dr_post,
                               const rte_real_t* nominals, rte_int_t size) {
  for (int i = 0; i < size; ++i) {
    if (std::abs(dr_pre[i] - dr_post[i]) / nominals[i] > kAlmostEpsilon) return 0;
  }
  return 1;
}

rte_real_t rte_in_stream_eps(rte_t* /*rte*/) { return 1e-8; }

const char* switch_expression(int switch_index) {
  const char* text = model_retrieve_event_expression_from_switch(switch_index);
  return *text != '\0' ? text : "No expression found";
}

}  // namespace tarnwick

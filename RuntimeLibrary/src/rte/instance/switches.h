// Switches, the stored truth values of a model's relations, and their event indicators.
//
// A model turns its switches only at events, so that it is smooth between them. The indicator of a
// relation is the difference of its two sides.
#pragma once

#include "rte/support/types.h"

namespace tarnwick {

struct rte_t;

// How a relation compares its indicator with 0.
inline constexpr int RTE_REL_GT = 0;
inline constexpr int RTE_REL_GEQ = 2;
inline constexpr int RTE_REL_LT = 4;
inline constexpr int RTE_REL_LEQ = 8;

extern "C" {

// The new value of a switch, with a hysteresis of `events_epsilon`.
rte_real_t rte_turn_switch(rte_t* rte, rte_real_t ev_ind, rte_real_t sw, int rel);
// The same for a relation on time: no hysteresis, but a tolerance that grows with the time.
rte_real_t rte_turn_switch_time(rte_t* rte, rte_real_t ev_ind, rte_real_t sw, int rel);

// The indicators, each shifted so that it crosses zero where its switch would turn.
int rte_dae_R_perturbed(rte_t* rte, rte_real_t* res);

// Each returns 1 when the two vectors agree: exactly, or for reals up to rounding.
int rte_compare_switches(const rte_real_t* sw_pre, const rte_real_t* sw_post, rte_int_t size);
int rte_compare_strings(const rte_string_t* pre_strings, const rte_string_t* post_strings,
                        rte_int_t size);
int rte_compare_discrete_reals(const rte_real_t* dr_pre, const rte_real_t* dr_post,
                               const rte_real_t* nominals, rte_int_t size);

// The flow below which inStream() is regularized.
rte_real_t rte_in_stream_eps(rte_t* rte);

}  // extern "C"

// The source text of a switch's relation as the log shows it; never empty.
const char* switch_expression(int switch_index);

}  // namespace tarnwick

// Detection of relations that switch back and forth at event after event. It only warns.
#pragma once

#include <vector>

#include "rte/support/types.h"

namespace tarnwick {

struct rte_t;

// Changes are counted over an event cluster: events fewer than three integrator steps apart.
struct rte_chattering_t {
  int chattering_detection_mode = 0;     // 1 inside a cluster.
  int clear_counter = 0;                 // Integrator steps since the last event.
  int logging_counter = 0;               // Warnings written in this cluster.
  std::vector<rte_real_t> pre_switches;  // The switches at the end of the previous event.
  std::vector<int> chattering;           // How often each switch has changed in this cluster.
  int max_chattering = 0;
};

extern "C" {

// The caller owns the record.
rte_chattering_t* rte_chattering_create(int n_sw);
void rte_chattering_delete(rte_chattering_t* chattering);

// To be called at the end of initialization, of each event and of each integrator step.
void rte_chattering_init(rte_t* rte);
void rte_chattering_check(rte_t* rte);
void rte_chattering_completed_integrator_step(rte_t* rte);

void rte_chattering_save_switches(rte_t* rte);

}  // extern "C"

}  // namespace tarnwick

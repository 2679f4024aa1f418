// The bridge from the runtime's log to the importer's logger.
#pragma once

#include "rte/support/callbacks.h"

namespace tarnwick {

extern "C" {

int fmi2_me_is_log_category_emitted(rte_callbacks_t* callbacks, rte_log_category_t category);

// Callbacks that belong to no component print to the standard streams.
void fmi2_me_emit_log(rte_callbacks_t* callbacks, rte_log_category_t category,
                      rte_log_category_t severest_category, const char* message);

}  // extern "C"

}  // namespace tarnwick

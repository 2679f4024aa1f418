/*
 * Resets a settings record to its declared member defaults.
 */
#include "rte/blocks/block_solver_options.h"

namespace tarnwick {

// Overwrites every field, label included; `options` must not be null.
void rte_block_solver_init_default_options(rte_block_solver_options_t* options) { *options = {}; }

}  // namespace tarnwick

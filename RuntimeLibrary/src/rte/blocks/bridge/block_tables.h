// The tables that say where in the instance's stores a block's variables are.
#pragma once

#include "rte/blocks/bridge/block_residual.h"

namespace tarnwick {

// Asks the block for its value references and fills all its tables anew. Fails only when the model
// raises an error; a request that it merely refuses leaves the presets.
bool fetch_block_tables(rte_block_residual_t& block);

}  // namespace tarnwick

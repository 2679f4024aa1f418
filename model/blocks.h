// The model's ten equation blocks. Each exists twice, with the same equations and a solver of its
// own: in the simulation system and in the initialization system.
#pragma once

#include "model/block_families.h"
#include "model/tank.h"

namespace tarnwick::model {

enum class System { kSimulation, kInitialization };

extern "C" {

// Register the blocks of one system. A block that cannot be created stays null.
void model_add_blocks(rte_t** rte);
void model_init_add_blocks(rte_t** rte);

}  // extern "C"

// Solves the tank's block of a family, which it must have. Returns 0 on success.
[[nodiscard]] int solve(const BlockFamily& family, const Tank& tank, System system);

}  // namespace tarnwick::model

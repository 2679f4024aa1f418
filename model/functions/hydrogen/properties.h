// Complete states of hydrogen in one or two phases. They need no model instance:
//
//   const double h = hydrogen::props_dTX(kHydrogen, 70.0, 20.0).h;
#pragma once

#include "model/functions/hydrogen/data.h"
#include "model/functions/hydrogen/records.h"

namespace tarnwick::hydrogen {

// A pressure or enthalpy outside the valid range fails an assertion. A one-phase state that cannot
// be found only warns, and is completed from the last iterate. Both set `failed`.
HydrogenMbwrProperties props_phX(const HydrogenData& fluid, double p, double h,
                                 Phase phase = Phase::kFromQuality);

HydrogenMbwrProperties props_dTX(const HydrogenData& fluid, double d, double T,
                                 Phase phase = Phase::kFromQuality);

}  // namespace tarnwick::hydrogen

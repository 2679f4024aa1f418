// The built archive, loaded once for all benchmarks.
#pragma once

#include "host/unit.h"

namespace tarnwick {

inline const host::Unit& unit() {
  static const host::Unit loaded(TARNWICK_ARCHIVE);
  return loaded;
}

}  // namespace tarnwick

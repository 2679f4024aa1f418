// Ownership of the context in which a SUNDIALS solver creates its objects. Whoever includes this
// file links SUNDIALS itself.
#pragma once

#include <sundials/sundials_context.h>

#include <type_traits>

#include "rte/support/handle.h"

namespace tarnwick {

inline void free_sundials_context(SUNContext context) { SUNContext_Free(&context); }

// Must outlive every object that was created in it.
using SundialsContext = Handle<std::remove_pointer_t<SUNContext>, free_sundials_context>;

// Null when memory runs out.
inline SundialsContext new_sundials_context() {
  SUNContext context = nullptr;
  return SundialsContext(SUNContext_Create(nullptr, &context) == 0 ? context : nullptr);
}

}  // namespace tarnwick

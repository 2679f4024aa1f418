// The two ways in which the runtime reports a failure where it detects it. Both return -1, which
// the callers above only pass on.
#pragma once

#include "rte/instance/instance.h"
#include "rte/support/log.h"

namespace tarnwick {

// As an error node.
template <class... Values>
[[gnu::cold]] int fail(const rte_t* rte, const char* type, const char* format,
                       const Values&... values) {
  rte_log_node(rte->log.get(), logError, type, format, values...);
  return -1;
}

// As an error line inside the current node.
inline int fail_with_comment(const rte_t* rte, const char* text) {
  rte_log_comment(rte->log.get(), logError, text);
  return -1;
}

}  // namespace tarnwick

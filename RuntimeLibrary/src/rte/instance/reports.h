// Messages, assertions and fatal errors raised by model code.
#pragma once

#include "rte/support/callbacks.h"

namespace tarnwick {

struct rte_t;

inline constexpr int RTE_ASSERT_ERROR = 0;
inline constexpr int RTE_ASSERT_WARNING = 1;

extern "C" {

// Log one node through the current instance, or on the standard error stream when there is none.
// The category is logWarning if `warning` is set, else logInfo.
void rte_global_log(int warning, const char* name, const char* format, const char* value);
void rte_global_log_assert(int warning, const char* name, const char* condition, const char* msg);

// Logs a failed assertion, and at RTE_ASSERT_ERROR then calls rte_throw.
void rte_assert_failed(const char* msg, int level, const char* condition);

// Logs an error of the runtime itself and calls rte_throw.
void rte_internal_error(rte_t* rte, const char* msg);

// Modelica's terminate(): the importer is asked to stop after the current event.
void rte_flag_termination(rte_t* rte, const char* msg);

}  // extern "C"

// As rte_global_log and rte_global_log_assert, at any category.
void rte_global_log_at(rte_log_category_t c, const char* name, const char* format,
                       const char* value);
void rte_global_log_assert_at(rte_log_category_t c, const char* name, const char* condition,
                              const char* msg);

}  // namespace tarnwick

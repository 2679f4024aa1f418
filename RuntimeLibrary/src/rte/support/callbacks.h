// The runtime's only way to the importer.
#pragma once

#include <cstddef>

namespace tarnwick {

// A smaller category is more severe. Values from 4 up are verbosity levels: they count as logInfo
// and pass only when the log level is at least as high.
using rte_log_category_t = int;
inline constexpr rte_log_category_t logError = 0;
inline constexpr rte_log_category_t logWarning = 1;
inline constexpr rte_log_category_t logInfo = 2;

// The log level from which each kind of output appears. Errors appear at every level.
inline constexpr int kLogLevelWarning = 3;
inline constexpr int kLogLevelInfo = 4;
inline constexpr int kLogLevelVerbose = 5;
inline constexpr int kLogLevelDebug = 6;

struct rte_log_options_t {
  char logging_on_flag = 0;
  int log_level = 0;          // The level in effect: one of the next two.
  int user_log_level = 0;     // Applies between log_start_time and log_stop_time.
  int default_log_level = 0;  // Applies at all other times.
  int copy_log_to_file_flag = 0;
  double log_stop_time = 0.0;
  double log_start_time = 0.0;
};

struct rte_callbacks_t;

// `message` is one line, with every literal '#' doubled, and is valid only during the call.
using rte_callback_emit_log_ft = void (*)(rte_callbacks_t* callbacks, rte_log_category_t category,
                                          rte_log_category_t severest_category,
                                          const char* message);
using rte_callback_is_log_category_emitted_ft = int (*)(rte_callbacks_t* callbacks,
                                                        rte_log_category_t category);
using rte_callback_allocate_memory_ft = void* (*)(std::size_t count, std::size_t size);
using rte_callback_free_memory_ft = void (*)(void* memory);

struct rte_callbacks_t {
  rte_log_options_t log_options;
  rte_callback_emit_log_ft emit_log = nullptr;
  rte_callback_is_log_category_emitted_ft is_log_category_emitted = nullptr;
  rte_callback_allocate_memory_ft allocate_memory = nullptr;
  rte_callback_free_memory_ft free_memory = nullptr;
  const char* model_name = nullptr;
  const char* instance_name = nullptr;
  void* model_data = nullptr;  // The FMI component that owns this record, if any.
};

}  // namespace tarnwick

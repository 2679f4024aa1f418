// Where finished log lines go: to the importer, and on request into a file.
#pragma once

#include <string>

#include "rte/support/callbacks.h"
#include "rte/support/handle.h"

namespace tarnwick {

class LogSink {
 public:
  explicit LogSink(rte_callbacks_t* callbacks) : rte_callbacks_(callbacks) {}
  LogSink(const LogSink&) = delete;
  LogSink& operator=(const LogSink&) = delete;
  ~LogSink();

  // Opens the file copy if one is wanted and it is not open yet.
  void create_log_file_if_needed();

  // Both categories are logError, logWarning or logInfo.
  void deliver(const std::string& line, rte_log_category_t c, rte_log_category_t severest);

 private:
  void file_logger(const std::string& line, rte_log_category_t c);
  void emit_in_pieces(const std::string& line, rte_log_category_t c, rte_log_category_t severest);

  rte_callbacks_t* rte_callbacks_;
  File log_file_;
};

}  // namespace tarnwick

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rte/support/callbacks.h"
#include "rte/support/log.h"

namespace tarnwick::test {

inline int occurrences(std::string_view text, std::string_view part) {
  int count = 0;
  for (auto at = text.find(part); at != text.npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// A log that needs no model instance and keeps its lines, filtered by level as an FMI unit's are.
class RecordedLog {
  static constexpr std::size_t kLinesWithRoom = 1024;

 public:
  explicit RecordedLog(int level = kLogLevelWarning) {
    callbacks.log_options.log_level = level;
    callbacks.model_name = "Recorded";
    callbacks.model_data = this;
    callbacks.is_log_category_emitted = [](rte_callbacks_t* self, rte_log_category_t c) -> int {
      return c == logError ||
             self->log_options.log_level >= (c == logWarning ? kLogLevelWarning : kLogLevelInfo);
    };
    callbacks.emit_log = [](rte_callbacks_t* self, rte_log_category_t, rte_log_category_t,
                            const char* line) {
      static_cast<RecordedLog*>(self->model_data)->lines.emplace_back(line);
    };
    // So that recording a short line allocates nothing, which tests of allocations would count.
    lines.reserve(kLinesWithRoom);
    log.reset(rte_log_init(&callbacks));
  }
  RecordedLog(const RecordedLog&) = delete;
  RecordedLog& operator=(const RecordedLog&) = delete;

  rte_log_t* get() const { return log.get(); }

  std::string text() const {
    std::string all;
    for (const std::string& line : lines) all += line + '\n';
    return all;
  }

  rte_callbacks_t callbacks;
  std::vector<std::string> lines;
  LogHandle log;
};

}  // namespace tarnwick::test

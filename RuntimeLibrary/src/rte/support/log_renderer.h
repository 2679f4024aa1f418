// The inside of a log: the stack of open nodes and the line that is being rendered. Only the files
// that implement log.h include this.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rte/support/callbacks.h"
#include "rte/support/log.h"
#include "rte/support/log_sink.h"

namespace tarnwick {

// Marks the integers of a leaf as indices of variables or of residuals.
enum log_flag_t : int { logFlagNone = 0, logFlagIndex = 1, logFlagResidualIndex = 2 };

// The flag for the letter 'I' or 'R'.
log_flag_t index_flag(char letter);

using LogName = std::optional<std::string_view>;

// When memory runs out, text is dropped: logging never throws.
struct rte_log_t {
 public:
  explicit rte_log_t(rte_callbacks_t* callbacks);

  int level() const { return rte_callbacks_->log_options.log_level; }
  bool passes(rte_log_category_t c) const;
  void set_filtering(bool enabled) { filtering_enabled_ = enabled; }

  rte_log_node_t current_node() const { return {frames_.back().id}; }
  void label(rte_log_node_t parent, const char* name);
  rte_log_node_t enter_node(rte_log_category_t c, const char* type);
  // A leaf holds values and no further nodes.
  rte_log_node_t enter_leaf(rte_log_node_t parent, rte_log_category_t c, const char* type,
                            std::string_view name, log_flag_t flag = logFlagNone);
  void leave(rte_log_node_t node);
  void unwind(rte_log_node_t node);
  void leave_all();

  // Prepares the line for text of category `c`. False when that is filtered out.
  bool start_text(rte_log_category_t c);
  void buffer_text_char(char c);
  void buffer_text(std::string_view text);

  void real_value(double value);
  void integer_value(long long value);
  void string_value(std::string_view value);
  void vref_value(char type, long long vref);
  void end_matrix_row();

  void emit();
  // Reports misuse of the log.
  void logging_error(const char* message);

 private:
  struct frame_t {
    int id;
    rte_log_category_t c;
    const char* type;
    rte_log_category_t severest_category;  // Of all that was rendered inside.
  };

  rte_log_node_t enter(rte_log_category_t c, const char* type, LogName name, log_flag_t flag);
  void leave_frame();
  void close_leaf();
  bool ok_label_parent(rte_log_node_t parent);
  void set_category(rte_log_category_t c);
  void announce_build();
  bool in_filtered_leaf() const;
  bool start_value();

  void buffer_start_tag(rte_log_category_t c, const char* type, LogName name, log_flag_t flag);
  void buffer_attribute(std::string_view name, std::string_view value);
  void buffer_element_name(std::string_view type);
  void buffer_char(char c);
  void buffer_raw(std::string_view text);
  void indent_line();

  rte_callbacks_t* rte_callbacks_;
  LogSink sink_;
  bool filtering_enabled_ = true;
  bool initialized_ = false;  // Some content has been rendered.

  std::string line_;
  rte_log_category_t c_ = logInfo;
  rte_log_category_t severest_category_ = logInfo;  // Of the nodes that the line closes.
  bool outstanding_comma_ = false;

  std::vector<frame_t> frames_;  // The first is the root, which is never left.
  bool in_leaf_ = false;
  LogName next_name_;
  unsigned id_counter_;
};

}  // namespace tarnwick

// Renders nodes, values and text into the pending line of a log.
#include "rte/support/log_renderer.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "rte/support/c_locale.h"

namespace tarnwick {
namespace {

constexpr std::size_t kInitialLineCapacity = 512;
constexpr std::size_t kInitialFrameCapacity = 32;
constexpr rte_log_category_t kFirstVerbosityLevel = 4;

// An id is the node's depth plus a multiple of this, so a stale handle is not taken for a new node.
constexpr unsigned kIdStep = 256;

using NumberText = std::array<char, 40>;

// A negative category ranks behind all others.
bool more_severe(rte_log_category_t a, rte_log_category_t b) {
  return static_cast<unsigned>(a) < static_cast<unsigned>(b);
}

rte_log_category_t severest(rte_log_category_t a, rte_log_category_t b) {
  return std::min(a, b, more_severe);
}

rte_log_category_t clamped(rte_log_category_t c) { return severest(c, logInfo); }

const char* category_attribute(rte_log_category_t c) {
  return c == logError ? "error" : c == logWarning ? "warning" : "info";
}

// Whether a string can be told from a number and from its neighbours without quotes.
bool needs_no_quotes(std::string_view text) {
  return !text.empty() && !is_digit(text.front()) && std::ranges::all_of(text, is_word_character);
}

}  // namespace

log_flag_t index_flag(char letter) {
  return letter == 'I' ? logFlagIndex : letter == 'R' ? logFlagResidualIndex : logFlagNone;
}

rte_log_t::rte_log_t(rte_callbacks_t* callbacks)
    : rte_callbacks_(callbacks), sink_(callbacks), id_counter_(kIdStep) {
  line_.reserve(kInitialLineCapacity);
  frames_.reserve(kInitialFrameCapacity);
  frames_.push_back({0, logInfo, "RTELog", logInfo});
}

bool rte_log_t::passes(rte_log_category_t c) const {
  if (!filtering_enabled_) return true;
  if (!more_severe(c, kFirstVerbosityLevel)) {
    if (more_severe(level(), c)) return false;
    c = logInfo;
  }
  return rte_callbacks_->is_log_category_emitted(rte_callbacks_, c) != 0;
}

// Nodes.

void rte_log_t::label(rte_log_node_t parent, const char* name) {
  if (ok_label_parent(parent) && name != nullptr) next_name_ = name;
}

rte_log_node_t rte_log_t::enter_node(rte_log_category_t c, const char* type) {
  return enter(c, type, next_name_, logFlagNone);
}

rte_log_node_t rte_log_t::enter_leaf(rte_log_node_t parent, rte_log_category_t c, const char* type,
                                     std::string_view name, log_flag_t flag) {
  const rte_log_node_t leaf = enter(c, type, ok_label_parent(parent) ? name : LogName(), flag);
  in_leaf_ = true;
  return leaf;
}

// A node that is filtered out writes no tags but still takes a frame, as its content may pass.
rte_log_node_t rte_log_t::enter(rte_log_category_t c, const char* type, LogName name,
                                log_flag_t flag) {
  close_leaf();
  next_name_.reset();
  if (name && more_severe(c, frames_.back().c)) {
    logging_error("A named node may be no more severe than its parent.");
    c = frames_.back().c;
  }
  if (passes(c)) buffer_start_tag(c, type, name, flag);
  outstanding_comma_ = false;

  const int id = static_cast<int>(frames_.size() + id_counter_);
  id_counter_ += kIdStep;
  try {
    frames_.push_back({id, c, type, c});
  } catch (const std::bad_alloc&) {
    // Leaving this node will be reported as misuse.
  }
  return {id};
}

void rte_log_t::leave(rte_log_node_t node) {
  if (node.inner_id != frames_.back().id) {
    logging_error("leave_: trying to leave another node than the current one.");
  }
  unwind(node);
}

void rte_log_t::unwind(rte_log_node_t node) {
  const auto frame = std::ranges::find(frames_.begin() + 1, frames_.end(), node.inner_id,  //
                                       &frame_t::id);
  if (frame == frames_.end()) {
    logging_error("leave_: trying to leave a node not on the stack.");
    return;
  }
  for (auto open = frames_.end() - frame; open > 0; --open) leave_frame();
}

void rte_log_t::leave_all() {
  while (frames_.size() > 1) leave_frame();
}

void rte_log_t::leave_frame() {
  next_name_.reset();
  in_leaf_ = false;
  if (frames_.size() == 1) return;
  const frame_t frame = frames_.back();
  frames_.pop_back();
  frame_t& parent = frames_.back();
  parent.severest_category = severest(parent.severest_category, frame.severest_category);
  if (!passes(frame.c)) return;

  outstanding_comma_ = false;
  set_category(frame.c);
  severest_category_ = severest(severest_category_, frame.severest_category);
  buffer_raw("</");
  buffer_element_name(frame.type);
  buffer_raw(">");
}

void rte_log_t::close_leaf() {
  if (!in_leaf_) return;
  leave_frame();
  logging_error("trying to enter a comment or subnode within a leaf node; closing it first.");
}

bool rte_log_t::ok_label_parent(rte_log_node_t parent) {
  if (parent.inner_id != frames_.back().id) {
    logging_error("rte_log_label_: trying to name a child not of the current node.");
    return false;
  }
  if (in_leaf_) {
    logging_error("rte_log_label_: trying to name a child of a leaf node.");
    return false;
  }
  return true;
}

// Lines.

bool rte_log_t::start_text(rte_log_category_t c) {
  close_leaf();
  if (!passes(c)) return false;
  set_category(c);
  return true;
}

// A line has one category, so content of another one starts a new line.
void rte_log_t::set_category(rte_log_category_t c) {
  if (!initialized_) announce_build();
  if (c != c_) emit();
  c_ = c;
  frames_.back().severest_category = severest(frames_.back().severest_category, c);
  indent_line();
}

// A log that has any content begins with the date of the build, when information passes then.
void rte_log_t::announce_build() {
  initialized_ = true;
  sink_.create_log_file_if_needed();
  if (!passes(logInfo)) return;
  rte_log_node(this, logInfo, "RTERuntime", "<build_date:%s> <build_time:%s>", __DATE__, __TIME__);
}

void rte_log_t::emit() {
  if (std::exchange(outstanding_comma_, false)) buffer_raw(", ");
  if (line_.empty() || !passes(c_)) return;
  sink_.deliver(line_, clamped(c_), clamped(severest_category_));
  line_.clear();
  severest_category_ = logInfo;
}

void rte_log_t::logging_error(const char* message) {
  emit();
  if (start_text(logInfo)) {
    buffer_text("Logger error: ");
    buffer_text(message);
  }
  emit();
}

// Values.

// The content of such a leaf is dropped, as it would otherwise appear without the leaf's tags.
bool rte_log_t::in_filtered_leaf() const { return in_leaf_ && !passes(frames_.back().c); }

bool rte_log_t::start_value() {
  if (in_filtered_leaf()) return false;
  indent_line();
  if (outstanding_comma_) buffer_raw(", ");
  outstanding_comma_ = true;
  return true;
}

void rte_log_t::real_value(double value) {
  if (!start_value()) return;
  NumberText text;
  print_to(text, "%30.16E", value);
  buffer_raw(text.data());
}

void rte_log_t::integer_value(long long value) {
  if (!start_value()) return;
  NumberText text;
  print_to(text, "%lld", value);
  buffer_raw(text.data());
}

void rte_log_t::string_value(std::string_view value) {
  if (!start_value()) return;
  if (needs_no_quotes(value)) {
    buffer_raw(value);
    return;
  }
  buffer_raw("\"");
  for (const char c : value) {
    if (c == '"') buffer_raw("\"");
    buffer_text_char(c);
  }
  buffer_raw("\"");
}

// The hashes stay single, so that the importer can replace "#r12#" by the variable's name.
void rte_log_t::vref_value(char type, long long vref) {
  if (!start_value()) return;
  NumberText text;
  print_to(text, "%lld", vref);
  buffer_raw("\"#");
  buffer_text_char(type);
  buffer_raw(text.data());
  buffer_raw("#\"");
}

void rte_log_t::end_matrix_row() {
  if (in_filtered_leaf()) return;
  outstanding_comma_ = false;
  buffer_raw(";");
  emit();
}

// Characters.

void rte_log_t::buffer_start_tag(rte_log_category_t c, const char* type, LogName name,
                                 log_flag_t flag) {
  set_category(c);
  buffer_raw("<");
  buffer_element_name(type);
  if (name) buffer_attribute("name", *name);
  if (clamped(c) != clamped(frames_.back().c)) buffer_attribute("category", category_attribute(c));
  if (flag == logFlagIndex) buffer_attribute("flags", "index");
  if (flag == logFlagResidualIndex) buffer_attribute("flags", "residual_index");
  buffer_raw(">");
}

void rte_log_t::buffer_attribute(std::string_view name, std::string_view value) {
  buffer_raw(" ");
  buffer_raw(name);
  buffer_raw("=\"");
  for (const char c : value) {
    if (c == '"') {
      buffer_raw("&quot;");
    } else {
      buffer_text_char(c);
    }
  }
  buffer_raw("\"");
}

// Whatever XML forbids in a name becomes an underscore.
void rte_log_t::buffer_element_name(std::string_view type) {
  if (type.empty()) buffer_char('_');
  for (std::size_t i = 0; i < type.size(); ++i) {
    const char c = type[i];
    const bool may_start = is_letter(c) || c == '_' || c == ':';
    const bool may_continue = is_digit(c) || c == '-' || c == '.';
    buffer_char(may_start || (i > 0 && may_continue) ? c : '_');
  }
}

void rte_log_t::buffer_text(std::string_view text) {
  for (const char c : text) buffer_text_char(c);
}

void rte_log_t::buffer_text_char(char c) {
  switch (c) {
    case '<':
      return buffer_raw("&lt;");
    case '>':
      return buffer_raw("&gt;");
    case '&':
      return buffer_raw("&amp;");
    default:
      return buffer_char(c);
  }
}

void rte_log_t::buffer_char(char c) {
  switch (c) {
    case '#':
      return buffer_raw("##");
    case '\n':
      return buffer_raw("&##10;");
    default:
      return buffer_raw({&c, 1});
  }
}

void rte_log_t::buffer_raw(std::string_view text) {
  try {
    line_ += text;
  } catch (const std::bad_alloc&) {
    // The line is delivered as far as it fitted.
  }
}

void rte_log_t::indent_line() {
  if (!line_.empty()) return;
  for (std::size_t depth = 1; depth < frames_.size(); ++depth) buffer_raw("  ");
}

}  // namespace tarnwick

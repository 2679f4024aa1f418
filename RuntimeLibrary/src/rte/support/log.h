// The structured log: nested nodes, rendered as XML-like lines and handed to the importer.
//
// A message format is text with named values in angle brackets:
//
//   rte_log_node(log, logWarning, "Overflow", "In <block:%s, iter:%I> at <t:%E>", label, k, t);
//
// %d %i %u print an integer, %I and %R an integer marked as a variable or residual index, %e %E %f
// %F %g %G a real in full precision, %s a text, and #r%d# (or i, b, s) a value reference that the
// importer may replace by the variable's name.
//
// Functions whose names end in an underscore only render; the others also emit the pending line.
// Nothing here throws or fails: misuse is reported in the log itself.
#pragma once

#include <array>
#include <concepts>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "rte/support/callbacks.h"
#include "rte/support/handle.h"
#include "rte/support/types.h"

namespace tarnwick {

struct rte_log_t;

// An open node. The default is the root.
struct rte_log_node_t {
  int inner_id = 0;
};

extern "C" {

// `callbacks` must outlive the log. Deleting leaves all open nodes and completes the file copy.
rte_log_t* rte_log_init(rte_callbacks_t* callbacks);
void rte_log_delete(rte_log_t* log);

// Nodes. `type` is not copied and must stay valid while the node is open.
rte_log_node_t rte_log_enter(rte_log_t* log, rte_log_category_t c, const char* type);
rte_log_node_t rte_log_enter_(rte_log_t* log, rte_log_category_t c, const char* type);
void rte_log_leave(rte_log_t* log, rte_log_node_t node);
void rte_log_leave_(rte_log_t* log, rte_log_node_t node);
// Leaves `node` together with whatever is still open inside it, without complaint.
void rte_log_unwind(rte_log_t* log, rte_log_node_t node);
void rte_log_leave_all(rte_log_t* log);
rte_log_node_t rte_log_get_current_node(rte_log_t* log);
// Names the next node entered in `node`.
void rte_log_label_(rte_log_t* log, rte_log_node_t node, const char* name);

void rte_log_comment(rte_log_t* log, rte_log_category_t c, const char* text);
void rte_log_comment_(rte_log_t* log, rte_log_category_t c, const char* text);

// A vector written value by value. `index_type` is 'I' or 'R', as in a format.
rte_log_node_t rte_log_enter_vector_(rte_log_t* log, rte_log_node_t node, rte_log_category_t c,
                                     const char* name);
rte_log_node_t rte_log_enter_index_vector_(rte_log_t* log, rte_log_node_t node,
                                           rte_log_category_t c, const char* name, char index_type);
void rte_log_real_(rte_log_t* log, rte_real_t value);
void rte_log_int_(rte_log_t* log, int value);
void rte_log_string_(rte_log_t* log, const char* value);
void rte_log_vref_(rte_log_t* log, char type, int vref);

// Whole vectors, and a column-major matrix of m rows and n columns, as children of `node`.
void rte_log_reals(rte_log_t* log, rte_log_node_t node, rte_log_category_t c, const char* name,
                   const rte_real_t* values, int n);
void rte_log_ints(rte_log_t* log, rte_log_node_t node, rte_log_category_t c, const char* name,
                  const int* values, int n);
void rte_log_strings(rte_log_t* log, rte_log_node_t node, rte_log_category_t c, const char* name,
                     const rte_string_t* values, int n);
void rte_log_vrefs(rte_log_t* log, rte_log_node_t node, rte_log_category_t c, const char* name,
                   char type, const int* vrefs, int n);
void rte_log_real_matrix(rte_log_t* log, rte_log_node_t node, rte_log_category_t c,
                         const char* name, const rte_real_t* values, int m, int n);

void rte_log_emit(rte_log_t* log);
void rte_log_set_filtering(rte_log_t* log, int enabled);
const char* rte_log_get_build_date();
const char* rte_callback_log_category_to_string(rte_log_category_t c);

}  // extern "C"

using LogHandle = Handle<rte_log_t, rte_log_delete>;

// The level in effect, to be compared with the kLogLevel constants.
int log_level(const rte_log_t* log);
// Whether content of category `c` would be rendered now.
bool log_passes(const rte_log_t* log, rte_log_category_t c);

// One argument of a format. It knows its type, so a format can never misread it.
struct LogValue {
  template <class T>
  requires std::integral<T> || std::is_enum_v<T> LogValue(T integer)
      : value(static_cast<long long>(integer)) {}
  LogValue(double real) : value(real) {}
  LogValue(const char* text) : value(std::string_view(text != nullptr ? text : "(null)")) {}
  LogValue(const std::string& text) : value(std::string_view(text)) {}
  LogValue(std::string_view text) : value(text) {}

  std::variant<long long, double, std::string_view> value;
};

// Renders a format into the pending line, with `node` as the parent of its values.
void render_log_format(rte_log_t* log, rte_log_node_t node, rte_log_category_t c,
                       const char* format, std::span<const LogValue> values);

template <class... Values>
void rte_log_fmt_(rte_log_t* log, rte_log_node_t node, rte_log_category_t c, const char* format,
                  const Values&... values) {
  render_log_format(log, node, c, format, std::array<LogValue, sizeof...(Values)>{values...});
}

template <class... Values>
void rte_log_fmt(rte_log_t* log, rte_log_node_t node, rte_log_category_t c, const char* format,
                 const Values&... values) {
  if (!log_passes(log, c)) return;
  rte_log_fmt_(log, node, c, format, values...);
  rte_log_emit(log);
}

// Enters a node whose first content is the message, and leaves it open.
template <class... Values>
rte_log_node_t rte_log_enter_fmt(rte_log_t* log, rte_log_category_t c, const char* type,
                                 const char* format, const Values&... values) {
  const rte_log_node_t node = rte_log_enter_(log, c, type);
  rte_log_fmt_(log, node, c, format, values...);
  rte_log_emit(log);
  return node;
}

// The common one-line message.
template <class... Values>
void rte_log_node(rte_log_t* log, rte_log_category_t c, const char* type, const char* format,
                  const Values&... values) {
  if (!log_passes(log, c)) return;
  const rte_log_node_t node = rte_log_enter_(log, c, type);
  rte_log_fmt_(log, node, c, format, values...);
  rte_log_leave(log, node);
}

// Keeps a node open for the rest of a scope and unwinds it on every way out:
//
//   const LogScope scope(log, kLogLevelVerbose, "Step", "At <t:%g>", t);
//   if (scope) rte_log_reals(log, scope.node(), logInfo, "x", x, n);
class LogScope {
 public:
  // Holds no node.
  LogScope() = default;

  // Takes over a node that is already open.
  LogScope(rte_log_t* log, rte_log_node_t node) : log_(log), node_(node) {}

  // Opens an info node if the log level is at least `level`.
  template <class... Values>
  LogScope(rte_log_t* log, int level, const char* type, const char* format,
           const Values&... values) {
    if (log_level(log) < level) return;
    log_ = log;
    node_ = rte_log_enter_fmt(log, logInfo, type, format, values...);
  }

  LogScope(LogScope&& other) noexcept
      : log_(std::exchange(other.log_, nullptr)), node_(other.node_) {}
  LogScope& operator=(const LogScope&) = delete;
  ~LogScope() { leave(); }

  explicit operator bool() const { return log_ != nullptr; }
  rte_log_node_t node() const { return node_; }

  // Closes the node before the scope ends.
  void leave() {
    if (log_ != nullptr) rte_log_unwind(log_, node_);
    log_ = nullptr;
  }

 private:
  rte_log_t* log_ = nullptr;
  rte_log_node_t node_;
};

}  // namespace tarnwick

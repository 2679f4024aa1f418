/*
 * Puts a flat function interface over rte_log_t. Most functions forward to one of its methods, and
 * those that complete a message also call emit(). Whole vectors go through log_vector, which opens
 * a leaf, renders the elements through a callback and closes it with rte_log_leave. What an enter
 * function returns is the caller's to hand back to a leave or unwind function.
 */
#include "rte/support/log.h"

#include "rte/support/log_renderer.h"

namespace tarnwick {
namespace {

// Checks the category before anything is opened, so a vector that does not pass costs no rendering
// and leaves no node to close. The elements are only rendered; the one emit() comes from
// rte_log_leave at the end.
template <class WriteElement>
void log_vector(rte_log_t* log, rte_log_node_t node, rte_log_category_t c, const char* name, int n,
                const WriteElement& write_element) {
  if (!log->passes(c)) return;
  const rte_log_node_t vector = rte_log_enter_vector_(log, node, c, name);
  for (int i = 0; i < n; ++i) write_element(i);
  rte_log_leave(log, vector);
}

}  // namespace

// The caller owns the result and releases it with rte_log_delete, as LogHandle does.
rte_log_t* rte_log_init(rte_callbacks_t* callbacks) { return new rte_log_t(callbacks); }

void rte_log_delete(rte_log_t* log) {
  // Leaving the nodes still emits, so it must precede the delete, while the log and its callbacks
  // are alive. The null check guards this call; delete accepts null by itself.
  if (log != nullptr) rte_log_leave_all(log);
  delete log;
}

int log_level(const rte_log_t* log) { return log->level(); }

bool log_passes(const rte_log_t* log, rte_log_category_t c) { return log->passes(c); }

rte_log_node_t rte_log_enter(rte_log_t* log, rte_log_category_t c, const char* type) {
  const rte_log_node_t node = log->enter_node(c, type);
  log->emit();
  return node;
}

// Without the emit, more content can join the opening on the pending line, as rte_log_enter_fmt
// does with its message.
rte_log_node_t rte_log_enter_(rte_log_t* log, rte_log_category_t c, const char* type) {
  return log->enter_node(c, type);
}

void rte_log_leave(rte_log_t* log, rte_log_node_t node) {
  log->leave(node);
  log->emit();
}

void rte_log_leave_(rte_log_t* log, rte_log_node_t node) { log->leave(node); }

void rte_log_unwind(rte_log_t* log, rte_log_node_t node) {
  log->unwind(node);
  log->emit();
}

void rte_log_leave_all(rte_log_t* log) {
  log->leave_all();
  log->emit();
}

rte_log_node_t rte_log_get_current_node(rte_log_t* log) { return log->current_node(); }

void rte_log_label_(rte_log_t* log, rte_log_node_t node, const char* name) {
  log->label(node, name);
}

// The emit happens even if the category is rejected, so text left pending by earlier calls goes
// out here too.
void rte_log_comment(rte_log_t* log, rte_log_category_t c, const char* text) {
  rte_log_comment_(log, c, text);
  log->emit();
}

void rte_log_comment_(rte_log_t* log, rte_log_category_t c, const char* text) {
  if (log->start_text(c)) log->buffer_text(text);
}

rte_log_node_t rte_log_enter_vector_(rte_log_t* log, rte_log_node_t node, rte_log_category_t c,
                                     const char* name) {
  return log->enter_leaf(node, c, "vector", name);
}

rte_log_node_t rte_log_enter_index_vector_(rte_log_t* log, rte_log_node_t node,
                                           rte_log_category_t c, const char* name,
                                           char index_type) {
  return log->enter_leaf(node, c, "vector", name, index_flag(index_type));
}

// This and the next three writers take neither node nor category: they add to the vector that the
// caller has opened, and the caller leaves it afterwards.
void rte_log_real_(rte_log_t* log, rte_real_t value) { log->real_value(value); }

void rte_log_int_(rte_log_t* log, int value) { log->integer_value(value); }

void rte_log_string_(rte_log_t* log, const char* value) { log->string_value(value); }

void rte_log_vref_(rte_log_t* log, char type, int vref) { log->vref_value(type, vref); }

void rte_log_reals(rte_log_t* log, rte_log_node_t node, rte_log_category_t c, const char* name,
                   const rte_real_t* values, int n) {
  // The lambda may capture by reference because log_vector runs it only during this call.
  log_vector(log, node, c, name, n, [&](int i) { log->real_value(values[i]); });
}

void rte_log_ints(rte_log_t* log, rte_log_node_t node, rte_log_category_t c, const char* name,
                  const int* values, int n) {
  log_vector(log, node, c, name, n, [&](int i) { log->integer_value(values[i]); });
}

void rte_log_strings(rte_log_t* log, rte_log_node_t node, rte_log_category_t c, const char* name,
                     const rte_string_t* values, int n) {
  log_vector(log, node, c, name, n, [&](int i) { log->string_value(values[i]); });
}

void rte_log_vrefs(rte_log_t* log, rte_log_node_t node, rte_log_category_t c, const char* name,
                   char type, const int* vrefs, int n) {
  log_vector(log, node, c, name, n, [&](int i) { log->vref_value(type, vrefs[i]); });
}

void rte_log_real_matrix(rte_log_t* log, rte_log_node_t node, rte_log_category_t c,
                         const char* name, const rte_real_t* values, int m, int n) {
  if (!log->passes(c)) return;
  const rte_log_node_t matrix = log->enter_leaf(node, c, "matrix", name);
  // The opening goes out before the first row, whereas log_vector holds everything back until its
  // end.
  log->emit();
  for (int row = 0; row < m; ++row) {
    // Walks along a row of column-major storage in steps of m: with m = 2, row 1 and column 2 the
    // index is 1 + 2 * 2 = 5.
    for (int column = 0; column < n; ++column) log->real_value(values[row + column * m]);
    log->end_matrix_row();
  }
  rte_log_leave(log, matrix);
}

void rte_log_emit(rte_log_t* log) { log->emit(); }

void rte_log_set_filtering(rte_log_t* log, int enabled) { log->set_filtering(enabled != 0); }

// The date and time at which this source file was compiled, joined into one literal; the caller
// must not free it.
const char* rte_log_get_build_date() { return __DATE__ " " __TIME__; }

const char* rte_callback_log_category_to_string(rte_log_category_t c) {
  switch (c) {
    case logError:
      return "ERROR";
    case logWarning:
      return "WARNING";
    case logInfo:
      return "INFO";
    default:
      return "FATAL";
  }
}

}  // namespace tarnwick

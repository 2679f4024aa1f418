/*
 * Turns messages from model code into log nodes, and calls rte_throw when an assertion at error
 * level or an internal error demands it. The rte_global functions look up the current instance
 * themselves and fall back to the standard error stream when none is set; the two functions that
 * take an instance write straight to its log. Failures are logged before the throw, since code
 * after it runs only if rte_throw returns.
 */
#include "rte/instance/reports.h"

#include <cstdio>

#include "rte/instance/instance.h"
#include "rte/instance/store.h"
#include "rte/instance/try_point.h"

namespace tarnwick {
namespace {

rte_log_category_t category_of(int warning) { return warning ? logWarning : logInfo; }

// Ends without a line break, so that the message itself follows on the same line.
void print_lost_message_header(const char* name) {
  std::fprintf(stderr,
               "Warning, could not propagate the following message correctly to the log: %s, ",
               name);
}

}  // namespace

void rte_global_log(int warning, const char* name, const char* format, const char* value) {
  rte_global_log_at(category_of(warning), name, format, value);
}

void rte_global_log_assert(int warning, const char* name, const char* condition, const char* msg) {
  rte_global_log_assert_at(category_of(warning), name, condition, msg);
}

void rte_global_log_at(rte_log_category_t c, const char* name, const char* format,
                       const char* value) {
  // `value` is the only argument on either path, so `format` may hold one %s and no other
  // conversion.
  if (rte_current_is_set()) {
    rte_log_node(rte_get_current()->log.get(), c, name, format, value);
    return;
  }
  print_lost_message_header(name);
  std::fprintf(stderr, format, value);
}

void rte_global_log_assert_at(rte_log_category_t c, const char* name, const char* condition,
                              const char* msg) {
  // Without an instance there is no model time to report, hence the wording "unknown time".
  if (!rte_current_is_set()) {
    print_lost_message_header(name);
    std::fprintf(stderr,
                 "Triggered at an unknown time with message <msg:%s> with condition expression "
                 "<condition:%s>.",
                 msg, condition);
    return;
  }
  const rte_t* rte = rte_get_current();
  if (rte->atInitial != RTE_FALSE) {
    rte_log_node(rte->log.get(), c, name,
                 "Triggered at initialization with message <msg:%s> with condition expression "
                 "<condition:%s>.",
                 msg, condition);
  } else {
    rte_log_node(rte->log.get(), c, name,
                 "Triggered at <time:%f> with message <msg:%s> with condition expression "
                 "<condition:%s>.",
                 model_time(rte), msg, condition);
  }
}

// A level other than the two constants does nothing: 2, for example, neither logs nor throws.
void rte_assert_failed(const char* msg, int level, const char* condition) {
  if (level == RTE_ASSERT_WARNING) {
    rte_global_log_assert_at(logWarning, "AssertionWarning", condition, msg);
  } else if (level == RTE_ASSERT_ERROR) {
    // The reason why a design fails, so an importer that shows only errors shows it too.
    rte_global_log_assert_at(logError, "AssertionError", condition, msg);
    rte_throw();
    rte_global_log(1, "Error", "<msg:%s>", "Could not throw an exception from Assert call");
  }
}

void rte_internal_error(rte_t* rte, const char* msg) {
  rte_log_node(rte->log.get(), logError, "Error", "Internal error <msg:%s>", msg);
  rte_throw();
  rte_log_node(rte->log.get(), logError, "Error",
               "Could not throw an exception after internal error");
}

void rte_flag_termination(rte_t* rte, const char* msg) {
  // Only a flag is raised: nothing is thrown, and control returns to the model code.
  rte->model_terminate = 1;
  rte_log_node(rte->log.get(), logWarning, "SimulationTerminated", "<msg:%s>", msg);
}

}  // namespace tarnwick

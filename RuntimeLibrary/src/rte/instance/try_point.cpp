#include "rte/instance/try_point.h"

#include <pthread.h>

#include <cstdio>
#include <new>
#include <stdexcept>
#include <utility>

#include "rte/instance/instance.h"

namespace tarnwick {
namespace {

// Each thread's value is its current instance, or null.
pthread_key_t rte_tls_handle;
// False when the process had no key left. The handle then names one of the host's keys.
bool has_tls_handle = false;

// What travels from rte_throw to the innermost try point.
struct Unwind {};

rte_t* current_instance() {
  return has_tls_handle ? static_cast<rte_t*>(pthread_getspecific(rte_tls_handle)) : nullptr;
}

void make_current(rte_t* rte) {
  if (has_tls_handle) pthread_setspecific(rte_tls_handle, rte);
}

}  // namespace

[[gnu::constructor]] void rte_init_tls() {
  has_tls_handle = pthread_key_create(&rte_tls_handle, nullptr) == 0;
}

[[gnu::destructor]] void rte_free_tls() {
  if (std::exchange(has_tls_handle, false)) pthread_key_delete(rte_tls_handle);
}

bool try_points_are_available() { return has_tls_handle; }

void rte_set_current(rte_t* rte) {
  if (rte != nullptr && rte_current_is_set()) {
    std::fputs("rte_set_current(): current is not NULL\n", stderr);
  }
  make_current(rte);
}

rte_t* rte_get_current() {
  rte_t* rte = current_instance();
  if (rte == nullptr) std::fputs("rte_get_current(): current is NULL\n", stderr);
  return rte;
}

int rte_current_is_set() { return current_instance() != nullptr; }

// The outermost try point of an instance makes it current, and its closing gives the thread back
// the instance that was current before: a host may run one instance from a callback of another.
int rte_prepare_try(rte_t& rte) {
  rte_t* const current = current_instance();
  if (current != &rte) {
    rte.outer_instance = current;
    make_current(&rte);
    rte.current_try_depth = 0;
  }
  const int depth = rte.current_try_depth;
  if (depth < RTE_MAX_TRY_DEPTH) ++rte.current_try_depth;
  return depth;
}

void rte_finalize_try(rte_t& rte, int depth) {
  if (depth < 0 || depth >= RTE_MAX_TRY_DEPTH) {
    std::fprintf(stderr, "rte_finalize_try(): Unexpected try depth=%d, resetting to 0\n", depth);
    depth = 0;
  }
  rte.current_try_depth = depth;
  if (depth == 0) make_current(std::exchange(rte.outer_instance, nullptr));
}

void rte_throw() {
  const rte_t* rte = rte_get_current();
  if (rte != nullptr && rte->current_try_depth > 0) throw Unwind{};
}

void log_out_of_memory(rte_t* rte) {
  if (rte->log) rte_log_node(rte->log.get(), logError, "Error", "Out of memory.");
}

int run_in_try_point(rte_t* rte, int (*call)(const void* context), const void* context) {
  const int depth = rte_prepare_try(*rte);
  const auto scratch_position = rte->dyn_fcn_mem->position();
  int result = -1;
  bool abandoned = true;
  try {
    result = call(context);
    abandoned = false;
  } catch (const Unwind&) {
    // The thrower has logged the reason.
  } catch (const std::bad_alloc&) {
    log_out_of_memory(rte);
  } catch (const std::length_error&) {
    log_out_of_memory(rte);
  }
  // Functions that were left early did not give their scratch memory back.
  if (abandoned) rte->dyn_fcn_mem->rewind(scratch_position);
  // A try point beyond the limit was never counted. Closing it after an error would take the
  // current instance away from those around it, which have yet to deal with that error.
  if (!abandoned || depth < RTE_MAX_TRY_DEPTH) rte_finalize_try(*rte, depth);
  return result;
}

}  // namespace tarnwick

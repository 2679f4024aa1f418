// Recovery from errors raised deep inside model code.
//
// The runtime calls the model only inside a try point. While one is open the instance is the
// thread's current instance, which is how code without an instance argument finds its log and its
// scratch memory, and rte_throw unwinds to the innermost one. An instance that a host runs from a
// callback of another is current while its own try points are open; then the other one is again.
#pragma once

#include <concepts>

namespace tarnwick {

struct rte_t;

inline constexpr int RTE_MAX_TRY_DEPTH = 10;

extern "C" {

// Create and delete the key of the current instance, when the unit is loaded and unloaded.
void rte_init_tls();
void rte_free_tls();

void rte_set_current(rte_t* rte);
// Complains on the standard error stream when there is none; rte_current_is_set does not.
rte_t* rte_get_current();
int rte_current_is_set();

// The bookkeeping of `guarded`, which always has an instance. rte_finalize_try takes the depth that
// rte_prepare_try returned.
int rte_prepare_try(rte_t& rte);
void rte_finalize_try(rte_t& rte, int depth);

// Unwinds to the innermost try point. RETURNS when none is open.
void rte_throw();

}  // extern "C"

// False when the process had run out of thread keys as the unit was loaded.
bool try_points_are_available();

void log_out_of_memory(rte_t* rte);

int run_in_try_point(rte_t* rte, int (*call)(const void* context), const void* context);

// Runs `action` inside a try point and returns its result, or -1 after rte_throw or when memory
// runs out. Nothing unwinds out of it, so it may be called from a C library's callback.
template <std::invocable Action>
int guarded(rte_t* rte, const Action& action) {
  const auto call = [](const void* context) -> int {
    return (*static_cast<const Action*>(context))();
  };
  return run_in_try_point(rte, call, &action);
}

}  // namespace tarnwick

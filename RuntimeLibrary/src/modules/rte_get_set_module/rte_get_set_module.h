// Reading and writing variables by value reference.
//
// A set that changes a value marks the model as stale, and a get evaluates what its variables need.
// A refused call changes nothing. Each function returns 0, or -1 after logging the reason.
//
// The type bits of a reference count only when a string is set; otherwise the function decides
// which store the index belongs to.
#pragma once

#include <cstddef>

#include "rte/support/types.h"

namespace tarnwick {

struct rte_t;

extern "C" {

int rte_get_set_module_init(rte_t* rte);
void rte_get_set_module_destroy(rte_t* rte);

int rte_set_real(rte_t* rte, const rte_value_reference vr[], std::size_t nvr,
                 const rte_real_t value[]);
int rte_set_integer(rte_t* rte, const rte_value_reference vr[], std::size_t nvr,
                    const rte_int_t value[]);
int rte_set_boolean(rte_t* rte, const rte_value_reference vr[], std::size_t nvr,
                    const rte_boolean value[]);
int rte_set_string(rte_t* rte, const rte_value_reference vr[], std::size_t nvr,
                   const char* const value[]);

int rte_get_real(rte_t* rte, const rte_value_reference vr[], std::size_t nvr, rte_real_t value[]);
int rte_get_integer(rte_t* rte, const rte_value_reference vr[], std::size_t nvr, rte_int_t value[]);
int rte_get_boolean(rte_t* rte, const rte_value_reference vr[], std::size_t nvr,
                    rte_boolean value[]);
// The texts belong to the instance, and stay valid until their variables change.
int rte_get_string(rte_t* rte, const rte_value_reference vr[], std::size_t nvr,
                   const char* value[]);

}  // extern "C"

}  // namespace tarnwick

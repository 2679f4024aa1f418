// Scratch buffers that only ever grow.
#pragma once

#include <cstddef>
#include <vector>

#include "rte/support/types.h"

namespace tarnwick {

struct rte_real_work_array_t {
  std::vector<rte_real_t> rwork;
};

struct rte_int_work_array_t {
  std::vector<rte_int_t> iwork;
};

extern "C" {

rte_real_work_array_t* rte_create_real_work_array(std::size_t n);
rte_int_work_array_t* rte_create_int_work_array(std::size_t n);
void rte_delete_real_work_array(rte_real_work_array_t* work);
void rte_delete_int_work_array(rte_int_work_array_t* work);

// A buffer of at least n elements: the present one with its contents, or a new one of zeros.
rte_real_t* rte_get_real_work_array(rte_real_work_array_t* work, std::size_t n);
rte_int_t* rte_get_int_work_array(rte_int_work_array_t* work, std::size_t n);

}  // extern "C"

}  // namespace tarnwick

#include "rte/support/work_array.h"

namespace tarnwick {
namespace {

template <class T>
T* at_least(std::vector<T>& buffer, std::size_t n) {
  if (buffer.size() < n) buffer.assign(n, T{});
  return buffer.data();
}

}  // namespace

rte_real_work_array_t* rte_create_real_work_array(std::size_t n) {
  return new rte_real_work_array_t{std::vector<rte_real_t>(n)};
}

rte_int_work_array_t* rte_create_int_work_array(std::size_t n) {
  return new rte_int_work_array_t{std::vector<rte_int_t>(n)};
}

void rte_delete_real_work_array(rte_real_work_array_t* work) { delete work; }

void rte_delete_int_work_array(rte_int_work_array_t* work) { delete work; }

rte_real_t* rte_get_real_work_array(rte_real_work_array_t* work, std::size_t n) {
  return at_least(work->rwork, n);
}

rte_int_t* rte_get_int_work_array(rte_int_work_array_t* work, std::size_t n) {
  return at_least(work->iwork, n);
}

}  // namespace tarnwick

#include "modules/rte_get_set_module/rte_get_set_module.h"

#include <new>

#include "rte/instance/instance.h"

namespace tarnwick {

// The module has no state of its own: its handle only shows that it is initialized.
struct rte_module_t {};

int rte_get_set_module_init(rte_t* rte) {
  rte->modules.mod_get_set = new (std::nothrow) rte_module_t;
  return rte->modules.mod_get_set != nullptr ? 0 : -1;
}

void rte_get_set_module_destroy(rte_t* rte) {
  if (rte == nullptr) return;
  delete rte->modules.mod_get_set;
  rte->modules.mod_get_set = nullptr;
}

}  // namespace tarnwick

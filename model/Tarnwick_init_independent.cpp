// The start values of a new instance.
#include "model/functions/globals.h"
#include "model/sequences.h"
#include "model/variable_table.h"
#include "rte/instance/instance.h"

namespace tarnwick::model {

// Gives a new instance its first contents: the function globals, then the start value of each
// variable that has one given.
int model_init_eval_independent(rte_t* rte) {
  model_init_eval_independent_globals(rte);
  model_init_eval_independent_start(rte);
  return 0;
}

int model_init_eval_independent_start(rte_t* rte) {
  for_each_variable([rte](const Variable& variable, TankId tank) {
    if (!variable.start.given) return;
    const int index = variable.index.of[tank];
    if (variable.type.base == RTE_STRING) {
      // A string has one start text for all tanks, while a number has its own start for each tank.
      rte_set_str(&rte->z_t.strings.values[index], variable.start.text);
    } else {
      rte->z[index] = variable.start.of[tank];
    }
  });
  return 0;
}

}  // namespace tarnwick::model

// A slave's model as an ODE problem. It is driven through the model-exchange functions, just as an
// importer would drive it; `problem_data` is the slave's input table.
#pragma once

#include "fmi2/fmi2_types.h"
#include "rte/instance/cs_inputs.h"
#include "rte/ode/ode_problem.h"

namespace tarnwick {

extern "C" {

int fmi2_cs_rhs_fcn(rte_real_t t, const rte_real_t* y, rte_real_t* rhs, rte_ode_sizes_t sizes,
                    void* problem_data);
int fmi2_cs_root_fcn(rte_real_t t, const rte_real_t* y, rte_real_t* root, rte_ode_sizes_t sizes,
                     void* problem_data);
int fmi2_cs_completed_integrator_step(rte_boolean* step_event, rte_boolean* terminate,
                                      void* problem_data);

// Unless it returns RTE_ODE_OK, the model may be left in event mode.
rte_ode_status_t fmi2_cs_event_update(rte_ode_problem_t* problem);

// Sets each input that has derivatives to its extrapolated value.
fmi2Status fmi2_cs_set_real_inputs(const rte_cs_data_t* cs_data, rte_real_t time);

}  // extern "C"

}  // namespace tarnwick

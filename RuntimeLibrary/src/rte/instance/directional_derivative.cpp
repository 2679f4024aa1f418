/*
 * Seeds the derivatives of the known variables, evaluates the model's directional derivatives and
 * reads off those of the unknowns, all in the instance's shared `dz`. The entry function checks
 * both reference lists before they serve as indices, then hands over to propagate_seed, where a
 * DerivativeBuffer swaps in a zeroed `dz` and puts the outer one back on return. Inputs and
 * results are logged at debug level.
 */
#include "rte/instance/directional_derivative.h"

#include "rte/instance/model_calls.h"
#include "rte/instance/reference_check.h"
#include "rte/instance/store.h"
#include "rte/support/log.h"
#include "rte/support/value_reference.h"

namespace tarnwick {

namespace {

using References = std::span<const rte_value_reference>;

void log_references(rte_log_t* log, rte_log_node_t node, const char* name, References references) {
  rte_log_vrefs(log, node, logInfo, name, 'r', reinterpret_cast<const int*>(references.data()),
                static_cast<int>(references.size()));
}

int propagate_seed(rte_t* rte, References unknowns, References knowns, const rte_real_t* seed,
                   rte_real_t* derivative) {
  // Must come before `dz` is read below: it repoints rte->dz, and its zeros give every variable
  // outside `knowns` a seed of 0.
  const DerivativeBuffer buffer(rte);
  const std::span<rte_real_t> dz = rte->dz;
  for (std::size_t k = 0; k < knowns.size(); ++k) {
    // Assigned, not added: a known listed twice with seeds 1 and 2 moves by 2.
    dz[rte_get_index_from_value_ref(knowns[k])] = seed[k];
  }
  const int status = rte_ode_derivatives_dir_der(rte);
  if (status != 0) {
    rte_log_node(rte->log.get(), logError, "Error",
                 "Evaluating the directional derivatives failed at <t:%g>.", model_time(rte));
  }
  // Read while the buffer is still in place. This happens after a failure too, so callers must
  // look at the status first.
  for (std::size_t u = 0; u < unknowns.size(); ++u) {
    derivative[u] = dz[rte_get_index_from_value_ref(unknowns[u])];
  }
  return status;
}

}  // namespace

int rte_get_directional_derivative(rte_t* rte, const rte_value_reference* vUnknown_ref,
                                   std::size_t nUnknown, const rte_value_reference* vKnown_ref,
                                   std::size_t nKnown, const rte_real_t* dvKnown,
                                   rte_real_t* dvUnknown) {
  const References unknowns(vUnknown_ref, nUnknown);
  const References knowns(vKnown_ref, nKnown);
  for (const References references : {knowns, unknowns}) {
    if (check_references(rte, references, rte->n_v, "Error") != 0) return -1;
  }

  rte_log_t* log = rte->log.get();
  const LogScope scope(log, kLogLevelVerbose, "GetDirectionalDerivatives",
                       "Call to get directional derivatives at <t:%g>.", model_time(rte));
  const bool log_values = log_level(log) >= kLogLevelDebug;
  if (log_values) {
    log_references(log, scope.node(), "known", knowns);
    log_references(log, scope.node(), "unknown", unknowns);
    rte_log_reals(log, scope.node(), logInfo, "direction", dvKnown, static_cast<int>(nKnown));
  }
  const int status = propagate_seed(rte, unknowns, knowns, dvKnown, dvUnknown);
  if (log_values) {
    rte_log_reals(log, scope.node(), logInfo, "derivative", dvUnknown, static_cast<int>(nUnknown));
  }
  return status;
}

}  // namespace tarnwick

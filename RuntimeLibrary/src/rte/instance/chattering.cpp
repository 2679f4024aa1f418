#include "rte/instance/chattering.h"

#include <algorithm>

#include "rte/instance/instance.h"
#include "rte/instance/store.h"
#include "rte/instance/switches.h"
#include "rte/support/log.h"

namespace tarnwick {
namespace {

constexpr int kToleratedChanges = 5;
constexpr int kWarningsPerCluster = 5;
constexpr int kQuietStepsEndingCluster = 3;

bool is_chattering(const rte_chattering_t& record) {
  return record.max_chattering > kToleratedChanges;
}

void warn_of_changed_switches(rte_t* rte) {
  rte_log_t* log = rte->log.get();
  const LogScope scope(
      log, rte_log_enter_fmt(log, logWarning, "Chattering",
                             "At time <t:%E> the following expression(s) switch repeatedly between "
                             "True and False (chattering). This is slowing down the simulation.",
                             model_time(rte)));
  const rte_real_t* switches = rte_get_sw(rte);
  for (int i = 0; i < rte->n_sw; ++i) {
    if (to_int(switches[i]) == to_int(rte->chattering->pre_switches[i])) continue;
    rte_log_node(log, logWarning, "EventIndicator", "<index:%d> <expression:%s>", i,
                 switch_expression(i));
  }
}

}  // namespace

rte_chattering_t* rte_chattering_create(int n_sw) {
  return new rte_chattering_t{.pre_switches = std::vector<rte_real_t>(n_sw),
                              .chattering = std::vector<int>(n_sw)};
}

void rte_chattering_delete(rte_chattering_t* chattering) { delete chattering; }

void rte_chattering_init(rte_t* rte) { rte_chattering_save_switches(rte); }

void rte_chattering_check(rte_t* rte) {
  rte_chattering_t& record = *rte->chattering;
  record.clear_counter = 0;
  record.chattering_detection_mode = 1;

  const rte_real_t* switches = rte_get_sw(rte);
  for (int i = 0; i < rte->n_sw; ++i) {
    if (switches[i] == record.pre_switches[i]) continue;
    record.max_chattering = std::max(record.max_chattering, ++record.chattering[i]);
  }

  if (is_chattering(record) && record.logging_counter < kWarningsPerCluster) {
    ++record.logging_counter;
    warn_of_changed_switches(rte);
  }
  rte_chattering_save_switches(rte);
}

void rte_chattering_completed_integrator_step(rte_t* rte) {
  rte_chattering_t& record = *rte->chattering;
  if (!record.chattering_detection_mode) return;
  if (++record.clear_counter < kQuietStepsEndingCluster) return;

  if (is_chattering(record)) {
    rte_log_node(rte->log.get(), logWarning, "Chattering",
                 "Leaving event cluster at <t:%E>, have taken <n_steps:%d> integrator steps "
                 "without detecting any events.",
                 model_time(rte), record.clear_counter);
  }
  std::ranges::fill(record.chattering, 0);
  record.max_chattering = 0;
  record.logging_counter = 0;
  record.chattering_detection_mode = 0;
}

void rte_chattering_save_switches(rte_t* rte) {
  std::copy_n(rte_get_sw(rte), rte->n_sw, rte->chattering->pre_switches.begin());
}

}  // namespace tarnwick

/*
 * Carries the runtime's log lines to the importer's logger and lets the importer choose which of
 * them are wanted. The filter decides by the flag and the level in the log options, and the
 * emitter passes a line on with a status and a category. Setting the debug logging changes that
 * same flag and level. Callbacks without a component print instead, and errors that have no
 * runtime log to go to are sent straight to the logger.
 */
#include "fmi2/fmi2_me_log.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <string_view>

#include "fmi2/component_call.h"
#include "fmi2/fmi2_me.h"
#include "rte/support/c_locale.h"

namespace tarnwick {
namespace {

// The category at position k asks for log level k + 1.
constexpr std::array<std::string_view, 6> kLogCategories = {"logLevel1", "logLevel2", "logLevel3",
                                                            "logLevel4", "logLevel5", "logLevel6"};

// 0 for a category that does not exist.
int level_of(fmi2String category) {
  // The search compares string views, and one must not be built from null.
  if (category == nullptr) return 0;
  const auto* found = std::ranges::find(kLogCategories, category);
  // Position 2, "logLevel3", gives 3, which leaves 0 free to mean that nothing was found.
  return found == kLogCategories.end() ? 0 : static_cast<int>(found - kLogCategories.begin()) + 1;
}

fmi2Status line_status(rte_log_category_t category) {
  return category == logInfo ? fmi2OK : category == logWarning ? fmi2Warning : fmi2Error;
}

const char* category_text(rte_log_category_t category) {
  // Relies on the categories being numbered without gaps from logError up to logInfo.
  const bool known = logError <= category && category <= logInfo;
  return known ? rte_callback_log_category_to_string(category) : "UNKNOWN CATEGORY";
}

// The category is written as plain text, whatever brackets or percent signs it holds.
void log_unknown_category(rte_log_t* log, fmi2String category) {
  std::array<char, 256> text;
  print_to(text, "The log category '%s' is not allowed", category != nullptr ? category : "(null)");
  const LogScope error(log, rte_log_enter_(log, logError, "Error"));
  rte_log_comment_(log, logError, text.data());
}

void print_line(rte_log_category_t category, const char* message) {
  if (category == logError) std::fprintf(stderr, "<!-- ERROR:   --> %s\n", message);
  if (category == logWarning) std::fprintf(stderr, "<!-- WARNING: --> %s\n", message);
  if (category == logInfo) std::printf("%s\n", message);
}

}  // namespace

// Without a component the logging flag is ignored and the level alone counts. Categories other
// than warning and info pass at any level, but a component whose flag is off logs nothing at all.
int fmi2_me_is_log_category_emitted(rte_callbacks_t* callbacks, rte_log_category_t category) {
  const rte_log_options_t& options = callbacks->log_options;
  if (callbacks->model_data != nullptr && !options.logging_on_flag) return 0;
  if (category == logWarning) return options.log_level >= kLogLevelWarning;
  if (category == logInfo) return options.log_level >= kLogLevelInfo;
  return 1;
}

void fmi2_me_emit_log(rte_callbacks_t* callbacks, rte_log_category_t category,
                      rte_log_category_t severest_category, const char* message) {
  const auto* component = static_cast<const fmi2_me_t*>(callbacks->model_data);
  if (component == nullptr) return print_line(category, message);
  const fmi2CallbackFunctions& importer = *component->fmi_functions;
  if (importer.logger == nullptr) return;
  // The status follows the line's own category, while the category text follows the severest one:
  // an info line with logWarning as its severest goes out as fmi2OK under the warning's name. The
  // message is an argument and not the format, so percent signs in it stay as they are.
  importer.logger(importer.componentEnvironment, component->fmu_instance_name.get(),
                  line_status(category), category_text(severest_category), "%s", message);
}

void tell_importer(const fmi2CallbackFunctions* functions, fmi2String instance_name,
                   const char* format, const char* argument) {
  if (functions == nullptr || functions->logger == nullptr) return;
  functions->logger(functions->componentEnvironment, instance_name != nullptr ? instance_name : "",
                    fmi2Error, "ERROR", format, argument);
}

fmi2Status fmi2_set_debug_logging(fmi2Component c, fmi2Boolean loggingOn, std::size_t nCategories,
                                  const fmi2String categories[]) {
  return with_component(c, [&](fmi2_me_t& component) {
    if (is_missing(component, nCategories, categories)) return fmi2Error;
    // The highest level asked for wins: "logLevel2" with "logLevel4" gives 4, and an empty list
    // gives 0. The options are written only after the loop, so an unknown category leaves the
    // previous settings in force.
    int level = 0;
    for (const fmi2String category : std::span(categories, nCategories)) {
      if (level_of(category) == 0) {
        log_unknown_category(component.rte.log.get(), category);
        return fmi2Error;
      }
      level = std::max(level, level_of(category));
    }
    rte_log_options_t& options = component.rte.rte_callbacks.log_options;
    options.logging_on_flag = loggingOn != fmi2False;
    options.log_level = level;
    return fmi2OK;
  });
}

}  // namespace tarnwick

/*
 * Supplies the model that the runtime links against, with behaviour taken from the TestModel of
 * each TestUnit, and drives the resulting FMI 2 instance through its modes. A TestUnit passes
 * itself as the environment pointer; model_of follows that pointer back from an rte_t, and call
 * runs the wanted callback of the definition. rte_new sizes the instance from the definition's
 * counts and registers these forwarding functions. Because the lookup uses no global state,
 * several units with different definitions can exist side by side.
 */
#include "tests/harness/test_unit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <utility>

#include "rte/support/c_locale.h"

namespace tarnwick::test {
namespace {

struct Option {
  const char* name;
  double start;
};

// The position in this table fixes the value reference: entry i gets 1 + i, so
// "_block_jacobian_check" is 1 and "_block_jacobian_check_tol" is 2. Inserting an entry shifts the
// references of those after it.
constexpr auto kOptions = std::to_array<Option>({
    {"_block_jacobian_check", 0},
    {"_block_jacobian_check_tol", 1e-6},
    {"_block_solver_experimental_mode", 0},
    {"_block_solver_profiling", 0},
    {"_cs_experimental_mode", 0},
    {"_cs_profiling", 0},
    {"_cs_rel_tol", 1e-6},
    {"_cs_solver", 0},
    {"_cs_step_size", 1e-3},
    {"_enforce_bounds", 1},
    {"_events_default_tol", 1e-10},
    {"_events_tol_factor", 1e-4},
    {"_iteration_variable_scaling", 1},
    {"_log_level", 3},
    {"_log_start_time", -1e20},
    {"_log_stop_time", 1e20},
    {"_mathematical_domain_warnings_limit", -1},
    {"_nle_active_bounds_mode", 0},
    {"_nle_brent_ignore_error", 0},
    {"_nle_jacobian_calculation_mode", 0},
    {"_nle_jacobian_finite_difference_delta", kSqrtEpsilon},
    {"_nle_jacobian_update_mode", 2},
    {"_nle_solver_check_jac_cond", 0},
    {"_nle_solver_default_tol", 1e-10},
    {"_nle_solver_exit_criterion", 3},
    {"_nle_solver_max_iter", 100},
    {"_nle_solver_max_iter_no_jacobian", 10},
    {"_nle_solver_max_residual_scaling_factor", 1e10},
    {"_nle_solver_min_residual_scaling_factor", 1e-10},
    {"_nle_solver_min_tol", 1e-12},
    {"_nle_solver_regularization_tolerance", -1},
    {"_nle_solver_step_limit_factor", 10},
    {"_nle_solver_tol_factor", 1e-4},
    {"_nle_solver_use_last_integrator_step", 0},
    {"_nle_solver_use_nominals_as_fallback", 0},
    {"_rescale_after_singular_jac", 0},
    {"_rescale_each_step", 0},
    {"_residual_equation_scaling", 1},
    {"_runtime_log_to_file", 0},
    {"_time_events_default_tol", kAlmostEpsilon},
    {"_use_Brent_in_1d", 0},
    {"_use_jacobian_equilibration", 0},
    {"_use_newton_for_brent", 0},
});
constexpr int kOptionCount = kOptions.size();
// Model parameters follow the options directly. With 43 options the first parameter has reference
// 44, and a change in the number of options stops the build until kFirstParameter agrees.
static_assert(kFirstParameter == 1 + kOptionCount);

// Splits the table at compile time into two parallel arrays, names and references, which are
// exported at the end for the runtime; the same index must mean the same option in both.
constexpr auto kOptionMap = [] {
  std::pair<OptionNames, OptionReferences> map;
  for (int i = 0; i < kOptionCount; ++i) {
    map.first[i] = kOptions[i].name;
    map.second[i] = 1 + i;
  }
  return map;
}();

// The importer's environment pointer leads from any instance back to its definition.
const TestModel& model_of(const rte_t* rte) {
  // The path is rte_t to component to importer callbacks to TestUnit, so model_data must already
  // point at the component when any function here is called.
  const auto* component = static_cast<const fmi2_me_t*>(rte->rte_callbacks.model_data);
  return static_cast<const TestUnit*>(component->fmi_functions->componentEnvironment)->model;
}

// Taking the member as a template argument makes each instantiation a plain function, which can be
// registered as a C callback. A callback that the definition leaves empty counts as success and
// returns 0.
template <auto Member, class... Arguments>
int call(rte_t* rte, Arguments... arguments) {
  const auto& callback = model_of(rte).*Member;
  return callback ? callback(rte, arguments...) : 0;
}

// Later steps win: table defaults first, then the definition's option overrides, then its own
// start_values callback, which may overwrite both.
int start_values(rte_t* rte) {
  for (const Option& option : kOptions) rte->z[get_option_index(option.name)] = option.start;
  for (const auto& [name, value] : model_of(rte).options) {
    const unsigned int index = get_option_index(name.c_str());
    // References start at 1, so 0 marks a name that is not an option; a misspelt override makes
    // the start values fail rather than pass unnoticed.
    if (index == 0) return -1;
    rte->z[index] = value;
  }
  return call<&TestModel::start_values>(rte);
}

// A definition without an initialization system of its own is initialized by solving its ordinary
// equations.
int solve_initialization_system(rte_t* rte) {
  return model_of(rte).initialize ? call<&TestModel::initialize>(rte)
                                  : call<&TestModel::equations>(rte);
}

int event_indicators(rte_t* rte, rte_real_t** indicators) {
  return call<&TestModel::event_indicators>(rte, *indicators);
}

// Every nominal is preset to 1, so the definition's callback needs to set only those that differ.
int state_nominals(rte_t* rte, rte_real_t* nominals, std::size_t nx) {
  std::fill_n(nominals, nx, 1.0);
  return call<&TestModel::state_nominals>(rte, nominals);
}

// Lays the strings out as parameters, then w, then wp with as many entries as w. With 2 parameters
// and 3 variables, w starts at 2, wp at 5, and n is 8.
void partition_strings(const TestModel& model, rte_z_strings_t& strings) {
  const std::size_t parameters = model.n_string_parameters;
  const std::size_t variables = model.n_strings;
  strings.offs = {.w = parameters, .wp = parameters + variables};
  strings.nums = {.pi = parameters, .w = variables, .wp = variables};
  strings.n = parameters + 2 * variables;
}

// The importer's logger has C variadic arguments, so they are captured as a va_list here before
// being passed on to the unit that the environment pointer names.
void record_message(fmi2ComponentEnvironment unit, fmi2String, fmi2Status, fmi2String,
                    fmi2String format, ...) {
  std::va_list values;
  va_start(values, format);
  static_cast<TestUnit*>(unit)->record(format, values);
  va_end(values);
}

}  // namespace

// The environment pointer in `functions` is `this`, so the object must stay at its address while
// the component exists. The definition and the callbacks are set before instantiation, as the
// model functions look both up.
TestUnit::TestUnit(TestModel definition, fmi2Type type, const char* resource_location,
                   const char* name)
    : model(std::move(definition)),
      functions{record_message, std::calloc, std::free, nullptr, this} {
  component_ =
      fmi2_instantiate(name, type, kTestGuid, resource_location, &functions, fmi2False, fmi2True);
}

TestUnit::~TestUnit() { fmi2_free_instance(component_); }

void TestUnit::record(const char* format, std::va_list values) {
  std::array<char, 2000> line;
  vprint_to(line, format, values);
  log.append(line.data()).push_back('\n');
}

// Runs the FMI initialization sequence and stops at the first status other than fmi2OK, so a
// warning ends it too. After initialization a model exchange unit is in event mode and must still
// iterate its events to reach continuous time mode; a co-simulation unit is ready at once.
fmi2Status TestUnit::initialize(double start_time) {
  fmi2Status status = fmi2_setup_experiment(c(), fmi2False, 0.0, start_time, fmi2False, 0.0);
  if (status == fmi2OK) status = fmi2_enter_initialization_mode(c());
  if (status == fmi2OK) status = fmi2_exit_initialization_mode(c());
  if (status != fmi2OK) return status;
  return static_cast<fmi2_me_t*>(c())->fmu_type == fmi2ModelExchange ? finish_event() : fmi2OK;
}

fmi2Status TestUnit::handle_event() {
  const fmi2Status status = fmi2_enter_event_mode(c());
  return status == fmi2OK ? finish_event() : status;
}

// Expects the unit in event mode. At least one update runs, and updates repeat until the unit asks
// for no more; event_info then keeps the result of the last one.
fmi2Status TestUnit::finish_event() {
  do {
    const fmi2Status status = fmi2_new_discrete_state(c(), &event_info);
    if (status != fmi2OK) return status;
  } while (event_info.newDiscreteStatesNeeded);
  return fmi2_enter_continuous_time_mode(c());
}

// Any status but fmi2OK gives NAN, which compares unequal to every number, so a failed read cannot
// pass for an expected value.
double TestUnit::get(fmi2ValueReference vr) const {
  double value = 0.0;
  return fmi2_get_real(c(), &vr, 1, &value) == fmi2OK ? value : NAN;
}

fmi2Status TestUnit::set(fmi2ValueReference vr, double value) const {
  return fmi2_set_real(c(), &vr, 1, &value);
}

}  // namespace tarnwick::test

// The model, as the runtime sees it.
namespace tarnwick {

using test::call;
using test::TestModel;

const OptionNames fmi_runtime_options_map_names = test::kOptionMap.first;
const OptionReferences fmi_runtime_options_map_vrefs = test::kOptionMap.second;
const int fmi_runtime_options_map_length = test::kOptionCount;

int rte_new(rte_t** rte, rte_callbacks_t* rte_callbacks) {
  // The definition is needed to size the instance, so it is looked up before rte_init, through the
  // callbacks already stored in *rte.
  const TestModel& m = test::model_of(*rte);
  const int n_switches = static_cast<int>(m.relations.size());
  // The argument list of rte_init has no string counts; they are set in the instance itself
  // beforehand.
  test::partition_strings(m, (*rte)->z_t.strings);
  rte_init(rte, test::kTestGuid,                                                          //
           1, 0, test::kOptionCount + m.n_parameters, 0, 0, 0, m.n_dependent_parameters,  // Real.
           0, 0, 0, 0, 0, 0, 0,  // Integer.
           0, 0, 0, 0, 0, 0, 0,  // Boolean.
           m.n_states, m.n_states, m.n_inputs, m.n_algebraics, m.n_discrete_reals, m.n_integers,
           m.n_integer_inputs, m.n_booleans, m.n_boolean_inputs, n_switches, /*n_sw_init=*/0,
           m.n_blocks, m.n_init_blocks, /*n_asserts=*/1, /*n_initial_relations=*/0, nullptr,
           n_switches, m.relations.data(), m.n_dynamic_state_sets, /*scaling_method=*/0,
           m.n_external_objects, /*homotopy_block=*/0, rte_callbacks);
  // The argument types of each `call` instantiation are deduced from the function pointer type
  // expected here. The functions passed by name adapt arguments or add defaults before they
  // forward.
  rte_model_init(*rte, call<&TestModel::directional_derivative>, call<&TestModel::equations>,
                 test::event_indicators, test::state_nominals, test::solve_initialization_system,
                 test::start_values, call<&TestModel::dependent_parameters>,
                 call<&TestModel::next_time_event>, call<&TestModel::update_old>);
  rte_init_delay_if(*rte, m.n_delays, m.n_spatial_distributions, call<&TestModel::init_delays>,
                    call<&TestModel::sample_delays>);
  // The definition's create callback comes last, when the instance is set up, and its result
  // becomes that of rte_new.
  return call<&TestModel::create>(*rte);
}

const char* rte_get_model_identifier() { return "TestModel"; }

// Just one library name resolves, so tests can reach both the found and the not found case.
const char* rte_get_library_location(const char* library_name) {
  return std::string_view(library_name) == "Known" ? "/libraries/Known" : nullptr;
}

// Switch 0 alone has an expression text; other indices give an empty string, not null.
const char* model_retrieve_event_expression_from_switch(int switch_index) {
  return switch_index == 0 ? "x > 0" : "";
}

void model_propagate_fmi_parameters(rte_t*, rte_real_t, rte_real_t, rte_real_t, rte_real_t) {}

int model_destruct_external_objects(rte_t* rte) {
  return call<&TestModel::destruct_external_objects>(rte);
}

}  // namespace tarnwick

// Describes the model to the runtime, and creates its instances.
#include "model/Tarnwick_base.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "model/blocks.h"
#include "model/dormancy_table.h"
#include "model/functions/globals.h"
#include "model/relations.h"
#include "model/sequences.h"

namespace tarnwick {

using namespace model;

namespace {

constexpr std::array DAE_initial_relations{-1};  // A filler; there are none.

// The kind of test of each relation, in the order of kRelations. That order also numbers the
// switches in model_retrieve_event_expression_from_switch and the event indicators, so the three
// must stay in step.
constexpr auto DAE_relations = [] {
  std::array<int, N_relations> kinds{};
  std::ranges::transform(kRelations, kinds.begin(), &Relation::test);
  return kinds;
}();

// A leading underscore is the one mark that tells an option of the runtime from a variable of the
// model.
constexpr bool is_runtime_option(const Variable& variable) { return variable.name[0] == '_'; }

constexpr int kOptionCount = std::ranges::count_if(kVariables, is_runtime_option);

// Two parallel arrays: names[i] goes with vrefs[i]. Only the first kOptionCount entries are
// filled.
struct OptionMap {
  OptionNames names{};
  OptionReferences vrefs{};
};

constexpr OptionMap kOptionMap = [] {
  OptionMap map;
  int count = 0;
  for (const Variable& variable : kVariables) {
    if (!is_runtime_option(variable)) continue;
    map.names[count] = variable.name;
    // The count rises after the second store, so the name and its reference land at the same
    // index. The tanks share the options, so the reference is taken for one tank only.
    map.vrefs[count++] = variable.value_reference(kTankVl);
  }
  return map;
}();

// Compares the names as text; as plain pointers, they would be ordered by address. The map follows
// the order of kVariables, so an option placed out of order there stops the build.
static_assert(std::is_sorted(kOptionMap.names.begin(), kOptionMap.names.begin() + kOptionCount,
                             std::less<std::string_view>()));

// The caller must have allocated *rte already, as the string offsets are written into it before
// rte_init runs. The long run of counts is matched by position alone, so two that are swapped
// would still compile.
int lay_out_instance(rte_t** rte, rte_callbacks_t* rte_callbacks) {
  rte_z_offset_strings(&(*rte)->z_t);
  return rte_init(
      rte, kGuid,  //
      N_real_ci, N_real_cd, N_real_pi, N_real_pi_s, N_real_pi_f, N_real_pi_e, N_real_pd,
      N_integer_ci, N_integer_cd, N_integer_pi, N_integer_pi_s, N_integer_pi_f, N_integer_pi_e,
      N_integer_pd,  //
      N_boolean_ci, N_boolean_cd, N_boolean_pi, N_boolean_pi_s, N_boolean_pi_f, N_boolean_pi_e,
      N_boolean_pd,                                             //
      N_real_dx, N_real_x, N_real_u, N_real_w, N_real_d,        //
      N_integer_d, N_integer_u, N_boolean_d, N_boolean_u,       //
      /*n_sw=*/N_relations, /*n_sw_init=*/N_initial_relations,  //
      N_dae_blocks, N_dae_init_blocks, N_asserts,               //
      N_initial_relations, DAE_initial_relations.data(), N_relations, DAE_relations.data(),
      N_dynamic_state_sets, Scaling_method, N_ext_objs, Homotopy_block, rte_callbacks);
}

// A null entry marks a block that could not be created. Both lists are searched, for the
// simulation and for the initialization.
bool has_all_blocks(const rte_t* rte) {
  const auto exists = [](const auto& block) { return block != nullptr; };
  return std::ranges::all_of(rte->dae_block_residuals, exists) &&
         std::ranges::all_of(rte->dae_init_block_residuals, exists);
}

}  // namespace

const OptionNames fmi_runtime_options_map_names = kOptionMap.names;
const OptionReferences fmi_runtime_options_map_vrefs = kOptionMap.vrefs;
const int fmi_runtime_options_map_length = kOptionCount;

// Fails only when memory runs out.
int rte_new(rte_t** rte, rte_callbacks_t* rte_callbacks) {
  if (lay_out_instance(rte, rte_callbacks) != 0) return -1;
  // The blocks are added to the instance that rte_init has laid out, and their success is read
  // from the instance itself afterwards.
  model_add_blocks(rte);
  model_init_add_blocks(rte);
  if (!has_all_blocks(*rte)) return -1;
  rte_model_init(*rte, model_ode_derivatives_dir_der, model_ode_derivatives,
                 model_ode_event_indicators, model_ode_state_nominals, model_ode_initialize,
                 model_init_eval_independent, model_init_eval_dependent, model_ode_next_time_event,
                 model_ode_update_old);
  // With no delays, the two callbacks registered here have nothing to do.
  rte_init_delay_if(*rte, /*n_delays=*/0, /*n_spatialdists=*/0, model_init_delay,
                    model_sample_delay);
  (*rte)->globals = std::make_shared<model_globals_t>();
  rte_log_node((*rte)->log.get(), logInfo, "RTERuntime",
               "Using mathematical functions with domain checks.");
  return 0;
}

// Lays the partitions end to end, with n as the running total. With counts of 2, 0 and 3 in the
// first three, they start at 0, 2 and 2, and the next one at 5. An empty partition shares its
// offset with its successor. After the loop, n is the size of the whole store.
int rte_z_offset_strings(rte_z_t* z) {
  using Offsets = rte_z_offsets_t;
  rte_z_strings_t& strings = z->strings;
  strings.nums = kStringCounts;
  strings.n = 0;
  for (const auto partition : {&Offsets::ci, &Offsets::cd, &Offsets::pi, &Offsets::ps, &Offsets::pf,
                               &Offsets::pe, &Offsets::pd, &Offsets::w, &Offsets::wp}) {
    strings.offs.*partition = strings.n;
    strings.n += strings.nums.*partition;
  }
  return 0;
}

// Goes through the tanks twice: the workbooks of all tanks are destroyed before the first table
// is.
int model_destruct_external_objects(rte_t* rte) {
  for (const Tank& tank : tanks_of(rte)) destroy_workbook(tank);
  for (const Tank& tank : tanks_of(rte)) destroy_table(tank);
  return 0;
}

// An index outside the relations gives an empty text, so a caller can print the result without a
// test for null.
const char* model_retrieve_event_expression_from_switch(int switch_index) {
  return switch_index >= 0 && switch_index < N_relations ? kRelations[switch_index].text : "";
}

const char* rte_get_model_identifier() { return kModelIdentifier; }

const char* rte_get_library_location(const char* /*library_name*/) { return nullptr; }

void model_propagate_fmi_parameters(rte_t*, rte_real_t, rte_real_t, rte_real_t, rte_real_t) {}

// Both branches leave the array untouched, so the nominals stay as the caller set them.
int model_ode_state_nominals(rte_t* rte, rte_real_t* nominals, std::size_t n) {
  return rte->is_initialized != 0 ? model_ode_state_nominals_post_init(rte, nominals, n)
                                  : model_ode_state_nominals_pre_init(rte, nominals, n);
}

int model_ode_state_nominals_pre_init(rte_t*, rte_real_t*, std::size_t) { return 0; }
int model_ode_state_nominals_post_init(rte_t*, rte_real_t*, std::size_t) { return 0; }
int model_init_delay(rte_t*) { return 0; }
int model_sample_delay(rte_t*) { return 0; }
int model_ode_next_time_event(rte_t*, rte_time_event_t*) { return 0; }
int model_ode_derivatives_dir_der(rte_t*) { return 0; }

}  // namespace tarnwick

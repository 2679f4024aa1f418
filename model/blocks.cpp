// Registers the blocks and answers their solvers, by the protocol of rte/blocks/block_modes.h.
#include "model/blocks.h"

#include <algorithm>
#include <utility>

#include "rte/blocks/block_modes.h"
#include "rte/support/log.h"

namespace tarnwick::model {
namespace {

// Connects the table of equation blocks to the runtime's solvers. A block's position in the table
// is its index, and this picks its callback instance, its label and its record in either system's
// array. A solver calls back with a mode, and the callback either evaluates the equations for the
// solver's x or answers a question about the block's variables. Solving starts from the other end,
// where a tank and a family lead to the index and so to the record. The unknowns live in the
// tank's variables, so each evaluation at a new x overwrites them there. Registration must come
// before solving.
struct Block {
  TankId tank;
  const BlockFamily& family;
  const char* label;
  const char* init_label;
};

// The order is shared by both systems and by the callbacks, so a row that moves takes a new index
// everywhere. Labels count from 1 and indices from 0: the inner radius block of tank_ml has index
// 5 and label "6".
constexpr std::array<Block, N_dae_blocks> kBlocks{{
    {kTankVl, kInnerRadius, "1", "(init)1"},
    {kTankVl, kSurfaceTemperature, "2", "(init)2"},
    {kTankVr, kRadiusAndLength, "3", "(init)3"},
    {kTankVr, kSurfaceTemperature, "4", "(init)4"},
    {kTankMl, kRemainingMass, "5", "(init)5"},
    {kTankMl, kInnerRadius, "6", "(init)6"},
    {kTankMl, kSurfaceTemperature, "7", "(init)7"},
    {kTankMr, kRemainingMass, "8", "(init)8"},
    {kTankMr, kRadiusAndLength, "9", "(init)9"},
    {kTankMr, kSurfaceTemperature, "10", "(init)10"},
}};

// The index is that of kBlocks in both arrays. The result is null where the block was not created.
rte_block_residual_t* record_of(rte_t* rte, System system, std::size_t index) {
  const bool is_simulation = system == System::kSimulation;
  return (is_simulation ? rte->dae_block_residuals : rte->dae_init_block_residuals)[index].get();
}

// Only a lower bound is tested, and only if the solver options enforce bounds. A value equal to
// the minimum does not violate it, and neither does NaN, for which the comparison is false.
bool violates_bound(const Tank& tank, VariableRef unknown, double value) {
  const std::optional<double>& min = unknown->attributes.min;
  return tank.rte()->options.block_solver_options.enforce_bounds_flag != 0 && min && value < *min;
}

void log_bound(const Tank& tank, VariableRef unknown, rte_log_category_t category, const char* type,
               const char* message) {
  // The filter comes first, so that the variable's full name is not built for a message that the
  // log would drop.
  rte_log_t* log = tank.rte()->log.get();
  if (!log_passes(log, category)) return;
  rte_log_node(log, category, type, "<message:%s>", message + unknown->full_name(tank.id()));
}

// A value out of bounds is reported, but stored as it is.
void store_unknowns(const BlockFamily& family, const Tank& tank, const double* x) {
  for (const VariableRef unknown : family.unknowns) {
    if (violates_bound(tank, unknown, *x)) {
      log_bound(tank, unknown, logWarning, "LBoundExceeded", "Out of bounds for variable ");
    }
    // x advances with the loop, so its entries must be in the order of family.unknowns.
    tank.value(unknown) = *x++;
  }
}

// Changes only the answer given to the solver. The tank's own variable keeps its value until the
// solver's x is stored.
double current_value_within_bounds(const Tank& tank, VariableRef unknown) {
  if (!violates_bound(tank, unknown, tank.value(unknown))) return tank.value(unknown);
  log_bound(tank, unknown, logInfo, "LBoundSaturation", "Resetting initial value for variable ");
  return *unknown->attributes.min;
}

// What a request asks about one variable; nothing if the runtime's preset is to stay.
std::optional<double> answer_about(VariableRef variable, const Tank& tank, int mode) {
  const Start& start = variable->start;
  switch (mode) {
    case RTE_BLOCK_MODE_INITIALIZE:
      return current_value_within_bounds(tank, variable);
    case RTE_BLOCK_MODE_NOMINAL:
      return variable->attributes.nominal;
    case RTE_BLOCK_MODE_MIN:
      return variable->attributes.min;
    case RTE_BLOCK_MODE_START:
      return start.given ? std::optional(start.of[tank.id()]) : std::nullopt;
    case RTE_BLOCK_MODE_START_SET:
      return start.given ? std::optional(RTE_TRUE) : std::nullopt;
    case RTE_BLOCK_MODE_VALUE_REFERENCE:
    case RTE_BLOCK_MODE_SOLVED_REAL_VALUE_REFERENCE:
      return variable->value_reference(tank.id());
    default:
      return std::nullopt;
  }
}

// Entry i of x belongs to variable i. An entry without an answer is not written, which is how the
// runtime's preset survives, for instance where a variable has no start value.
void answer_about(std::span<const VariableRef> variables, const Tank& tank, int mode, double* x) {
  for (std::size_t i = 0; i < variables.size(); ++i) {
    if (const auto answer = answer_about(variables[i], tank, mode)) x[i] = *answer;
  }
}

// The order matters: the torn variables follow from the unknowns, and the residuals are taken when
// both are up to date. With the switch bit set, x is not stored, and the equations are evaluated
// at the unknowns that the tank already holds. The residual array is written only if the residual
// bit is set.
void evaluate(const BlockFamily& family, const Tank& tank, const double* x, double* residual,
              int mode) {
  const bool turn_switches = (mode & RTE_BLOCK_MODE_UPDATE_SWITCHES) != 0;
  if (!turn_switches) store_unknowns(family, tank, x);
  family.evaluate_torn(tank, turn_switches);
  if ((mode & RTE_BLOCK_MODE_RESIDUAL) != 0) family.residuals(tank, residual);
}

void respond(rte_t* rte, System system, std::size_t index, double* x, double* residual, int mode) {
  const BlockFamily& family = kBlocks[index].family;
  const Tank tank(rte, kBlocks[index].tank);
  // Evaluation is requested by bits, which may come together with the switch bit, so they are
  // tested with a mask. The questions below are matched as whole values.
  if ((mode & (RTE_BLOCK_MODE_RESIDUAL | RTE_BLOCK_MODE_WRITE_SOLUTION)) != 0) {
    evaluate(family, tank, x, residual, mode);
    return;
  }
  switch (mode) {
    case RTE_BLOCK_MODE_SOLVED_REAL_VALUE_REFERENCE:
      answer_about(family.torn, tank, mode, x);
      break;
    case RTE_BLOCK_MODE_ACTIVE_SWITCH_INDEX:
    case RTE_BLOCK_MODE_DIRECTLY_ACTIVE_SWITCH_INDEX:
      // A block without a switch of its own leaves x as it is.
      if (family.own_switch) x[0] = switch_index(tank, *family.own_switch);
      break;
    case RTE_BLOCK_MODE_EQUATION_NOMINAL_AUTO:
      // The magnitudes go out through the residual array, one for each residual, and so does the
      // Jacobian matrix below.
      family.magnitudes(tank, residual);
      break;
    case RTE_BLOCK_MODE_EVALUATE_JACOBIAN:
      if (family.negated_jacobian == nullptr) break;
      family.negated_jacobian(tank, *record_of(rte, system, index), residual);
      break;
    default:
      // Every other question is about the unknowns. A mode that answer_about does not know leaves
      // x untouched.
      answer_about(family.unknowns, tank, mode, x);
  }
}

// A block function is not told which block it is, so each block needs one of its own. None fails: a
// numerical problem shows as a domain warning and a residual that is not finite.
template <System system, std::size_t index>
int dae_block(rte_t* rte, double* x, double* residual, int mode) {
  respond(rte, system, index, x, residual, mode);
  return 0;
}

void add_block(rte_t* rte, System system, int index, rte_block_residual_func_t function) {
  const Block& block = kBlocks[index];
  const bool is_simulation = system == System::kSimulation;
  // The presence of a Jacobian function is what makes a block linear. It selects the linear solver
  // and declares parameter variability, which holds only as long as that function reads nothing
  // but parameters.
  const bool is_linear = block.family.negated_jacobian != nullptr;
  const int n = static_cast<int>(block.family.unknowns.size());
  const int n_sr = static_cast<int>(block.family.torn.size());
  const int n_sw = block.family.own_switch ? 1 : 0;
  const auto add = is_simulation ? rte_dae_add_equation_block : rte_dae_init_add_equation_block;
  add(rte, function, /*dF=*/nullptr, /*J=*/nullptr, /*J_structure=*/nullptr, n, n_sr, /*n_dr=*/0,
      /*n_nr=*/0, /*n_dinr=*/0, /*n_nrt=*/0, /*n_str=*/0, n_sw, /*n_disw=*/n_sw,
      is_linear ? RTE_PARAMETER_VARIABILITY : RTE_CONTINUOUS_VARIABILITY,
      /*attribute_variability=*/0, is_linear ? RTE_LINEAR_SOLVER : RTE_KINSOL_SOLVER, index,
      is_simulation ? block.label : block.init_label, /*parent_index=*/-1);
}

// The fold over the comma operator runs from left to right, so the blocks are added in the order
// of their indices.
template <System system, std::size_t... index>
void add_blocks(rte_t* rte, std::index_sequence<index...>) {
  (add_block(rte, system, index, dae_block<system, index>), ...);
}

}  // namespace

void model_add_blocks(rte_t** rte) {
  add_blocks<System::kSimulation>(*rte, std::make_index_sequence<N_dae_blocks>());
}

// The initialization system reads the same table, so N_dae_init_blocks must not exceed its size.
void model_init_add_blocks(rte_t** rte) {
  add_blocks<System::kInitialization>(*rte, std::make_index_sequence<N_dae_init_blocks>());
}

int solve(const BlockFamily& family, const Tank& tank, System system) {
  // Families are told apart by address, so the caller must pass the shared object itself and not a
  // copy. If the tank has no such block, the search ends at the table's end, whose index belongs
  // to no record.
  const auto block = std::ranges::find_if(
      kBlocks, [&](const Block& b) { return b.tank == tank.id() && &b.family == &family; });
  return rte_solve_block_residual(record_of(tank.rte(), system, block - kBlocks.begin()));
}

}  // namespace tarnwick::model

// Turns the value references that a block reports into indices of current and previous values.
#include "rte/blocks/bridge/block_tables.h"

#include <algorithm>
#include <vector>

#include "rte/instance/instance.h"
#include "rte/instance/try_point.h"
#include "rte/support/value_reference.h"

namespace tarnwick {
namespace {

using Block = rte_block_residual_t;
using Table = std::vector<rte_int_t>;

// The block answers in reals.
Table request_table(const Block& block, int length, int mode) {
  // The block writes its answer into the argument that otherwise carries x, which is why the
  // residual pointer can be null. The result code is ignored: when the block leaves the array
  // untouched, the table is all zeros.
  std::vector<rte_real_t> answer(length);
  block.F(block.rte, answer.data(), nullptr, mode);
  Table table(length);
  std::ranges::transform(answer, table.begin(), to_int);
  return table;
}

// Entry i of the result belongs to reference i. Tables made from the same references can therefore
// be walked with one common index, as the discrete updates do.
Table table_of(const Table& references, const auto& entry_for) {
  Table table(references.size());
  std::ranges::transform(references, table.begin(), entry_for);
  return table;
}

// A variable of a type without previous values is its own, and so never differs from it.
int previous_value_index(const rte_t& rte, rte_value_reference reference) {
  // Current and previous values lie in sections of equal layout, so the distance between the
  // sections leads from one to the other. If the current reals start at 10 and the previous ones
  // at 50, index 12 gives 12 + 50 - 10 = 52.
  const int index = rte_get_index_from_value_ref(reference);
  switch (rte_get_type_from_value_ref(reference)) {
    case RTE_REAL:
      return index + rte.offs_pre_real_d - rte.offs_real_d;
    case RTE_INTEGER:
      return index + rte.offs_pre_integer_d - rte.offs_integer_d;
    case RTE_BOOLEAN:
      return index + rte.offs_pre_boolean_d - rte.offs_boolean_d;
    default:
      return index;
  }
}

// The references are kept beside the indices because log messages name variables by reference.
// Switches are reported as indices right away and need no conversion.
void fetch_computed_variables(Block& block) {
  block.value_references = request_table(block, block.n, RTE_BLOCK_MODE_VALUE_REFERENCE);
  block.sr_vref = request_table(block, block.n_sr, RTE_BLOCK_MODE_SOLVED_REAL_VALUE_REFERENCE);
  block.nr_vref = request_table(block, block.n_nr, RTE_BLOCK_MODE_NON_REAL_VALUE_REFERENCE);
  block.str_vref = request_table(block, block.n_str, RTE_BLOCK_MODE_STRING_VALUE_REFERENCE);
  block.sw_index = request_table(block, block.n_sw, RTE_BLOCK_MODE_ACTIVE_SWITCH_INDEX);
  block.dr_vref = request_table(block, block.n_dr, RTE_BLOCK_MODE_DISCRETE_REAL_VALUE_REFERENCE);

  block.nr_index = table_of(block.nr_vref, rte_get_index_from_value_ref);
  block.str_index = table_of(block.str_vref, rte_get_index_from_value_ref);
  block.dr_index = table_of(block.dr_vref, rte_get_index_from_value_ref);

  const rte_t& rte = *block.rte;
  const auto previous = [&](rte_int_t reference) { return previous_value_index(rte, reference); };
  block.nr_pre_index = table_of(block.nr_vref, previous);
  block.dr_pre_index = table_of(block.dr_vref, previous);
  const rte_z_offsets_t& strings = rte.z_t.strings.offs;
  // Strings have a store and offsets of their own. This starts from str_index, which must
  // therefore be filled first. With w at 4 and wp at 9, index 6 becomes 11.
  block.str_pre_index = table_of(block.str_index, [&](rte_int_t index) {
    return index + static_cast<int>(strings.wp - strings.w);
  });
}

void fetch_direct_influences(Block& block) {
  // Only the indices derived from these references are kept, so the references themselves stay
  // local.
  const Table non_reals =
      request_table(block, block.n_direct_nr, RTE_BLOCK_MODE_DIRECT_NON_REAL_VALUE_REFERENCE);
  block.sw_direct_index =
      request_table(block, block.n_direct_sw, RTE_BLOCK_MODE_DIRECTLY_ACTIVE_SWITCH_INDEX);
  block.nr_direct_index = table_of(non_reals, rte_get_index_from_value_ref);

  // The loop below appends, so without this a second fetch would double the list.
  block.bool_direct_index.clear();
  for (const rte_int_t reference : non_reals) {
    if (rte_get_type_from_value_ref(reference) != RTE_BOOLEAN) continue;
    block.bool_direct_index.push_back(rte_get_index_from_value_ref(reference));
  }
  // The number of directly used Booleans is not asked of the block but follows from the types of
  // the references.
  block.n_direct_bool = static_cast<int>(block.bool_direct_index.size());
}

}  // namespace

bool fetch_block_tables(rte_block_residual_t& block) {
  // The body returns 0 itself, so any other result means that the model raised an error on the
  // way. Some tables may then be filled and others not, and has_tables stays false.
  const int result = guarded(block.rte, [&] {
    fetch_computed_variables(block);
    fetch_direct_influences(block);
    // The preset here is 1 and not 0, so a block that gives no nominal values has its discrete
    // reals compared on a scale of 1.
    block.discrete_nominals.assign(block.n_dr, 1.0);
    block.F(block.rte, block.discrete_nominals.data(), nullptr,
            RTE_BLOCK_MODE_DISCRETE_REAL_NOMINAL);
    return 0;
  });
  block.has_tables = result == 0;
  return block.has_tables;
}

}  // namespace tarnwick

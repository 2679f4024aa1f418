// Saves, restores and serializes the solver states of the simulation blocks.
#include "rte/blocks/bridge/block_states.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "rte/blocks/bridge/block_residual.h"
#include "rte/instance/instance.h"

namespace tarnwick {
namespace {

using State = rte_save_block_state_t;

// Calls `visit` with each saved array of the given states and solvers, in serialized order.
void for_each_array(const auto& visit, auto&... owners) {
  // With one owner this visits its arrays in turn. With two, each call gets the same member of
  // both, the source's first. The order of these lines is also the order of the bytes in a
  // serialized state, so moving a line makes images that were written earlier read back into the
  // wrong arrays.
  visit(owners.last_accepted_x...);
  visit(owners.x...);
  visit(owners.nominal...);
  visit(owners.min...);
  visit(owners.max...);
  visit(owners.residual_nominal...);
  visit(owners.initial...);
  visit(owners.start_set...);
  visit(owners.unbounded...);
  visit(owners.value_references...);
}

// Copies in place, since solvers keep views of their arrays.
void copy_arrays(const auto& source, auto& destination) {
  // Nothing here compares lengths: as many elements are written as the source has, so both sides
  // must have been sized for the same number of iteration variables. A resize would be no
  // substitute, since it could move the array away from the views that point to it.
  for_each_array([](const auto& from, auto& to) { std::ranges::copy(from, to.begin()); }, source,
                 destination);
}

bool is_newton(const State& state) { return state.solver_type == RTE_KINSOL_SOLVER; }

// A record of the block's size and kind, still without Newton states.
State blank_state(const rte_block_solver_t& solver) {
  // The two flags keep their defaults of 0 until a save or a read fills them in. Each array gets
  // solver.n zeros, so that later copies and reads need only overwrite.
  State state{.n_ivs = solver.n, .solver_type = solver.solver_type};
  for_each_array([&](auto& array) { array.resize(solver.n); }, state);
  return state;
}

BlockStates allocate_states(const rte_t& rte) {
  // The list is built apart from the caller's, so that running out of memory halfway leaves the
  // caller's states as they were.
  BlockStates states;
  for (const auto& block : rte.dae_block_residuals) {
    const rte_block_solver_t* solver = block->block_solver.get();
    State& state = states.emplace_back(blank_state(*solver));
    if (!is_newton(state)) continue;
    // The two Newton states need storage of their own, because a save fills both and they may
    // differ: one belongs to the last completed step, the other to the present moment.
    state.kinsol_state.reset(rte_kinsol_solver_saved_state_new(solver));
    state.kinsol_state_current.reset(rte_kinsol_solver_saved_state_new(solver));
  }
  return states;
}

// The record must already have the solver's size and kind, and for a Newton block both of its
// Newton states, since nothing is allocated here.
void save(const rte_block_solver_t& solver, State& state) {
  state.at_event = solver.at_event;
  state.init = solver.init;
  copy_arrays(solver, state);
  if (!is_newton(state)) return;
  rte_kinsol_copy_saved_state(&solver, &state_at_last_step(&solver), state.kinsol_state.get());
  rte_kinsol_solver_save_state(&solver, state.kinsol_state_current.get());
}

// This mirrors save() with source and destination exchanged. The size and kind are not written
// back, as the states must already fit the block.
void restore(const State& state, rte_block_residual_t& block) {
  rte_block_solver_t& solver = *block.block_solver;
  solver.at_event = state.at_event;
  // The block and its solver each keep a flag for the first solve, and one saved value sets both
  // so that they agree.
  block.init = solver.init = state.init;
  copy_arrays(state, solver);
  if (!is_newton(state)) return;
  rte_kinsol_copy_saved_state(&solver, state.kinsol_state.get(), &state_at_last_step(&solver));
  rte_kinsol_restore_state_set(&solver, state.kinsol_state_current.get());
}

// Any change to this order needs the same change in read_state(). The size calculation runs this
// function too and so follows by itself.
void write_state(const State& state, ByteWriter& writer) {
  writer.write<std::int32_t>(state.at_event);
  writer.write<std::int32_t>(state.init);
  writer.write<std::int32_t>(state.n_ivs);
  writer.write<std::int32_t>(state.solver_type);
  for_each_array([&](const auto& array) { writer.write_all(array); }, state);
  if (!is_newton(state)) return;
  rte_kinsol_solver_serialize_saved_state(&writer, state.kinsol_state.get(), state.n_ivs);
  rte_kinsol_solver_serialize_saved_state(&writer, state.kinsol_state_current.get(), state.n_ivs);
}

// The handle takes over whatever the reading function hands out through the pointer. If that
// leaves the pointer null, the handle is empty.
NewtonStateHandle read_newton_state(ByteReader& reader, int n) {
  rte_kinsol_solver_reset_t* state = nullptr;
  rte_kinsol_solver_deserialize_saved_state(&reader, &state, n);
  return NewtonStateHandle(state);
}

// Sizes come from the live solver; the image only has to agree with them.
State read_state(ByteReader& reader, const rte_block_solver_t& solver) {
  State state = blank_state(solver);
  // Both flags are held as integers, but only 0 and 1 are accepted from an image.
  state.at_event = reader.read_within<std::int32_t>(0, 1);
  state.init = reader.read_within<std::int32_t>(0, 1);
  reader.expect<std::int32_t>(state.n_ivs);
  reader.expect<std::int32_t>(state.solver_type);
  for_each_array([&](auto& array) { reader.read_all(array); }, state);
  if (is_newton(state)) {
    state.kinsol_state = read_newton_state(reader, state.n_ivs);
    state.kinsol_state_current = read_newton_state(reader, state.n_ivs);
  }
  return state;
}

}  // namespace

// Lists of different lengths are unequal, so an empty list fits only an instance without
// simulation blocks. That is how the first save into a fresh list comes to allocate it.
bool block_states_fit(const rte_t* rte, const BlockStates& states) {
  return std::ranges::equal(
      states, rte->dae_block_residuals, [](const State& state, const auto& block) {
        return state.n_ivs == block->n && state.solver_type == block->block_solver->solver_type;
      });
}

void rte_get_block_residual_states(const rte_t* rte, BlockStates* states) {
  if (!block_states_fit(rte, *states)) *states = allocate_states(*rte);
  for (std::size_t i = 0; i < states->size(); ++i) {
    save(*rte->dae_block_residuals[i]->block_solver, (*states)[i]);
  }
}

void rte_set_block_residual_states(rte_t* rte, const BlockStates* states) {
  // The list's length drives the loop and indexes the instance's blocks, so a list longer than
  // theirs would read past the end.
  for (std::size_t i = 0; i < states->size(); ++i) {
    restore((*states)[i], *rte->dae_block_residuals[i]);
  }
  // The bounds and scales that one initialization has found may be wrong for the next.
  for (const auto& block : rte->dae_init_block_residuals) {
    // A block whose init is still 1 has not finished a first solve and so has nothing to forget.
    if (block->init == 0) block->needs_new_solver = true;
  }
  drop_all_factorizations(rte);
}

// Assigning an empty list destroys the records together with the Newton states that they own.
void rte_free_block_residual_states(const rte_t*, BlockStates* states) { *states = BlockStates(); }

void rte_serialize_block_residuals(const rte_t*, const BlockStates* states, ByteWriter* position) {
  position->write(static_cast<std::int32_t>(states->size()));
  for (const State& state : *states) write_state(state, *position);
}

void rte_deserialize_block_residuals(const rte_t* rte, ByteReader* position, BlockStates* states) {
  // The number of blocks is checked against the instance before the old records are dropped.
  position->expect(static_cast<std::int32_t>(rte->dae_block_residuals.size()));
  states->clear();
  for (const auto& block : rte->dae_block_residuals) {
    states->push_back(read_state(*position, *block->block_solver));
  }
}

int rte_get_block_residual_states_size(const rte_t*, const BlockStates* states, std::size_t* size) {
  // The records are written to a temporary writer just to count their bytes, so the size cannot
  // drift away from the format.
  ByteWriter counter;
  for (const State& state : *states) write_state(state, counter);
  *size += counter.size();
  return 0;
}

}  // namespace tarnwick

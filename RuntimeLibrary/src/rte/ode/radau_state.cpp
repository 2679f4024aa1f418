// Saved states of the Radau IIA method. The time and the states are saved by the problem.
#include <array>
#include <cstdint>
#include <limits>
#include <span>

#include "radau5/radau5_memory.h"
#include "rte/ode/radau.h"
#include "rte/support/new_record.h"

namespace tarnwick {
namespace {

constexpr std::int32_t kDenseLinearSolver = 0;  // The block's field sparseLU.

// The order of these two tables is the order in the serialized block. Writing and reading both
// loop over them, so reordering an entry makes existing blocks unreadable without any change in
// size.
constexpr std::array kMatrices = {&radau_linsol_mem_t::jac, &radau_linsol_mem_t::e1,
                                  &radau_linsol_mem_t::e2r, &radau_linsol_mem_t::e2i};
constexpr std::array kCounters = {&radau_stats_t::nfcn,    &radau_stats_t::njac,
                                  &radau_stats_t::nsteps,  &radau_stats_t::naccpt,
                                  &radau_stats_t::nreject, &radau_stats_t::ludecomps,
                                  &radau_stats_t::lusolves};

// The size is kept so that a record can be matched to an integrator. The step proposal h is
// separate because it lives in rte_ode_radau5_t, not in the integrator's memory.
struct rte_save_ode_radau5_t : RadauHistory {
  int n = 0;
  double h = 0.0;
  radau_linsol_mem_t lin_sol;
  radau_stats_t stats;
};

rte_ode_radau5_t& record(void* integrator) { return *static_cast<rte_ode_radau5_t*>(integrator); }

radau_mem_t& memory_of(void* integrator) {
  return *static_cast<radau_mem_t*>(record(integrator).rmem.get());
}

const rte_save_ode_radau5_t& saved_record(const void* saved) {
  return *static_cast<const rte_save_ode_radau5_t*>(saved);
}

// Equal sizes are what lets copy_state and read_block work in the storage that is already there.
bool fits(void* integrator, const void* saved) {
  return integrator != nullptr && saved != nullptr &&
         saved_record(saved).n == memory_of(integrator).n;
}

// Between a memory and a saved record. Allocates nothing when their sizes agree.
template <class From, class To>
void copy_state(const From& from, To& to) {
  // The cast limits the assignment to the shared base, so the other fields of either type are left
  // alone.
  static_cast<RadauHistory&>(to) = from;
  to.n = from.n;
  to.lin_sol = from.lin_sol;
  to.stats = from.stats;
}

void save(void* integrator, rte_save_ode_radau5_t& saved) {
  copy_state(memory_of(integrator), saved);
  saved.h = record(integrator).h;
}

// read_block must take the fields in exactly this order and width. For n = 2, the four matrices
// take 128 bytes, the two pivot vectors 16 and the rest 100, together 244.
void write_block(const rte_save_ode_radau5_t& saved, ByteWriter& out) {
  out.write<std::int32_t>(saved.n);
  out.write(saved.h);
  out.write<std::int32_t>(saved.jac_is_fresh);
  out.write_all(std::array{saved.h_old, saved.erracc, saved.faccon});
  out.write<std::int32_t>(saved.new_jac_req);
  out.write_all(std::array{saved.fac1, saved.alphn, saved.betan});
  out.write(kDenseLinearSolver);
  for (const auto matrix : kMatrices) out.write_all((saved.lin_sol.*matrix).values());
  out.write_all(saved.lin_sol.ip1);
  out.write_all(saved.lin_sol.ip2);
  for (const auto counter : kCounters) out.write<std::int32_t>(saved.stats.*counter);
}

// Rows count from 1 and are 0 before the first factorization. The last entry is a sign.
void read_pivots(ByteReader& in, std::span<int> ip) {
  const auto n = static_cast<std::int32_t>(ip.size());
  // For n = 3, two rows within 0 to 3 are read and then the sign. For n = 1 there is only the
  // sign; n is at least 1, because the integrator has at least one component.
  for (int& row : ip.first(n - 1)) row = in.read_within<std::int32_t>(0, n);
  ip.back() = in.read_within<std::int32_t>(-1, 1);
}

void read_block(ByteReader& in, rte_save_ode_radau5_t& saved) {
  // The size is compared, not taken over, because the matrices and pivots of the record are
  // already allocated for it.
  in.expect<std::int32_t>(saved.n);
  in.read(saved.h);
  saved.jac_is_fresh = in.read_within<std::int32_t>(0, 1);
  for (double* field : {&saved.h_old, &saved.erracc, &saved.faccon}) in.read(*field);
  saved.new_jac_req = in.read_within<std::int32_t>(0, 1);
  for (double* shift : {&saved.fac1, &saved.alphn, &saved.betan}) in.read(*shift);
  in.expect(kDenseLinearSolver);
  for (const auto matrix : kMatrices) in.read_all((saved.lin_sol.*matrix).values());
  read_pivots(in, saved.lin_sol.ip1);
  read_pivots(in, saved.lin_sol.ip2);
  for (const auto counter : kCounters) {
    saved.stats.*counter = in.read_within(0, std::numeric_limits<std::int32_t>::max());
  }
}

}  // namespace

void* rte_new_ode_radau5_state(void* integrator) {
  // Saving at once gives the record its size and its storage, so that later saves pass the check
  // in fits and allocate nothing.
  const auto fill = [&](rte_save_ode_radau5_t& saved) { save(integrator, saved); };
  return new_record<rte_save_ode_radau5_t>(fill).release();
}

void rte_free_ode_radau5_state(void* saved) { delete static_cast<rte_save_ode_radau5_t*>(saved); }

int rte_get_ode_radau5_state(void* integrator, void* saved) {
  if (!fits(integrator, saved)) return -1;
  save(integrator, *static_cast<rte_save_ode_radau5_t*>(saved));
  return 0;
}

int rte_set_ode_radau5_state(void* integrator, const void* saved) {
  // Checked before anything is copied, so a refused record leaves the integrator as it was.
  if (!fits(integrator, saved)) return -1;
  copy_state(saved_record(saved), memory_of(integrator));
  record(integrator).h = saved_record(saved).h;
  // The time and the states are not in this record, so the next solve must fetch them from the
  // problem. The history copied above is kept, since no restart is requested.
  record(integrator).reinit_states = true;
  return 0;
}

int rte_get_ode_radau5_state_size(void*, const void* saved, std::size_t* size) {
  if (saved == nullptr) return -1;
  // A writer without a buffer only counts. Using write_block for it keeps the size in step with
  // what is written.
  ByteWriter counter;
  write_block(saved_record(saved), counter);
  *size += counter.size();
  return 0;
}

void rte_get_serialized_ode_radau5_state(void*, const void* saved, ByteWriter* position) {
  write_block(saved_record(saved), *position);
}

void rte_get_deserialized_ode_radau5_state(void* integrator, void* saved, ByteReader* position) {
  // There is no result to return, so a record that does not fit is reported through the reader,
  // and none of the block is read.
  if (position->require(fits(integrator, saved))) {
    read_block(*position, *static_cast<rte_save_ode_radau5_t*>(saved));
  }
}

}  // namespace tarnwick

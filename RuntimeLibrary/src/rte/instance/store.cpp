/*
 * Keeps the numbers of an instance in one flat vector `z`, where integers, booleans and switches
 * are reals too, and hands out pointers to its segments by offset. Copies run on whole index
 * ranges, so they rely on the order of the segments. An accepted state goes from `z` to `z_last`
 * by a save, and one of the resets brings it back. The strings live in a vector of their own,
 * which the saves and resets do not touch.
 */
#include "rte/instance/store.h"

#include <algorithm>
#include <vector>

namespace tarnwick {
namespace {

// Copies the elements from `first` up to `last` of one vector to index `to` of another or the same.
template <class T>
void copy_range(const std::vector<T>& source, std::size_t first, std::size_t last,
                std::vector<T>& destination, std::size_t to) {
  // Nothing is resized, so the destination must already reach `to + last - first`. Within one
  // vector, `to` must not lie inside the source range, as std::copy runs forwards.
  std::copy(source.begin() + first, source.begin() + last, destination.begin() + to);
}

}  // namespace

// These pointers hold only as long as `z` is not reallocated. An empty segment yields the start of
// whatever follows it, so check its length before reading.
rte_real_t* rte_get_real_ci(rte_t* rte) { return rte->z.data() + rte->offs_real_ci; }
rte_real_t* rte_get_real_cd(rte_t* rte) { return rte->z.data() + rte->offs_real_cd; }
rte_real_t* rte_get_real_pi(rte_t* rte) { return rte->z.data() + rte->offs_real_pi; }
rte_real_t* rte_get_real_pd(rte_t* rte) { return rte->z.data() + rte->offs_real_pd; }
rte_real_t* rte_get_integer_ci(rte_t* rte) { return rte->z.data() + rte->offs_integer_ci; }
rte_real_t* rte_get_integer_cd(rte_t* rte) { return rte->z.data() + rte->offs_integer_cd; }
rte_real_t* rte_get_integer_pi(rte_t* rte) { return rte->z.data() + rte->offs_integer_pi; }
rte_real_t* rte_get_integer_pd(rte_t* rte) { return rte->z.data() + rte->offs_integer_pd; }
rte_real_t* rte_get_boolean_ci(rte_t* rte) { return rte->z.data() + rte->offs_boolean_ci; }
rte_real_t* rte_get_boolean_cd(rte_t* rte) { return rte->z.data() + rte->offs_boolean_cd; }
rte_real_t* rte_get_boolean_pi(rte_t* rte) { return rte->z.data() + rte->offs_boolean_pi; }
rte_real_t* rte_get_boolean_pd(rte_t* rte) { return rte->z.data() + rte->offs_boolean_pd; }
rte_real_t* rte_get_real_dx(rte_t* rte) { return rte->z.data() + rte->offs_real_dx; }
rte_real_t* rte_get_real_x(rte_t* rte) { return rte->z.data() + rte->offs_real_x; }
rte_real_t* rte_get_real_u(rte_t* rte) { return rte->z.data() + rte->offs_real_u; }
rte_real_t* rte_get_real_w(rte_t* rte) { return rte->z.data() + rte->offs_real_w; }
rte_real_t* rte_get_t(rte_t* rte) { return rte->z.data() + rte->offs_t; }
rte_real_t* rte_get_real_d(rte_t* rte) { return rte->z.data() + rte->offs_real_d; }
rte_real_t* rte_get_integer_d(rte_t* rte) { return rte->z.data() + rte->offs_integer_d; }
rte_real_t* rte_get_integer_u(rte_t* rte) { return rte->z.data() + rte->offs_integer_u; }
rte_real_t* rte_get_boolean_d(rte_t* rte) { return rte->z.data() + rte->offs_boolean_d; }
rte_real_t* rte_get_boolean_u(rte_t* rte) { return rte->z.data() + rte->offs_boolean_u; }
rte_real_t* rte_get_sw(rte_t* rte) { return rte->z.data() + rte->offs_sw; }

rte_real_t* rte_get_z(rte_t* rte) { return rte->z.data(); }
rte_real_t* rte_get_z_last(rte_t* rte) { return rte->z_last.data(); }
int rte_get_z_size(rte_t* rte) { return rte->n_z; }
rte_string_t* rte_get_string_z(rte_t* rte) { return rte->z_t.strings.values.data(); }

// The index counts from the start of `z`, not of the segment. The next segment's offset is the
// end: with inputs at 10 and `offs_real_w` at 12, 10 and 11 pass and 12 does not.
int rte_is_real_input(const rte_t* rte, int index) {
  return rte->offs_real_u <= index && index < rte->offs_real_w;
}

int rte_is_integer_input(const rte_t* rte, int index) {
  return rte->offs_integer_u <= index && index < rte->offs_boolean_d;
}

int rte_is_boolean_input(const rte_t* rte, int index) {
  return rte->offs_boolean_u <= index && index < rte->offs_sw;
}

int rte_copy_pre_values(rte_t* rte) {
  copy_range(rte->z, rte->offs_real_dx, rte->offs_t, rte->z, rte->offs_pre_real_dx);
  // The time lies between the two ranges and has no previous value, which is why there are two
  // copies.
  copy_range(rte->z, rte->offs_real_d, rte->offs_pre_real_dx, rte->z, rte->offs_pre_real_d);
  rte_z_strings_t& strings = rte->z_t.strings;
  if (strings.offs.w < strings.offs.wp) {
    // With `w` at 3 and `wp` at 5, strings 3 and 4 go to 5 and 6.
    copy_range(strings.values, strings.offs.w, strings.offs.wp, strings.values, strings.offs.wp);
  }
  return 0;
}

int rte_save_last_successful_values(rte_t* rte) {
  // The range runs to the end of the store, so the previous values are saved along with the
  // current ones.
  copy_range(rte->z, rte->offs_real_dx, rte->n_z, rte->z_last, rte->offs_real_dx);
  return 0;
}

int rte_reset_last_successful_values(rte_t* rte) {
  // Starting at 0, this also overwrites constants and parameters with what `z_last` holds there,
  // which the save above does not write.
  copy_range(rte->z_last, 0, rte->n_z, rte->z, 0);
  return 0;
}

int rte_reset_last_internal_successful_values(rte_t* rte) {
  copy_range(rte->z_last, rte->offs_real_dx, rte->n_z, rte->z, rte->offs_real_dx);
  return 0;
}

int rte_reset_internal_variables(rte_t* rte) {
  const rte_real_t time = model_time(rte);
  // The reset below overwrites time, states and inputs, so they are set aside first.
  std::copy_n(rte_get_real_x(rte), rte->n_real_x, rte->real_x_work.begin());
  std::copy_n(rte_get_real_u(rte), rte->n_real_u, rte->real_u_work.begin());

  rte_reset_last_internal_successful_values(rte);

  // The whole work vector is copied back, so its length must be that of the segment.
  std::ranges::copy(rte->real_u_work, rte_get_real_u(rte));
  std::ranges::copy(rte->real_x_work, rte_get_real_x(rte));
  *rte_get_t(rte) = time;

  const LogScope scope(rte->log.get(), kLogLevelDebug, "ResettingInternalVariables",
                       "Resetting internal variables at <t:%g>.", time);
  return 0;
}

}  // namespace tarnwick

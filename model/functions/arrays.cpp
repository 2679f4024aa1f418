/*
 * Builds matrices for model functions in scratch memory, with the extents checked as doubles
 * before any conversion to int, where a value too large would be undefined.
 */
#include "model/functions/arrays.h"

#include <cmath>
#include <limits>

#include "ModelicaUtilities/ModelicaUtilities.h"

namespace tarnwick {

bool check_extents(double rows, double columns) {
  // NaN fails both comparisons and is refused.
  const auto fits = [](double count) {
    return count >= 0 && count <= std::numeric_limits<int>::max();
  };
  if (fits(rows) && fits(columns) && fits(std::trunc(rows) * std::trunc(columns))) return true;
  ModelicaFormatError("A matrix can not have %.10g rows and %.10g columns.", rows, columns);
  return false;
}

rte_array_t* scratch_matrix(ScratchMemory& memory, double rows, double columns) {
  if (!check_extents(rows, columns)) return nullptr;
  const std::span<int> extents = memory.allocate<int>(2);
  extents[0] = to_int(rows);
  extents[1] = to_int(columns);
  // Can not overflow: check_extents has bounded the product of the truncated extents.
  const int count = extents[0] * extents[1];

  rte_array_t& matrix = memory.allocate<rte_array_t>(1).front();
  matrix = {.size = extents.data(),
            .num_dims = 2,
            .num_elems = count,
            .num_elems_alloced = count,
            .var = memory.allocate<double>(count).data()};
  return &matrix;
}

}  // namespace tarnwick

// The sizes of the model, and where they put each kind of variable in an instance's stores.
#pragma once

#include <array>

#include "rte/instance/string_store.h"
#include "rte/support/value_reference.h"

namespace tarnwick::model {

inline constexpr const char* kModelIdentifier = "Tarnwick";

// Ties a library to its model description. Replace it whenever a value reference changes.
inline constexpr const char* kGuid = "352b5a464f0bc71472d8f3521da8c8a7";

// The counts that rte_init takes. Those of independent parameters (pi) include the structural, the
// final and the evaluated ones (pi_s, pi_f, pi_e).
inline constexpr int N_real_ci = 1, N_real_cd = 0;
inline constexpr int N_real_pi = 197, N_real_pi_s = 0, N_real_pi_f = 1, N_real_pi_e = 0;
inline constexpr int N_real_pd = 166;
inline constexpr int N_integer_ci = 0, N_integer_cd = 0;
inline constexpr int N_integer_pi = 40, N_integer_pi_s = 2, N_integer_pi_f = 0, N_integer_pi_e = 5;
inline constexpr int N_integer_pd = 16;
inline constexpr int N_boolean_ci = 0, N_boolean_cd = 0;
inline constexpr int N_boolean_pi = 40, N_boolean_pi_s = 2, N_boolean_pi_f = 0, N_boolean_pi_e = 0;
inline constexpr int N_boolean_pd = 24;
inline constexpr int N_real_dx = 0, N_real_x = 0, N_real_u = 0, N_real_w = 190, N_real_d = 0;
inline constexpr int N_integer_d = 0, N_integer_u = 0, N_boolean_d = 0, N_boolean_u = 0;
inline constexpr int N_dae_blocks = 10, N_dae_init_blocks = 10;
inline constexpr int N_initial_relations = 0, N_relations = 4;
inline constexpr int N_asserts = 4;
inline constexpr int N_ext_objs = 8;
inline constexpr int N_dynamic_state_sets = 0;
inline constexpr int Scaling_method = 1;
inline constexpr int Homotopy_block = -1;  // There is none.

inline constexpr rte_z_offsets_t kStringCounts{.pi = 12, .pd = 4, .pe = 1};

enum class Kind {
  kConstant,   // Also a structural, final or evaluated parameter: the setters refuse them all.
  kParameter,  // Set by the importer.
  kDependent,  // Computed from parameters, before any equation is solved.
  kAlgebraic,  // Computed by the equations.
};

// A run of variables of one type and kind.
struct Segment {
  rte_type_t type;
  Kind kind;
  int count;
};

// The segments in store order. Strings have a store of their own, with indices from 0.
inline constexpr auto kSegments = [] {
  using enum Kind;
  const int fixed_reals = N_real_pi_s + N_real_pi_f + N_real_pi_e;
  const int fixed_integers = N_integer_pi_s + N_integer_pi_f + N_integer_pi_e;
  const int fixed_booleans = N_boolean_pi_s + N_boolean_pi_f + N_boolean_pi_e;
  return std::to_array<Segment>({
      {RTE_REAL, kConstant, N_real_ci},
      {RTE_REAL, kParameter, N_real_pi - fixed_reals},
      {RTE_REAL, kConstant, fixed_reals},
      {RTE_REAL, kDependent, N_real_pd},
      {RTE_INTEGER, kParameter, N_integer_pi - fixed_integers},
      {RTE_INTEGER, kConstant, fixed_integers},
      {RTE_INTEGER, kDependent, N_integer_pd},
      {RTE_BOOLEAN, kParameter, N_boolean_pi - fixed_booleans},
      {RTE_BOOLEAN, kConstant, fixed_booleans},
      {RTE_BOOLEAN, kDependent, N_boolean_pd},
      {RTE_REAL, kAlgebraic, N_real_w},
      {RTE_STRING, kParameter, kStringCounts.pi},
      {RTE_STRING, kConstant, kStringCounts.pe},
      {RTE_STRING, kDependent, kStringCounts.pd},
  });
}();

// The segment that holds `index` in the store of `type`; an empty one if there is none.
constexpr Segment segment_at(rte_type_t type, int index) {
  int end = 0;
  for (const Segment& segment : kSegments) {
    if ((segment.type == RTE_STRING) != (type == RTE_STRING)) continue;
    end += segment.count;
    if (index < end) return segment;
  }
  return {RTE_UNKNOWN_TYPE, Kind::kConstant, 0};
}

}  // namespace tarnwick::model

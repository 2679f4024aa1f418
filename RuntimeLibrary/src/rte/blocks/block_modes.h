// The protocol between the runtime and a model's equation blocks: what each mode asks of a block's
// functions.
#pragma once

#include <limits>

namespace tarnwick {

// Stands for a maximum or a nominal that is not given, and its negative for a missing minimum.
inline constexpr double kNotGiven = std::numeric_limits<double>::max();

// Modes of the block function F(x, residual, mode). The first three are bits that combine.

// Store x in the model, compute the torn variables and write the residuals.
inline constexpr int RTE_BLOCK_MODE_RESIDUAL = 2;
// Store x and compute the torn variables. `residual` may be null.
inline constexpr int RTE_BLOCK_MODE_WRITE_SOLUTION = 4;
// Do not store x; evaluate the switches and discrete variables first. Sent with the residual bit.
inline constexpr int RTE_BLOCK_MODE_UPDATE_SWITCHES = 16;

// Every other mode is a request for one array and changes nothing in the model. What a block does
// not answer keeps the value that the runtime preset.

// Answered in `x`, one entry per iteration variable.
inline constexpr int RTE_BLOCK_MODE_INITIALIZE = 1;  // The current value, raised to its minimum.
inline constexpr int RTE_BLOCK_MODE_MIN = 32;        // Preset to -kNotGiven.
inline constexpr int RTE_BLOCK_MODE_MAX = 64;        // Preset to kNotGiven.
inline constexpr int RTE_BLOCK_MODE_NOMINAL = 128;   // Preset to 1; to kNotGiven for heuristics.
inline constexpr int RTE_BLOCK_MODE_VALUE_REFERENCE = 1024;
inline constexpr int RTE_BLOCK_MODE_START = 16384;
inline constexpr int RTE_BLOCK_MODE_START_SET = 524288;   // 1 where a start value is given.
inline constexpr int RTE_BLOCK_MODE_UNBOUNDED = 8388608;  // 1 where declared unbounded.

// Answered in `x`, one entry per variable of the kind named. "Direct" ones are those that the
// residuals depend on directly. All are preset to 0, except the nominals to 1.
inline constexpr int RTE_BLOCK_MODE_NON_REAL_VALUE_REFERENCE = 2048;
inline constexpr int RTE_BLOCK_MODE_STRING_VALUE_REFERENCE = 4096;
inline constexpr int RTE_BLOCK_MODE_ACTIVE_SWITCH_INDEX = 8192;  // An index into the store.
inline constexpr int RTE_BLOCK_MODE_DIRECT_NON_REAL_VALUE_REFERENCE = 32768;
inline constexpr int RTE_BLOCK_MODE_DIRECTLY_ACTIVE_SWITCH_INDEX = 65536;
inline constexpr int RTE_BLOCK_MODE_SOLVED_REAL_VALUE_REFERENCE = 131072;  // The torn variables.
inline constexpr int RTE_BLOCK_MODE_DISCRETE_REAL_VALUE_REFERENCE = 2097152;
inline constexpr int RTE_BLOCK_MODE_DISCRETE_REAL_NOMINAL = 4194304;

// Answered in `residual`, with `x` null.
// Of a linear block: the column-major matrix A in r(x) = r(0) - A x, the negated Jacobian.
inline constexpr int RTE_BLOCK_MODE_EVALUATE_JACOBIAN = 256;
// The nominal of each equation that has one.
inline constexpr int RTE_BLOCK_MODE_EQUATION_NOMINAL = 512;
// The magnitude of each equation's largest term at the start or nominal values, at least 1.
inline constexpr int RTE_BLOCK_MODE_EQUATION_NOMINAL_AUTO = 1048576;

// The directional derivative dF(x, dx, residual, dRes, mode) takes
//   RTE_BLOCK_MODE_INITIALIZE      as F does,
//   RTE_BLOCK_MODE_RESIDUAL        for dRes = (d residual / d x) dx,
//   RTE_BLOCK_MODE_WRITE_SOLUTION  to store dx as the derivatives of the iteration variables and
//                                  compute those of the torn variables,
// and this one, for the change dRes of the residuals along the instance's seed with x held fixed.
inline constexpr int RTE_BLOCK_MODE_DIR_DER_INPUTS = 8;

// Modes of the Jacobian function J(x, jac, mode). For these two, `jac` is an array of n columns.
inline constexpr int RTE_BLOCK_JACOBIAN_MODE_VALUES = 524288;
inline constexpr int RTE_BLOCK_JACOBIAN_MODE_DEPENDENCY = 1048576;  // Non-zero where J may be.

// A torn linear block may give its matrix in four sparse parts, with the torn equations and
// variables first:
//
//   | L    A12 |
//   | A21  A22 |     L is lower triangular, with the diagonal element first in every column.
//
// These modes write the values of one part to *jac, in compressed-column order; `x` is null.
inline constexpr int RTE_BLOCK_JACOBIAN_MODE_L_VALUES = 0;
inline constexpr int RTE_BLOCK_JACOBIAN_MODE_A12_VALUES = 1;
inline constexpr int RTE_BLOCK_JACOBIAN_MODE_A21_VALUES = 2;
inline constexpr int RTE_BLOCK_JACOBIAN_MODE_A22_VALUES = 4;

// Modes of J_structure(x, out, mode), answered in *out. Dimensions are {non-zeros, columns, rows}.
enum rte_block_solver_jacobian_structure_mode_t : int {
  RTE_BLOCK_JACOBIAN_L_DIMENSIONS = 0,
  RTE_BLOCK_JACOBIAN_L_COLPTR = 1,
  RTE_BLOCK_JACOBIAN_L_ROWIND = 4,
  RTE_BLOCK_JACOBIAN_A12_DIMENSIONS = 8,
  RTE_BLOCK_JACOBIAN_A12_COLPTR = 16,
  RTE_BLOCK_JACOBIAN_A12_ROWIND = 32,
  RTE_BLOCK_JACOBIAN_A21_DIMENSIONS = 64,
  RTE_BLOCK_JACOBIAN_A21_COLPTR = 128,
  RTE_BLOCK_JACOBIAN_A21_ROWIND = 256,
  RTE_BLOCK_JACOBIAN_A22_DIMENSIONS = 512,
  RTE_BLOCK_JACOBIAN_A22_COLPTR = 1024,
  RTE_BLOCK_JACOBIAN_A22_ROWIND = 2048,
};

}  // namespace tarnwick

// Mathematical functions with domain checks.
//
// Each returns exactly the IEEE result, so evaluation never stops here. Outside its domain it also
// logs a warning that quotes `msg`, the source text of the expression. Each comes in three forms:
//
//   rte_sqrt(rte, func_name, x, msg)       either of the first two may be null
//   rte_sqrt_function(func_name, x, msg)   in a model function; logs through the current instance
//   rte_sqrt_equation(rte, x, msg)         in the model's equations
#pragma once

#include <cstddef>

#include "rte/support/types.h"

namespace tarnwick {

struct rte_t;

// X(name) for the functions of one and of two operands.
// clang-format off
#define RTE_CHECKED_UNARY_FUNCTIONS(X)                                                          \
  X(rte_sqrt) X(rte_exp) X(rte_log) X(rte_log10) X(rte_sin) X(rte_cos) X(rte_tan) X(rte_asin)   \
  X(rte_acos) X(rte_atan) X(rte_sinh) X(rte_cosh) X(rte_tanh)
#define RTE_CHECKED_BINARY_FUNCTIONS(X) X(rte_divide) X(rte_pow) X(rte_atan2)
// clang-format on

#define RTE_DECLARE_UNARY(name)                                              \
  double name(rte_t* rte, const char* func_name, double x, const char* msg); \
  double name##_function(const char* func_name, double x, const char* msg);  \
  double name##_equation(rte_t* rte, double x, const char* msg);

#define RTE_DECLARE_BINARY(name)                                                       \
  double name(rte_t* rte, const char* func_name, double x, double y, const char* msg); \
  double name##_function(const char* func_name, double x, double y, const char* msg);  \
  double name##_equation(rte_t* rte, double x, double y, const char* msg);

extern "C" {

RTE_CHECKED_UNARY_FUNCTIONS(RTE_DECLARE_UNARY)
RTE_CHECKED_BINARY_FUNCTIONS(RTE_DECLARE_BINARY)

// A division in which 0 / 0 holds the variable at its previous value `pre`.
double rte_divide_hold_equation(rte_t* rte, double num, double den, const char* msg, double pre);

// Whether the instance's limit allows one more domain warning, which is then counted.
int rte_should_print_math_warnings(rte_t* rte);
void rte_log_func_or_eq(rte_t* rte, const char* category_name, const char* func_name,
                        const char* msg, const char* val);
// Warns if `result`, computed from x, is infinite.
void rte_inf_log(rte_t* rte, const char* func_name, const char* msg, double result, double x);

// -1 and the index of the first value that is not finite, or 0 when all are.
int rte_check_nan(rte_t* rte, const rte_real_t* values, std::size_t n, int* index_of_nan);

// Rounds halves away from zero.
double rte_dround(double x);
// The remainder of x / y nearest to zero up to rounding, divided by max(1, x, y).
double rte_dremainder(rte_t* rte, double x, double y);
// Modelica's sample(offset, h).
double rte_sample(rte_t* rte, double offset, double h);

}  // extern "C"

#undef RTE_DECLARE_UNARY
#undef RTE_DECLARE_BINARY

constexpr double rte_abs(double v) { return v < 0 ? -v : v; }
constexpr double rte_sign(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }
// With a NaN operand these yield y.
constexpr double rte_min(double x, double y) { return x < y ? x : y; }
constexpr double rte_max(double x, double y) { return x > y ? x : y; }

}  // namespace tarnwick

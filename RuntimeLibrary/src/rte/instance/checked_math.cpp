#include "rte/instance/checked_math.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "rte/instance/instance.h"
#include "rte/instance/store.h"
#include "rte/instance/try_point.h"
#include "rte/support/c_locale.h"

namespace tarnwick {
namespace {

using ShortText = std::array<char, 64>;

// Where an operation stands in the model's source.
struct Site {
  rte_t* rte;
  const char* func_name;
  const char* msg;
};

[[gnu::cold]] void warn(const Site& site, const char* category_name, double x) {
  ShortText operands;
  print_to(operands, "%.14E", x);
  rte_log_func_or_eq(site.rte, category_name, site.func_name, site.msg, operands.data());
}

[[gnu::cold]] void warn(const Site& site, const char* category_name, double x, double y) {
  ShortText operands;
  print_to(operands, "%.14E, %.14E", x, y);
  rte_log_func_or_eq(site.rte, category_name, site.func_name, site.msg, operands.data());
}

double check_overflow(const Site& site, double result, double x) {
  if (std::isinf(result)) warn(site, "RangeError", x);
  return result;
}

double check_finite(const Site& site, double result, double x) {
  if (!std::isfinite(result)) warn(site, "RangeError", x);
  return result;
}

// The logarithm of a negative number is NaN without a warning.
double check_logarithm(const Site& site, double result, double x) {
  if (std::isinf(result)) warn(site, x == 0 ? "LogarithmOfZero" : "LogarithmOfInf", x);
  return result;
}

// The given instance, else the current one; null when neither exists or no warning is due.
rte_t* instance_to_warn(rte_t* rte) {
  if (rte == nullptr && rte_current_is_set()) rte = rte_get_current();
  return rte != nullptr && rte_should_print_math_warnings(rte) ? rte : nullptr;
}

}  // namespace

int rte_should_print_math_warnings(rte_t* rte) {
  const int limit = rte->options.mathematical_domain_warnings_limit;
  if (limit < 0) return 1;
  if (limit < rte->nbr_math_warnings_logged) return 0;
  if (rte->nbr_math_warnings_logged++ < limit) return 1;
  rte_log_node(rte->log.get(), logWarning, "LimitDomainWarnings",
               "Reached the maximum number of warnings from the mathematical domain checks, no "
               "more will be logged. Use the option 'mathematical_domain_warnings_limit' to change "
               "the number of logged warnings.");
  return 0;
}

void rte_log_func_or_eq(rte_t* rte, const char* category_name, const char* func_name,
                        const char* msg, const char* val) {
  rte = instance_to_warn(rte);
  if (rte == nullptr) return;
  if (func_name == nullptr) {
    rte_log_node(rte->log.get(), logWarning, category_name, "<exp:%s, val: %s>", msg, val);
    return;
  }
  ShortText type;
  print_to(type, "%s%s", category_name, "InFunc");
  rte_log_node(rte->log.get(), logWarning, type.data(), "<func: %s, exp: %s, val:%s>", func_name,
               msg, val);
}

void rte_inf_log(rte_t* rte, const char* func_name, const char* msg, double result, double x) {
  check_overflow({rte, func_name, msg}, result, x);
}

double rte_divide(rte_t* rte, const char* func_name, double x, double y, const char* msg) {
  if (y == 0) warn({rte, func_name, msg}, "DivideByZero", x, y);
  return x / y;
}

double rte_divide_hold_equation(rte_t* rte, double num, double den, const char* msg, double pre) {
  if (num != 0 || den != 0) return rte_divide_equation(rte, num, den, msg);
  if (const rte_t* warned = instance_to_warn(rte)) {
    ShortText value;
    print_to(value, "%.14E", pre);
    rte_log_node(warned->log.get(), logWarning, "ZeroDividedByZero",
                 "<exp:%s>. Using previous value <val: %s>", msg, value.data());
  }
  return pre;
}

double rte_pow(rte_t* rte, const char* func_name, double x, double y, const char* msg) {
  const double result = std::pow(x, y);
  if (std::isfinite(result)) return result;
  if (x > 0 || (x < 0 && y != to_int(y))) {
    warn({rte, func_name, msg}, "RangeError", x, y);
  } else if (x == 0 && y < 0) {
    warn({rte, func_name, msg}, "DivideByZero", x, y);
  }
  return result;
}

double rte_atan2(rte_t* rte, const char* func_name, double x, double y, const char* msg) {
  if (x == 0 && y == 0) warn({rte, func_name, msg}, "IllegalAtan2Input", x, y);
  return std::atan2(x, y);
}

double rte_sqrt(rte_t* rte, const char* func_name, double x, const char* msg) {
  if (x < 0) warn({rte, func_name, msg}, "RangeError", x);
  return std::sqrt(x);
}

// The functions whose result alone tells whether the argument was legal.
#define RTE_DEFINE_CHECKED(name, check)                                             \
  double rte_##name(rte_t* rte, const char* func_name, double x, const char* msg) { \
    return check({rte, func_name, msg}, std::name(x), x);                           \
  }

RTE_DEFINE_CHECKED(asin, check_finite)
RTE_DEFINE_CHECKED(acos, check_finite)
RTE_DEFINE_CHECKED(log, check_logarithm)
RTE_DEFINE_CHECKED(log10, check_logarithm)
RTE_DEFINE_CHECKED(exp, check_overflow)
RTE_DEFINE_CHECKED(sin, check_overflow)
RTE_DEFINE_CHECKED(cos, check_overflow)
RTE_DEFINE_CHECKED(tan, check_overflow)
RTE_DEFINE_CHECKED(atan, check_overflow)
RTE_DEFINE_CHECKED(sinh, check_overflow)
RTE_DEFINE_CHECKED(cosh, check_overflow)
RTE_DEFINE_CHECKED(tanh, check_overflow)

#define RTE_DEFINE_UNARY_FORMS(name)                                         \
  double name##_function(const char* func_name, double x, const char* msg) { \
    return name(nullptr, func_name, x, msg);                                 \
  }                                                                          \
  double name##_equation(rte_t* rte, double x, const char* msg) {            \
    return name(rte, nullptr, x, msg);                                       \
  }

#define RTE_DEFINE_BINARY_FORMS(name)                                                  \
  double name##_function(const char* func_name, double x, double y, const char* msg) { \
    return name(nullptr, func_name, x, y, msg);                                        \
  }                                                                                    \
  double name##_equation(rte_t* rte, double x, double y, const char* msg) {            \
    return name(rte, nullptr, x, y, msg);                                              \
  }

RTE_CHECKED_UNARY_FUNCTIONS(RTE_DEFINE_UNARY_FORMS)
RTE_CHECKED_BINARY_FUNCTIONS(RTE_DEFINE_BINARY_FORMS)

int rte_check_nan(rte_t* /*rte*/, const rte_real_t* values, std::size_t n, int* index_of_nan) {
  const rte_real_t* end = values + n;
  const rte_real_t* bad = std::find_if(values, end, [](double v) { return !std::isfinite(v); });
  if (bad == end) return 0;
  *index_of_nan = static_cast<int>(bad - values);
  return -1;
}

double rte_dround(double x) { return x >= 0 ? std::floor(x + 0.5) : -std::floor(-x + 0.5); }

double rte_dremainder(rte_t* rte, double x, double y) {
  const double remainder = std::fmod(x, y);
  const double scale = rte_max(1.0, rte_max(x, y));
  const double from_next_multiple = (remainder - y) / scale;
  return std::abs(from_next_multiple) < rte->time_events_epsilon ? from_next_multiple
                                                                 : remainder / scale;
}

double rte_sample(rte_t* rte, double offset, double h) {
  const double elapsed = model_time(rte) - offset;
  if (rte->atEvent == RTE_FALSE || rte->atInitial != RTE_FALSE || elapsed < -kAlmostEpsilon) {
    return RTE_FALSE;
  }
  const bool on_the_grid = std::abs(rte_dremainder(rte, elapsed, h)) < rte->time_events_epsilon;
  return on_the_grid ? RTE_TRUE : RTE_FALSE;
}

}  // namespace tarnwick

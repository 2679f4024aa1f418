// The zero finder of R. P. Brent, "Algorithms for Minimization without Derivatives" (1973), chapter
// 4: interpolation where that makes progress, bisection where it does not.
#include <cmath>

#include "rte/blocks/brent/steps.h"

namespace tarnwick {
namespace {

using brent::Point;

// In Brent's notation: the root lies between b and c, b has the smaller residual, and a is the
// previous b, which may coincide with c. d is the last step and e the one before it.
struct Enclosure {
  Point a, b, c;
  double d = 0.0;
  double e = 0.0;

  // Takes a as the far end, and forgets the steps so far.
  void restart() {
    c = a;
    d = e = b.y - a.y;
  }

  void put_best_first() {
    if (std::abs(c.f) >= std::abs(b.f)) return;
    a = b;
    b = c;
    c = a;
  }

  // The step from b to the middle.
  double half_width() const { return (c.y - b.y) / 2; }
};

// A step p / q, left undivided because q may vanish. p is not negative.
struct Fraction {
  double p;
  double q;
};

// The secant step from two points, or the step of inverse quadratic interpolation from three.
Fraction interpolate(const Point& a, const Point& b, const Point& c, double m) {
  const double s = b.f / a.f;
  Fraction step{2 * m * s, 1 - s};
  if (a.y != c.y) {
    const double q = a.f / c.f;
    const double r = b.f / c.f;
    step = {s * (2 * m * q * (q - r) - (b.y - a.y) * (r - 1)), (q - 1) * (r - 1) * (s - 1)};
  }
  return step.p > 0 ? Fraction{step.p, -step.q} : Fraction{-step.p, step.q};
}

// An interpolated step must stay within the nearer three quarters of the enclosure, and be less
// than half the step before last. That bounds the work by about the square of bisection's.
void choose_step(Enclosure& root, double tol) {
  const double m = root.half_width();
  if (std::abs(root.e) >= tol && std::abs(root.a.f) > std::abs(root.b.f)) {
    const auto [p, q] = interpolate(root.a, root.b, root.c, m);
    if (2 * p < 3 * m * q - std::abs(tol * q) && p < std::abs(root.e * q / 2)) {
      root.e = root.d;
      root.d = p / q;
      return;
    }
  }
  root.d = root.e = m;
}

void log_iteration(rte_log_t* log, const Enclosure& root) {
  rte_log_node(log, brent::kLogLevelSteps, "BrentIteration",
               "Root is bracketed between <iv_best: %g> and <iv_second: %g>, residuals "
               "<f_best: %g> and <f_second: %g>",
               root.b.y, root.c.y, root.b.f, root.c.f);
}

}  // namespace

int rte_brent_search(rte_brent_func_t f, rte_real_t u_min, rte_real_t u_max, rte_real_t f_min,
                     rte_real_t f_max, rte_real_t tolerance, rte_real_t* u_out, rte_real_t* f_out,
                     void* data) {
  rte_log_t* log = static_cast<rte_block_solver_t*>(data)->log;
  const LogScope scope(log, brent::kLogLevelSteps, "BrentSearch", "");

  Enclosure root{.a = {u_min, f_min}, .b = {u_max, f_max}};
  root.restart();
  int code = 0;
  while (true) {
    root.put_best_first();
    log_iteration(log, root);
    const double tol = 2 * kEpsilon * std::abs(root.b.y) + tolerance;
    const double m = root.half_width();
    if (std::abs(m) <= tol || root.b.f == 0) break;

    choose_step(root, tol);
    Point next{root.b.y + (std::abs(root.d) > tol ? root.d : std::copysign(tol, m))};
    code = f(next.y, &next.f, data);
    if (code != 0) break;

    root.a = root.b;
    root.b = next;
    if (brent::have_same_sign(root.b.f, root.c.f)) root.restart();
  }

  Point best = root.c;
  brent::keep_if_better(best, root.b);
  *u_out = best.y;
  *f_out = best.f;
  return code;
}

}  // namespace tarnwick

// The check of a point that a solver has accepted, by tests that do not rest on the slope there.
//
// A Newton-type solver judges residual i in units of the change that a relative change of the
// variables makes in it, |f_i| / max_j |J_ij| max(|x_j|, nominal_j). Beside a huge slope, as at a
// step that a difference crosses or at a kink, or beside huge terms |J| |x|, as where the iterates
// drift far off, a residual of order one passes that test without being near zero. So a point that
// passes it is taken as a root where each residual is within the tolerance in units of its own
// nominal, or at the rounding level of its terms, or else where the residual behaves as near a
// root: Newton steps from it are short and bring it steadily nearer zero, as they do beside a root
// of any multiplicity, or every residual changes sign beside it, or lies within its own noise, or,
// in one dimension, the residual changes sign a difference increment beside x.
// It is refused as no root where a Newton step goes far or the steps leave the residual, above its
// noise, no nearer zero; and as not confirmed where the check cannot go on. It never moves the
// point.
#pragma once

#include <span>
#include <vector>

#include "rte/support/types.h"

namespace tarnwick {

struct rte_block_solver_t;

// The work space of the check, sized with the block in one piece. The LU factors of J go into the
// block's `jac` and `ipiv`, which hold nothing between the steps of a solver.
class RootCheckSpace {
 public:
  RootCheckSpace() = default;
  explicit RootCheckSpace(int n);
  RootCheckSpace(const RootCheckSpace&) = delete;
  RootCheckSpace& operator=(const RootCheckSpace&) = delete;
  RootCheckSpace(RootCheckSpace&&) = default;  // The views stay valid: the storage moves along.
  RootCheckSpace& operator=(RootCheckSpace&&) = default;

  std::span<double> f;      // The residual at the point.
  std::span<double> step;   // A Newton step, or the displacement of a trial point from x.
  std::span<double> trial;  // A point beside it, and the residual there.
  std::span<double> trial_f;
  std::span<double> best;  // The point of the Newton steps with the least residual, and that.
  std::span<double> best_f;
  std::span<double> noise;   // Per residual, the part of its change beside the best point not
                             // linear in the move; or a displacement from x.
  std::span<double> jitter;  // Per residual, that part at one distance of the move.
  std::span<double> least_positive;  // Per residual, the least of its values above zero beside x,
  std::span<double> least_negative;  // and of their magnitudes below zero.
  std::span<double> lapack_work;     // For the condition number of the scaled J.
  std::span<double> scaled_J;        // D_F J D_x, column-major, as Newton steps from x correct it.
  std::span<double> kept_J, kept_J_scale;  // The solver's, while the check takes J at the point.
  double rounding_units = 0.0;  // Of |J| |x| in a residual that is at its rounding level.
  double best_excess = 0.0;     // Of the residual at `best` over its rounding level.

 private:
  std::vector<double> storage_;
};

// Fills the block's J at its x, and leaves the model there unless its evaluations beside x are
// counted in the block's nb_fevals. Returns 0, or the code of the evaluation that failed.
using JacobianAtPoint = int (*)(rte_block_solver_t* block);

// The result of a point that the check has rejected.
inline constexpr int kRootNotConfirmed = -102;

// Checks the block's x, at which the residual is `f` and at which the solver has accepted a
// residual that is within `tolerance` by the block's scales: the options' residual_tolerance(), or
// a multiple of it where the solver settles for less. `jacobian_at_point` is null when the
// block's J was evaluated at x; it is called only when the residual is not within the tolerance in
// units of its nominals. J and J_scale are left as they were, and the model at x. Returns 0 for a
// root, and otherwise logs an error node "RootNotConfirmed" that names the block, the residual and
// why the point is no root or is not confirmed, and returns kRootNotConfirmed.
int rte_confirm_root(rte_block_solver_t* block, std::span<const double> f, double tolerance,
                     JacobianAtPoint jacobian_at_point);

}  // namespace tarnwick

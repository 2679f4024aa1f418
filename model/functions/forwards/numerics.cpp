// The smoothing, spline and linear-algebra functions under their Modelica names.

#include <algorithm>

#include "model/Tarnwick_funcs.h"
#include "model/functions/bspline.h"
#include "model/functions/forwards/outputs.h"
#include "model/functions/linear_solve.h"
#include "model/functions/smoothing.h"

namespace tarnwick {
namespace {

// A spline of degree p has p + 1 basis functions on a span, so the highest degree, 15, needs 16.
constexpr int kMaxBasisSize = kMaxSplineDegree + 1;

// Lets the spline code write one value per output through the span that output gives. The memory
// is declared first because that span may refer to it during the evaluation.
void evaluate(const BSplineTable& table, double x, rte_array_t* y) {
  ScratchMemory memory;
  bspline::evaluate(table, x, output(memory, y, table.n_outputs));
}

void evaluate(const BSplineTable& table, double x, rte_array_t* y, rte_array_t* dy_dx) {
  ScratchMemory memory;
  // Values and slopes draw on the same scratch memory, and each gets n_outputs elements of its
  // own.
  const std::span<double> values = output(memory, y, table.n_outputs);
  bspline::evaluate(table, x, values, output(memory, dy_dx, table.n_outputs));
}

// Leaves A and b as they are, and returns LAPACK's INFO.
int solve_copy(const rte_array_t& A, const rte_array_t& b, rte_array_t* x) {
  ScratchMemory memory;
  // The number of rows is taken as the order of the system, so A has to be square.
  const int n = A.size[0];
  const std::span<double> factors = memory.allocate<double>(A.num_elems);
  // LAPACK expects a matrix column by column. The rows (1, 2) and (3, 4) become 1, 3, 2, 4. The
  // solver overwrites its matrix with the factors, so it gets this copy and not A.
  rte_matrix_to_fortran_real(&A, A.var, factors.data());
  std::span<double> solution = output(memory, x, n);
  // Cuts the span to the shorter of x and b, so that the copy below neither reads past b nor
  // writes past x. With room for 3 in x and 2 elements in b, 2 remain.
  solution = solution.first(std::min(solution.size(), b.elements().size()));
  // The solver works in place: the span holds the right-hand side before the call and the solution
  // after it.
  std::copy_n(b.var, solution.size(), solution.begin());
  return solve_in_place(factors, solution, memory.allocate<int>(n));
}

}  // namespace

void func_Corvane_Math_Smoothing_below_def23(rte_t* rte, double x, double Llim, double Ulim,
                                             double* y) {
  put(y, func_Corvane_Math_Smoothing_below_exp23(rte, x, Llim, Ulim));
}

double func_Corvane_Math_Smoothing_below_exp23(rte_t*, double x, double Llim, double Ulim) {
  return smooth_below(x, Llim, Ulim);
}

void func_Corvane_Math_Smoothing_smoothBounds_SmoothLowerBound_def56(rte_t* rte, double x,
                                                                     double del, double* y) {
  put(y, func_Corvane_Math_Smoothing_smoothBounds_SmoothLowerBound_exp56(rte, x, del));
}

// The Modelica name speaks of a lower bound, but no bound is passed: the smoothing is about zero,
// with del as its width parameter.
double func_Corvane_Math_Smoothing_smoothBounds_SmoothLowerBound_exp56(rte_t*, double x,
                                                                       double del) {
  return smooth_positive(x, del);
}

void func_Corvane_Math_Smoothing_smoothBounds_def55(rte_t* rte, const rte_array_t* bounds,
                                                    const rte_array_t* transitions, double x,
                                                    double* y) {
  put(y, func_Corvane_Math_Smoothing_smoothBounds_exp55(rte, bounds, transitions, x));
}

// Bounds and transitions are handed on as spans with their own lengths, which are not compared
// here.
double func_Corvane_Math_Smoothing_smoothBounds_exp55(rte_t*, const rte_array_t* bounds,
                                                      const rte_array_t* transitions, double x) {
  return smooth_bounds(bounds->elements(), transitions->elements(), x);
}

void func_Corvane_Math_Smoothing_maxApproximation_def54(rte_t* rte, double x, double limit,
                                                        double width, double smoothing, double* y) {
  put(y, func_Corvane_Math_Smoothing_maxApproximation_exp54(rte, x, limit, width, smoothing));
}

double func_Corvane_Math_Smoothing_maxApproximation_exp54(rte_t*, double x, double limit,
                                                          double width, double smoothing) {
  // A Modelica Boolean arrives as a double. Smoothing is switched on by the exact value RTE_TRUE,
  // and any other number counts as false.
  return max_approximation(x, limit, width, smoothing == RTE_TRUE);
}

void func_Corvane_Math_Interpolation_BSplines_Bspline1D_Utilities_n_findSpan_def4(
    rte_t* rte, double degree, double u, const rte_array_t* knots, double* span) {
  put(span, func_Corvane_Math_Interpolation_BSplines_Bspline1D_Utilities_n_findSpan_exp4(
                rte, degree, u, knots));
}

// find_span counts from 0 and Modelica from 1, so a span of 3 is returned as 4. The basis
// functions below subtract the 1 again, which lets a caller pass this result straight to them.
double func_Corvane_Math_Interpolation_BSplines_Bspline1D_Utilities_n_findSpan_exp4(
    rte_t*, double degree, double u, const rte_array_t* knots) {
  return bspline::find_span(to_int(degree), u, knots->elements()) + 1;
}

// Of the 16 elements that are requested for the largest degree, degree + 1 are filled: for degree
// 3, the first four.
void func_Corvane_Math_Interpolation_BSplines_Bspline1D_Utilities_n_BasisFuns_def11(
    rte_t*, double span, double u, double degree, const rte_array_t* knots, rte_array_t* N) {
  ScratchMemory memory;
  bspline::basis_functions(to_int(span - 1), u, to_int(degree), knots->elements(),
                           output(memory, N, kMaxBasisSize));
}

void func_Corvane_Math_Interpolation_BSplines_Bspline1D_Utilities_n_DersBasisFuns_def5(
    rte_t*, double span, double u, double degree, double order, const rte_array_t* knots,
    rte_array_t* ders) {
  ScratchMemory memory;
  // The orders run from 0 to at most degree + 1. For degree 15 that makes 17 rows of 16 functions,
  // or 272 numbers, which is why one row more than kMaxBasisSize is requested.
  bspline::basis_derivatives(to_int(span - 1), u, to_int(degree), to_int(order), knots->elements(),
                             output(memory, ders, (kMaxBasisSize + 1) * kMaxBasisSize));
}

// The Bspline1D and Table1D names lead to the same helpers, so both give the same values, and
// beyond the knots both continue the outermost polynomial.
void func_Corvane_Math_Interpolation_BSplines_Bspline1D_evaluate_def10(rte_t*,
                                                                       const BSplineTable* table,
                                                                       double x, rte_array_t* y) {
  evaluate(*table, x, y);
}

void func_Corvane_Math_Interpolation_BSplines_Bspline1D_evaluateDer_def3(rte_t*,
                                                                         const BSplineTable* table,
                                                                         double x, rte_array_t* y,
                                                                         rte_array_t* dy_dx) {
  evaluate(*table, x, y, dy_dx);
}

void func_Corvane_Math_Interpolation_BSplines_Table1D_evaluate_def9(rte_t*,
                                                                    const BSplineTable* table,
                                                                    double x, rte_array_t* y) {
  evaluate(*table, x, y);
}

void func_Corvane_Math_Interpolation_BSplines_Table1D_evaluateDer_def2(rte_t*,
                                                                       const BSplineTable* table,
                                                                       double x, rte_array_t* y,
                                                                       rte_array_t* dy_dx) {
  evaluate(*table, x, y, dy_dx);
}

// The argument is moved between the first and the last knot before the evaluation, so the curve
// keeps its end value outside instead of following the polynomial. A NaN argument gives the value
// at the first knot.
void func_Corvane_Math_Interpolation_BSplines_Table1D_safeEvaluate_def8(rte_t*,
                                                                        const BSplineTable* table,
                                                                        double x, rte_array_t* y) {
  evaluate(*table, bspline::inside_knots(*table, x), y);
}

// Value and slope are both taken at the moved argument. Beyond the knots the value stays constant
// while the slope remains that of the curve's end, so the slope there is not the derivative of the
// returned value.
void func_Corvane_Math_Interpolation_BSplines_Table1D_safeEvaluateDer_def1(
    rte_t*, const BSplineTable* table, double x, rte_array_t* y, rte_array_t* dy_dx) {
  evaluate(*table, bspline::inside_knots(*table, x), y, dy_dx);
}

// The solution is written to x first and INFO examined afterwards, so x may already have been
// changed when the assertion fails.
void func_Modelica_Math_Matrices_solve_def21(rte_t*, const rte_array_t* A, const rte_array_t* b,
                                             rte_array_t* x) {
  assert_solved(solve_copy(*A, *b, x));
}

// Leaves the judgement to the caller: INFO is handed out as a number and no assertion is raised.
// By LAPACK's convention 0 means success, and a positive k that the pivot in position k is exactly
// zero, in which case x holds no solution.
void func_Modelica_Math_Matrices_LAPACK_dgesv_vec_def22(rte_t*, const rte_array_t* A,
                                                        const rte_array_t* b, rte_array_t* x,
                                                        double* info) {
  put<double>(info, solve_copy(*A, *b, x));
}

}  // namespace tarnwick

/*
 * Evaluates one column of a table as a curve over the first column, with first and second
 * derivatives if the input is a Jet. A call selects the column, finds on which side of the grid
 * the input lies, and then interpolates or extrapolates. The interval found is kept in caches[0],
 * from which the coefficient functions read it, so it must be moved before they are called.
 * Coefficients of stored columns are reused until interval or column changes, while those of
 * ordinates passed in as Jets are computed on each call.
 */
#include "tables/CorvaneTable1D.h"

#include <cmath>

#include "tables/linear_formulas.h"
#include "tables/report.h"

namespace tarnwick::corvane {
namespace {

constexpr char kKind[] = "CorvaneTable1D";

template <class Y>
Linear1D<Y> calcCoeffsLinear(const Curve<Y>& curve, int i) {
  return {curve.u(i), curve.y(i), curve.slope(i)};
}

template <class Y>
CubicH1D<Y> calcCoeffsCubic(Interpolation method, const Curve<Y>& curve, int i) {
  switch (method) {
    case Interpolation::MonotoneContinuousDerivative1:
      return calcCoeffsFritschButland(curve, i);
    case Interpolation::MonotoneContinuousDerivative2:
      return calcCoeffsSteffen(curve, i);
    case Interpolation::ModifiedContinuousDerivative:
      return calcCoeffsMakima(curve, i);
    // Akima's method arrives here. Linear and constant tables do not, since isCubic guards the
    // callers, and evaluate has refused unknown methods.
    default:
      return calcCoeffsAkimaC1(curve, i);
  }
}

template <class Y>
Y extrapHold(const Curve<Y>& curve, int scope) {
  return curve.y(scope < 0 ? 1 : curve.u.last);
}

// The line through the two outermost points.
template <class Y, class U>
U extrapLinear(const Curve<Y>& curve, const U& u, int scope) {
  const int i = scope < 0 ? 1 : curve.intervals();
  // Two equal grid values give no finite slope, so the end value is held instead. Otherwise points
  // (1, 10) and (2, 20) give 30 at u = 3.
  if (curve.u(i) == curve.u(i + 1)) return extrapHold(curve, scope);
  return linearInterp(u, curve.u(i), curve.y(i), curve.slope(i));
}

}  // namespace

CorvaneTable1D::CorvaneTable1D(Interpolation method, AxisExtrapolation u1,
                               const TableSource& source)
    : CorvaneTable(1, method, u1, source) {
  // The base constructor could not reach this override, so array data are adapted here. Data from
  // a file get the same step at the end of their load.
  if (loaded) CorvaneTable1D::set_up();
  if (check_extrapolation(u1_extrapolation.extrapLwr, 2, "extrapLwr", kKind)) {
    check_extrapolation(u1_extrapolation.extrapUpr, 3, "extrapUpr", kKind);
  }
  pair_periodic_sides(u1_extrapolation, tableName.c_str(), "lower", "upper");
  check_method();
}

// A single point can only be held.
bool CorvaneTable1D::set_up() {
  if (nRows == 1) u1_extrapolation = {};
  return true;
}

bool CorvaneTable1D::check_method() const {
  // The range test relies on the order of the enumerators: a method added after the last one is
  // refused until this bound moves.
  const bool known = interpMethod >= Interpolation::Linear &&
                     interpMethod <= Interpolation::ModifiedContinuousDerivative;
  if (!known) report_unknown_method(kKind);
  return known;
}

bool CorvaneTable1D::select_column(int icol) {
  if (icol < 2 || icol > nCols) {
    abortMsg("Table \"%s(%d,%d)\" has no data column %d.\n", tableName.c_str(), nRows, nCols, icol);
    return false;
  }
  // The cached interval index says nothing of the column. Without this, a new column at the same
  // interval would be evaluated with the old column's coefficients.
  if (icol != current_column) forceRecalc(0);
  current_column = icol;
  return true;
}

double CorvaneTable1D::interp(int icol, double u) {
  return select_column(icol) ? evaluate(curve_of(icol), u) : 0;
}

double CorvaneTable1D::interpDer(int icol, double u, double du) {
  // The Jet carries du through the formulas, so the result is the slope times du: a slope of 3 and
  // du = 2 give 6.
  return select_column(icol) ? evaluate(curve_of(icol), Jet(u, du)).der : 0;
}

double CorvaneTable1D::interpDerDer(int icol, double u, double du, double ddu) {
  return select_column(icol) ? evaluate(curve_of(icol), Jet(u, du, ddu)).der_der : 0;
}

Jet CorvaneTable1D::interp_ordinates(std::span<const Jet> ordinates, const Jet& u) {
  // The ordinates are read by row number, so there must be nRows of them. No column is selected,
  // and the coefficients kept for stored columns stay as they are.
  return evaluate(Curve<Jet>{u1_grid(), {ordinates.data(), 1}}, u);
}

Jet CorvaneTable1D::interpAkima(int icol, const Jet& u) {
  if (!select_column(icol)) return 0;
  // Here the index is the upper end of the interval, not the lower one that interpolate stores.
  // The coefficients are computed afresh, so none of the kept ones are read with this index.
  caches[0].move_to(getIndexX(u.value));
  return calcCoeffsAkima(curve_of(icol), caches[0].index)(u);
}

template <class Y, class U>
U CorvaneTable1D::evaluate(const Curve<Y>& curve, const U& u) {
  // A single point has no interval to interpolate in, so this must come before all else; the
  // method does not matter then.
  if (nRows == 1) return curve.y(1);
  if (!check_method()) return 0;
  const int scope = checkScope(value_of(u), curve.u);
  return scope == 0 ? interpolate(curve, u) : extrap(curve, u, scope);
}

template <class Y, class U>
U CorvaneTable1D::interpolate(const Curve<Y>& curve, const U& u) {
  // The last point belongs to the last interval, so constant segments do not reach its value.
  caches[0].move_to(std::min(getIndexX2(value_of(u)), curve.intervals()));
  // With grid points 1, 2 and 3, u = 3 falls in interval 2, and constant segments answer y(2).
  if (ipoType == InterpolationClass::kConstant) return interpConstant(curve);
  return isCubic() ? interpCubic(curve, u) : interpLinear(curve, u);
}

template <class Y, class U>
U CorvaneTable1D::interpLinear(const Curve<Y>& curve, const U& u) {
  const Linear1D<Y>& line = getCoeffsLinear(curve);
  return linearInterp(u, line.x0, line.y0, line.slope);
}

template <class Y, class U>
U CorvaneTable1D::extrap(const Curve<Y>& curve, const U& u, int scope) {
  const Extrapolation code = u1_extrapolation.on_side(scope);
  switch (code) {
    case Extrapolation::HoldLastPoint:
      return extrapHold(curve, scope);
    case Extrapolation::LastTwoPoints:
      // Constant segments take the straight line too, not only the linear method.
      return isCubic() ? extrapCubic(curve, u, scope) : extrapLinear(curve, u, scope);
    case Extrapolation::Periodic: {
      // On a grid from 0 to 4, u = 5 is evaluated at 1. Without a shifted value the end is held,
      // and a NaN makes the result undefined.
      const std::optional<double> shifted = shift_into_period(value_of(u), curve.u);
      if (!shifted) return extrapHold(curve, scope);
      return std::isnan(*shifted) ? undefined(u) : interpolate(curve, with_value(u, *shifted));
    }
    case Extrapolation::NoExtrapolation:
      report_extrapolation_error(value_of(u), curve.u);
      return extrapHold(curve, scope);
  }
  // Reached only by a code that is none of the enumerators, as each of those returns above.
  errorMsg(
      "Unknown extrapolation method (expoType=%d) in function \"CorvaneTable1D:extrap\"\n"
      "  has to be (0: hold, 1: last 2 points, 2: periodic, or 3: no extrapolation)\n",
      static_cast<int>(code));
  return 0;
}

// The tangent at the outermost point.
template <class Y, class U>
U CorvaneTable1D::extrapCubic(const Curve<Y>& curve, const U& u, int scope) {
  // getCoeffsCubic takes its interval from the cache, so the cache must first move to the boundary
  // interval on this side.
  caches[0].move_to(scope < 0 ? 1 : curve.intervals());
  const double end = end_on_side(curve.u, scope);
  return linearInterp(u, end, extrapHold(curve, scope), getCoeffsCubic(curve).slope_at(end));
}

// The argument only picks this overload over the one for Jets. The curve itself comes from
// current_column, so select_column must have run.
const Linear1D<double>& CorvaneTable1D::getCoeffsLinear(const Curve<double>& /*curve*/) {
  return fetch(currentLinear, linearCoeffs,
               [&](int iu, int icol) { return calcCoeffsLinear(curve_of(icol), iu); });
}

const CubicH1D<double>& CorvaneTable1D::getCoeffsCubic(const Curve<double>& /*curve*/) {
  return fetch(currentCubic, cubicCoeffs,
               [&](int iu, int icol) { return calcCoeffsCubic(interpMethod, curve_of(icol), iu); });
}

Linear1D<Jet> CorvaneTable1D::getCoeffsLinear(const Curve<Jet>& curve) const {
  return calcCoeffsLinear(curve, caches[0].index);
}

CubicH1D<Jet> CorvaneTable1D::getCoeffsCubic(const Curve<Jet>& curve) const {
  return calcCoeffsCubic(interpMethod, curve, caches[0].index);
}

template <class Record, class Compute>
const Record& CorvaneTable1D::fetch(Record& current, std::vector<Record>& all,
                                    const Compute& compute) {
  AxisCache& cache = caches[0];
  // The result refers to `current`, which the next fetch may overwrite.
  if (!cache.changed) return current;
  if (precalculate && !precalculated) {
    // preCalculate counts from 0, while intervals start at 1 and data columns at 2.
    preCalculate(all, nRows - 1, nCols - 1, kKind,
                 [&](int i, int j) { return compute(i + 1, j + 2); });
  }
  // The wish is tested again because a failed precalculation withdraws it. An index of -1 then has
  // this one interval computed directly.
  const int index = precalculate ? getCoeffIndex(cache.index, current_column) : -1;
  current = index >= 0 ? all[index] : compute(cache.index, current_column);
  cache.changed = false;
  return current;
}

int CorvaneTable1D::getCoeffIndex(int iu, int icol) const {
  const bool stored = check_coefficient_index(iu, 1, nCoeffRows, "iu", kKind) &&
                      check_coefficient_index(icol, 2, nCoeffCols, "icol", kKind);
  // Intervals run fastest, in the order in which preCalculate stored them. With 4 intervals to a
  // column, interval 2 of column 3 is at 1 * 4 + 1 = 5.
  return stored ? (icol - 2) * nCoeffRows + (iu - 1) : -1;
}

}  // namespace tarnwick::corvane

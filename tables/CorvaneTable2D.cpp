#include "tables/CorvaneTable2D.h"

#include <cmath>

#include "tables/report.h"

namespace tarnwick::corvane {
namespace {

constexpr char kKind[] = "CorvaneTable2D";

// Reports an input beyond a side that allows no extrapolation, and puts it on that end of the grid.
template <class Real>
bool refuse(Real& u, const Grid& grid, const AxisExtrapolation& codes) {
  const int scope = checkScope(value_of(u), grid);
  if (scope == 0 || codes.on_side(scope) != Extrapolation::NoExtrapolation) return false;
  report_extrapolation_error(value_of(u), grid);
  u = end_on_side(grid, scope);
  return true;
}

// Holds or shifts an input beyond its grid; one that stays there continues the boundary cell. False
// for an infinite input of a periodic axis, which has no place in the grid.
template <class Real>
bool bring_back(Real& u, const Grid& grid, const AxisExtrapolation& codes) {
  const int scope = checkScope(value_of(u), grid);
  if (scope == 0) return true;
  const Extrapolation code = codes.on_side(scope);
  if (code == Extrapolation::Periodic) {
    if (const std::optional<double> shifted = shift_into_period(value_of(u), grid)) {
      u = with_value(u, *shifted);
      return !std::isnan(*shifted);
    }
  }
  if (code != Extrapolation::LastTwoPoints) u = end_on_side(grid, scope);
  return true;
}

}  // namespace

CorvaneTable2D::CorvaneTable2D(Interpolation method, AxisExtrapolation u1, AxisExtrapolation u2,
                               const TableSource& source)
    : CorvaneTable(2, method, u1, source), u2_extrapolation(u2) {
  if (loaded) CorvaneTable2D::set_up();
  check_extrapolation_codes();
  pair_periodic_sides(u1_extrapolation, tableName.c_str(), "lower1", "upper1");
  pair_periodic_sides(u2_extrapolation, tableName.c_str(), "lower2", "upper2");
  check_method(errorMsg);
}

// An axis with a single grid value can only be held.
bool CorvaneTable2D::set_up() {
  if (nRows == 2) u1_extrapolation = {};
  if (nCols == 2) u2_extrapolation = {};
  return true;
}

void CorvaneTable2D::check_extrapolation_codes() const {
  if (!check_extrapolation(u1_extrapolation.extrapLwr, 2, "extrapLwr", kKind)) return;
  if (!check_extrapolation(u1_extrapolation.extrapUpr, 3, "extrapUpr", kKind)) return;
  if (!check_extrapolation(u2_extrapolation.extrapLwr, 4, "extrapLwr2", kKind)) return;
  check_extrapolation(u2_extrapolation.extrapUpr, 5, "extrapUpr2", kKind);
}

// A method that only one dimension has is no error until the table is evaluated.
bool CorvaneTable2D::check_method(void (*report_missing)(const char*, ...)) const {
  switch (interpMethod) {
    case Interpolation::Linear:
    case Interpolation::Akima:
    case Interpolation::ConstantSegments:
      return true;
    case Interpolation::MonotoneContinuousDerivative1:
    case Interpolation::MonotoneContinuousDerivative2:
      report_missing("Bivariate monotone C1 interpolation is not implemented\n");
      return false;
    case Interpolation::ModifiedContinuousDerivative:
      report_missing("Bivariate modified Akima interpolation is not implemented\n");
      return false;
  }
  report_unknown_method(kKind);
  return false;
}

double CorvaneTable2D::interp(double u1, double u2) { return evaluate(u1, u2); }

Jet CorvaneTable2D::interp(const Jet& u1, const Jet& u2) { return evaluate(u1, u2); }

double CorvaneTable2D::interpDer(double u1, double u2, double du1, double du2) {
  return interp(Jet(u1, du1), Jet(u2, du2)).der;
}

double CorvaneTable2D::interpDerDer(double u1, double u2, double du1, double du2, double ddu1,
                                    double ddu2) {
  return interp(Jet(u1, du1, ddu1), Jet(u2, du2, ddu2)).der_der;
}

template <class Real>
Real CorvaneTable2D::evaluate(const Real& u1, const Real& u2) {
  if (nRows == 2 && nCols == 2) return getY(2, 2);
  if (!check_method(abortMsg)) return 0;
  const bool inside = checkScopeU1(value_of(u1)) == 0 && checkScopeU2(value_of(u2)) == 0;
  return inside ? interpolate(u1, u2) : extrap(u1, u2);
}

template <class Real>
Real CorvaneTable2D::extrap(Real u1, Real u2) {
  if (refuse(u1, u1_grid(), u1_extrapolation) || refuse(u2, u2_grid(), u2_extrapolation)) {
    return interpolate(u1, u2);
  }
  const bool defined =
      bring_back(u1, u1_grid(), u1_extrapolation) && bring_back(u2, u2_grid(), u2_extrapolation);
  return defined ? interpolate(u1, u2) : undefined(u1);
}

template <class Real>
Real CorvaneTable2D::interpolate(const Real& u1, const Real& u2) {
  locate_cell(value_of(u1), value_of(u2));
  if (ipoType == InterpolationClass::kConstant) return getY(caches[0].index, caches[1].index);
  if (ipoType == InterpolationClass::kCubic) return getCoeffsAkima()(u1, u2);
  return biLinearInterp(u1, u2, getCoeffsLinear());
}

// A grid line belongs to the cell below it, so constant segments never reach the last one. Akima
// cells go by their upper corner, because they begin with a virtual one; the others by their lower.
void CorvaneTable2D::locate_cell(double u1, double u2) {
  const int to_corner = ipoType == InterpolationClass::kCubic ? 0 : 1;
  caches[0].move_to(std::max(getIndexX(u1) - to_corner, u1_grid().first));
  caches[1].move_to(std::max(getIndexZ(u2) - to_corner, u2_grid().first));
}

// On an axis with a single grid value the cell has no width.
Linear2D CorvaneTable2D::calcCoeffsLinear(int r, int c) const {
  const int next_r = std::min(r + 1, nRows);
  const int next_c = std::min(c + 1, nCols);
  return {getU1(r),   getU1(next_r),   getU2(c),        getU2(next_c),
          getY(r, c), getY(r, next_c), getY(next_r, c), getY(next_r, next_c)};
}

Surface CorvaneTable2D::surface() const {
  return {.x = {{&data[getIndex(2, 1)], row_stride()}, 1, nRows - 1},
          .y = {{&data[getIndex(1, 2)], column_stride()}, 1, nCols - 1},
          .values = &data[getIndex(2, 2)],
          .x_stride = row_stride(),
          .y_stride = column_stride()};
}

const Linear2D& CorvaneTable2D::getCoeffsLinear() {
  return fetch(currentLinear, linearCells, nRows - 1, nCols - 1,
               [&](int r, int c) { return calcCoeffsLinear(r, c); });
}

const Akima2D& CorvaneTable2D::getCoeffsAkima() {
  return fetch(currentAkima, akimaCells, nRows, nCols,
               [&](int r, int c) { return calcCoeffsAkima(surface(), r - 1, c - 1); });
}

// The cells are numbered by matrix position, from (2, 2) to (last_row, last_column).
template <class Cell, class Compute>
const Cell& CorvaneTable2D::fetch(Cell& current, std::vector<Cell>& all, int last_row,
                                  int last_column, const Compute& compute) {
  auto& [along_u1, along_u2] = caches;
  if (!along_u1.changed && !along_u2.changed) return current;
  if (precalculate && !precalculated) {
    preCalculate(all, last_row - 1, last_column - 1, kKind,
                 [&](int i, int j) { return compute(i + 2, j + 2); });
  }
  const int index = precalculate ? getCoeffIndex(along_u1.index, along_u2.index) : -1;
  current = index >= 0 ? all[index] : compute(along_u1.index, along_u2.index);
  along_u1.changed = along_u2.changed = false;
  return current;
}

int CorvaneTable2D::getCoeffIndex(int iu1, int iu2) const {
  const bool stored = check_coefficient_index(iu1, 2, nCoeffRows, "iu1", kKind) &&
                      check_coefficient_index(iu2, 2, nCoeffCols, "iu2", kKind);
  return stored ? (iu2 - 2) * nCoeffRows + (iu1 - 2) : -1;
}

}  // namespace tarnwick::corvane

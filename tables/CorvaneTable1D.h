// A table of one input: each column after the first is a curve over the first.
#pragma once

#include <span>
#include <vector>

#include "tables/CorvaneTable.h"
#include "tables/cubic_intervals.h"
#include "tables/jet.h"

namespace tarnwick::corvane {

template <class Y>
struct Linear1D {
  double x0 = 0;
  Y y0 = 0;
  Y slope = 0;
};

class CorvaneTable1D final : public CorvaneTable {
 public:
  CorvaneTable1D(Interpolation method, AxisExtrapolation u1, const TableSource& source);

  // These need a loaded table. A column outside 2..nCols is a fatal error.
  double interp(int icol, double u);
  double interpDer(int icol, double u, double du);
  double interpDerDer(int icol, double u, double du, double ddu);

  bool isCubic() const { return ipoType == InterpolationClass::kCubic; }

  // Interpolates `ordinates`, one for each row, in place of a column. The cubic methods are not
  // linear in their data, so changing data must be differentiated through the tangents.
  Jet interp_ordinates(std::span<const Jet> ordinates, const Jet& u);

  // Akima's curve whatever the table's codes, continued beyond the grid by cubics as the bivariate
  // method is. It needs two rows.
  Jet interpAkima(int icol, const Jet& u);

 private:
  bool set_up() override;
  bool check_method() const;
  bool select_column(int icol);
  Curve<double> curve_of(int icol) const { return {u1_grid(), column(icol)}; }

  template <class Y, class U>
  U evaluate(const Curve<Y>& curve, const U& u);
  template <class Y, class U>
  U interpolate(const Curve<Y>& curve, const U& u);
  template <class Y, class U>
  U interpLinear(const Curve<Y>& curve, const U& u);
  template <class Y, class U>
  U interpCubic(const Curve<Y>& curve, const U& u) {
    return getCoeffsCubic(curve)(u);
  }
  template <class Y>
  Y interpConstant(const Curve<Y>& curve) const {
    return curve.y(caches[0].index);
  }
  template <class Y, class U>
  U extrap(const Curve<Y>& curve, const U& u, int scope);
  template <class Y, class U>
  U extrapCubic(const Curve<Y>& curve, const U& u, int scope);

  // The coefficients of the cached interval. Those of stored columns are kept.
  const Linear1D<double>& getCoeffsLinear(const Curve<double>& curve);
  const CubicH1D<double>& getCoeffsCubic(const Curve<double>& curve);
  Linear1D<Jet> getCoeffsLinear(const Curve<Jet>& curve) const;
  CubicH1D<Jet> getCoeffsCubic(const Curve<Jet>& curve) const;
  template <class Record, class Compute>
  const Record& fetch(Record& current, std::vector<Record>& all, const Compute& compute);
  int getCoeffIndex(int iu, int icol) const;

  int current_column = 0;
  Linear1D<double> currentLinear;
  CubicH1D<double> currentCubic;
  std::vector<Linear1D<double>> linearCoeffs;
  std::vector<CubicH1D<double>> cubicCoeffs;
};

}  // namespace tarnwick::corvane

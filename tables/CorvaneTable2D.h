// A table of two inputs: u1 runs down the first column and u2 along the first row.
#pragma once

#include <vector>

#include "tables/CorvaneTable.h"
#include "tables/bivariate_akima.h"
#include "tables/jet.h"
#include "tables/linear_formulas.h"

namespace tarnwick::corvane {

class CorvaneTable2D final : public CorvaneTable {
 public:
  CorvaneTable2D(Interpolation method, AxisExtrapolation u1, AxisExtrapolation u2,
                 const TableSource& source);

  // These need a loaded table. A method that two dimensions lack is a fatal error.
  double interp(double u1, double u2);
  Jet interp(const Jet& u1, const Jet& u2);
  double interpDer(double u1, double u2, double du1, double du2);
  double interpDerDer(double u1, double u2, double du1, double du2, double ddu1, double ddu2);

 private:
  bool set_up() override;
  void check_extrapolation_codes() const;
  bool check_method(void (*report_missing)(const char*, ...)) const;

  template <class Real>
  Real evaluate(const Real& u1, const Real& u2);
  template <class Real>
  Real extrap(Real u1, Real u2);
  template <class Real>
  Real interpolate(const Real& u1, const Real& u2);
  void locate_cell(double u1, double u2);

  Linear2D calcCoeffsLinear(int r, int c) const;
  Surface surface() const;
  // The coefficients of the cached cell.
  const Linear2D& getCoeffsLinear();
  const Akima2D& getCoeffsAkima();
  template <class Cell, class Compute>
  const Cell& fetch(Cell& current, std::vector<Cell>& all, int last_row, int last_column,
                    const Compute& compute);
  int getCoeffIndex(int iu1, int iu2) const;

  AxisExtrapolation u2_extrapolation;
  Linear2D currentLinear;
  Akima2D currentAkima;
  std::vector<Linear2D> linearCells;
  std::vector<Akima2D> akimaCells;
};

}  // namespace tarnwick::corvane

// A table of three inputs: a stack of two-dimensional slices, each with its u3 in the corner. In a
// file the slices are the tables NAME_1, NAME_2 and so on, and their grids may differ.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tables/CorvaneTable.h"
#include "tables/CorvaneTable1D.h"
#include "tables/CorvaneTable2D.h"

namespace tarnwick::corvane {

class CorvaneTable3D final : public CorvaneTable {
 public:
  // The codes are checked when the slices are made, at the first use.
  CorvaneTable3D(Interpolation method, Interpolation method3, AxisExtrapolation u1,
                 AxisExtrapolation u2, AxisExtrapolation u3, const TableSource& source);

  bool delayLoad() override;
  // Loads a single slice of two columns, with as many rows as the table was created with.
  bool loadTable1D(const double* values) { return loadArray(values, {nRows, 2}); }

  // These need a loaded table. What it inherits reads the first slice.
  double interp(double u1, double u2, double u3);
  double interpDer(double u1, double u2, double u3, double du1, double du2, double du3);
  const CorvaneTable2D& slice(int k) const { return *slices[clamp_index(k, 1, nSlices) - 1]; }
  int checkScopeU3(double u) const { return innerTable->checkScopeU1(u); }

 private:
  bool importFile() override;
  bool set_up() override;
  std::string slice_name(int k) const { return tableName + '_' + std::to_string(k); }
  int tablesInFile(TableFile& file) const;
  bool slices_come_from_file() const { return columnMajor; }
  CorvaneTable2D& add_slice(const TableSource& source);
  bool cut_array_into_slices();
  bool make_inner_table();

  AxisExtrapolation u2_extrapolation;
  AxisExtrapolation u3_extrapolation;
  Interpolation interpMethod3;
  bool awaits_first_use = false;  // The constructor has copied an array that is not yet cut up.
  std::vector<double> u3Values;   // For each slice its u3 and its latest value.
  std::vector<Jet> slice_jets;    // For each slice its latest value and derivative.
  std::unique_ptr<CorvaneTable1D> innerTable;  // Interpolates between the slices.
  std::vector<std::unique_ptr<CorvaneTable2D>> slices;
};

}  // namespace tarnwick::corvane

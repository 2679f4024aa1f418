/*
 * Evaluates a function of three inputs by interpolating each two-dimensional slice at (u1, u2) and
 * then interpolating those results along u3 in a one-dimensional table. Slices come from tables in
 * a file or from one array that is cut at the first use. Either way they must exist before
 * make_inner_table runs, which takes the u3 positions from them. Evaluations rewrite u3Values or
 * slice_jets, so calls on one table must not overlap.
 */
#include "tables/CorvaneTable3D.h"

#include <string>
#include <utility>

#include "tables/table_file.h"

namespace tarnwick::corvane {

// Virtual calls in the base constructor cannot reach this class's set_up, so the loaded flag moves
// to awaits_first_use and delayLoad makes the slices.
CorvaneTable3D::CorvaneTable3D(Interpolation method, Interpolation method3, AxisExtrapolation u1,
                               AxisExtrapolation u2, AxisExtrapolation u3,
                               const TableSource& source)
    : CorvaneTable(3, method, u1, source),
      u2_extrapolation(u2),
      u3_extrapolation(u3),
      interpMethod3(method3),
      awaits_first_use(std::exchange(loaded, false)) {}

bool CorvaneTable3D::delayLoad() {
  if (!loaded && awaits_first_use && !slices_come_from_file()) loaded = set_up();
  return CorvaneTable::delayLoad();
}

// The slices are counted until one is missing.
int CorvaneTable3D::tablesInFile(TableFile& file) const {
  // With NAME_1, NAME_2 and NAME_4 in the file the result is 2.
  int count = 0;
  while (file.findTable(slice_name(count + 1), /*check=*/false)) ++count;
  return count;
}

bool CorvaneTable3D::importFile() {
  const auto file = open_table_file(fileName);
  if (!file->isOpen()) return false;
  slices.clear();
  const int count = tablesInFile(*file);
  for (int k = 1; k <= count; ++k) {
    const std::string name = slice_name(k);
    if (!add_slice({TableType::FromFile, getDescriptor(), name.c_str()}).load_from(*file)) {
      return false;
    }
  }
  if (slices.empty()) return false;

  const CorvaneTable2D& first = *slices.front();
  data = first.matrix();
  // This makes slices_come_from_file() true, so set_up keeps these slices and does not cut data,
  // which holds just the first one.
  columnMajor = true;
  nRows = first.shape().rows;
  nCols = first.shape().cols;
  nSlices = count;
  return true;
}

bool CorvaneTable3D::set_up() {
  try {
    return (slices_come_from_file() || cut_array_into_slices()) && make_inner_table();
  } catch (const std::bad_alloc&) {
    report_no_memory_for_array();
    return false;
  }
}

// Two dimensions have one cubic method, so that is what every cubic method becomes.
CorvaneTable2D& CorvaneTable3D::add_slice(const TableSource& source) {
  const Interpolation method =
      ipoType == InterpolationClass::kCubic ? Interpolation::Akima : interpMethod;
  // The slices live behind unique_ptr, so the returned reference survives growth of the vector.
  return *slices.emplace_back(
      std::make_unique<CorvaneTable2D>(method, u1_extrapolation, u2_extrapolation, source));
}

bool CorvaneTable3D::cut_array_into_slices() {
  if (data.empty()) return false;
  slices.clear();
  TableSource source{.descriptor = getDescriptor(), .tableName = tableName.c_str()};
  source.shape = {nRows, nCols};
  for (int k = 0; k < nSlices; ++k) {
    // Widening k first keeps the product out of int. With 3 rows and 4 columns, slice k = 2 starts
    // at element 24.
    source.data = &data[static_cast<std::size_t>(k) * nRows * nCols];
    if (!add_slice(source).isLoaded()) return false;
  }
  return true;
}

bool CorvaneTable3D::make_inner_table() {
  // Pairs of u3 and value: slices at 10 and 20 give {10, 0, 20, 0}, and interp overwrites the
  // zeros.
  u3Values.assign(2 * slices.size(), 0);
  slice_jets.resize(slices.size());
  for (std::size_t k = 0; k < slices.size(); ++k) u3Values[2 * k] = slices[k]->get_value(1, 1);
  innerTable = std::make_unique<CorvaneTable1D>(interpMethod3, u3_extrapolation,
                                                TableSource{.descriptor = getDescriptor(),
                                                            .tableName = tableName.c_str(),
                                                            .data = u3Values.data(),
                                                            .shape = {nSlices, 2}});
  innerTable->setPrecalculate(false);  // Its values change with every evaluation.
  return innerTable->isLoaded();
}

double CorvaneTable3D::interp(double u1, double u2, double u3) {
  for (std::size_t k = 0; k < slices.size(); ++k) u3Values[2 * k + 1] = slices[k]->interp(u1, u2);
  innerTable->loadArray(u3Values);
  innerTable->forceRecalc(0);
  return innerTable->interp(2, u3);
}

double CorvaneTable3D::interpDer(double u1, double u2, double u3, double du1, double du2,
                                 double du3) {
  // The jets carry the derivative along (du1, du2) out of each slice, and the inner table adds the
  // part from du3.
  for (std::size_t k = 0; k < slices.size(); ++k) {
    slice_jets[k] = slices[k]->interp(Jet(u1, du1), Jet(u2, du2));
  }
  return innerTable->interp_ordinates(slice_jets, Jet(u3, du3)).der;
}

}  // namespace tarnwick::corvane

// The table and workbook objects under their Modelica names.

#include <array>

#include "model/Tarnwick_funcs.h"
#include "model/functions/arrays.h"
#include "model/functions/forwards/outputs.h"
#include "tables/tblAccess.h"
#include "xlsx/xlsxAccess.h"

namespace tarnwick {
namespace {

// The workbook is asked for the shape even when the caller discards it; a null result skips the
// copy alone. The extents arrive as int and are converted to the element type of the runtime
// array. As extents holds two numbers, shape is expected to have two elements.
void read_shape(const char* range, void* workbook, rte_array_t* shape) {
  // Zeroed, so that an extent which the call does not write reads as 0 and not as an arbitrary
  // number.
  std::array<int, 2> extents{};
  xlsxAccessArrayShape(workbook, range, extents.data());
  if (shape != nullptr) rte_copy_matrix_from_int(shape, extents.data(), shape->var);
}

// Reads a block of rows times columns cells into the caller's array. The three scales are handed
// on separately and in their given order.
void read_cells(const char* range, void* workbook, const std::array<double, 3>& scales, double rows,
                double columns, rte_array_t* cells) {
  // This has to come before the conversions and the product below, which rely on usable extents.
  // When the check fails, the function returns without having written to cells.
  if (!check_extents(rows, columns)) return;
  ScratchMemory memory;
  // The block is one contiguous run of numbers: 3 rows and 4 columns ask for 12 elements. The
  // memory above must outlive this span, since the span may refer to it.
  const std::span<double> values = output(memory, cells, to_int(rows) * to_int(columns));
  xlsxAccessCombiTableArray2(workbook, range, scales[0], scales[1], scales[2], to_int(rows),
                             to_int(columns), values.data());
}

// An object that the caller discards would otherwise have no owner.
void hand_over(void** handle, void* object, void (*destroy)(void*)) {
  if (handle != nullptr) {
    *handle = object;
  } else {
    destroy(object);
  }
}

}  // namespace

// The object is created first and its ownership settled afterwards. With a handle, the caller owns
// it and must end it through the destructor function below; without one, hand_over closes it at
// once.
void func_Corvane_Ferrix_Internal_CorvaneTable2D_CorvaneTable_constructor_def30(
    rte_t* rte, const char* descriptor, const char* table_name, const char* file_name,
    const rte_array_t* table, const rte_array_t* sizes, double interpolation, double lower1,
    double upper1, double lower2, double upper2, double table_type, void** handle) {
  void* table_object = func_Corvane_Ferrix_Internal_CorvaneTable2D_CorvaneTable_constructor_exp30(
      rte, descriptor, table_name, file_name, table, sizes, interpolation, lower1, upper1, lower2,
      upper2, table_type);
  hand_over(handle, table_object, CorvaneTable2dClose);
}

// Returns the new object directly, so whoever calls this form becomes its owner and has to close
// it. The interpolation, limit and type codes arrive as real numbers and are converted to int.
// CorvaneTable2dCreate takes them ahead of the strings, in a different order from this signature,
// which matters when a parameter is added.
void* func_Corvane_Ferrix_Internal_CorvaneTable2D_CorvaneTable_constructor_exp30(
    rte_t*, const char* descriptor, const char* table_name, const char* file_name,
    const rte_array_t* table, const rte_array_t* sizes, double interpolation, double lower1,
    double upper1, double lower2, double upper2, double table_type) {
  ScratchMemory memory;
  const std::span<int> extents = memory.allocate<int>(sizes->num_elems);
  // The table sizes are real numbers in the runtime array, but the table library takes them as
  // int. The converted copy lies in scratch memory and lasts until this function returns.
  rte_copy_matrix_to_int(sizes, sizes->var, extents.data());
  return CorvaneTable2dCreate(to_int(interpolation), to_int(lower1), to_int(upper1), to_int(lower2),
                              to_int(upper2), to_int(table_type), descriptor, table_name, file_name,
                              table->var, extents.data());
}

// Ends the life of an object from either constructor form, by the same call that hand_over uses
// for a discarded one.
void func_Corvane_Ferrix_Internal_CorvaneTable2D_CorvaneTable_destructor_def29(rte_t*,
                                                                               void* table) {
  CorvaneTable2dClose(table);
}

void func_Corvane_Ferrix_Internal_CorvaneTable2D_interp_def52(rte_t* rte, void* table, double u1,
                                                              double u2, double* y) {
  put(y, func_Corvane_Ferrix_Internal_CorvaneTable2D_interp_exp52(rte, table, u1, u2));
}

// The table is the pointer that the constructor returned, and it must not have been closed yet. u1
// and u2 are passed on without being limited to the grid here.
double func_Corvane_Ferrix_Internal_CorvaneTable2D_interp_exp52(rte_t*, void* table, double u1,
                                                                double u2) {
  return CorvaneTableInterp2(table, u1, u2);
}

// The table library counts grid points from 1, so the last index equals the size: on an axis of 5
// points, the ends are points 1 and 5. Each axis needs at least one point, since a size of 0 would
// ask for index 0.
TableGridEnds table_2d_grid_ends(void* table) {
  return {.u1_first = CorvaneTableGetU1(table, 1),
          .u1_last = CorvaneTableGetU1(table, CorvaneTableSizeU1(table)),
          .u2_first = CorvaneTableGetU2(table, 1),
          .u2_last = CorvaneTableGetU2(table, CorvaneTableSizeU2(table))};
}

// Follows the pattern of the table constructor, with xlsxAccessDestroy as the function that ends a
// discarded workbook.
void func_Corvane_Ferrix_Internal_XlsxFile_XlsxFileObject_constructor_def53(rte_t* rte,
                                                                            const char* file_name,
                                                                            double verbose,
                                                                            void** handle) {
  void* workbook = func_Corvane_Ferrix_Internal_XlsxFile_XlsxFileObject_constructor_exp53(
      rte, file_name, verbose);
  hand_over(handle, workbook, xlsxAccessDestroy);
}

// The caller owns the returned workbook and must keep it open while ranges are read from it.
void* func_Corvane_Ferrix_Internal_XlsxFile_XlsxFileObject_constructor_exp53(rte_t*,
                                                                             const char* file_name,
                                                                             double verbose) {
  return xlsxAccessCreate(file_name, to_int(verbose));
}

void func_Corvane_Ferrix_Internal_XlsxFile_XlsxFileObject_destructor_def32(rte_t*, void* workbook) {
  xlsxAccessDestroy(workbook);
}

// The four tank variants of this function share read_shape, so a change there affects all of them.
// Note that the helper takes the range before the workbook, while the library call inside it has
// them the other way round.
void func_Tarnwick_tank_vl_access_getRealArraySize_def33(rte_t*, const char* range, void* workbook,
                                                         rte_array_t* shape) {
  read_shape(range, workbook, shape);
}

void func_Tarnwick_tank_vr_access_getRealArraySize_def45(rte_t*, const char* range, void* workbook,
                                                         rte_array_t* shape) {
  read_shape(range, workbook, shape);
}

void func_Tarnwick_tank_ml_access_getRealArraySize_def47(rte_t*, const char* range, void* workbook,
                                                         rte_array_t* shape) {
  read_shape(range, workbook, shape);
}

void func_Tarnwick_tank_mr_access_getRealArraySize_def49(rte_t*, const char* range, void* workbook,
                                                         rte_array_t* shape) {
  read_shape(range, workbook, shape);
}

// The four tank variants of this function differ in name alone. s1, s2 and s3 become scales[0] to
// scales[2], so their order here decides which argument of the library call each one reaches.
void func_Tarnwick_tank_vl_access_combiTableArray2_def31(rte_t*, const char* range, void* workbook,
                                                         double s1, double s2, double s3,
                                                         double rows, double columns,
                                                         rte_array_t* cells) {
  read_cells(range, workbook, {s1, s2, s3}, rows, columns, cells);
}

void func_Tarnwick_tank_vr_access_combiTableArray2_def44(rte_t*, const char* range, void* workbook,
                                                         double s1, double s2, double s3,
                                                         double rows, double columns,
                                                         rte_array_t* cells) {
  read_cells(range, workbook, {s1, s2, s3}, rows, columns, cells);
}

void func_Tarnwick_tank_ml_access_combiTableArray2_def46(rte_t*, const char* range, void* workbook,
                                                         double s1, double s2, double s3,
                                                         double rows, double columns,
                                                         rte_array_t* cells) {
  read_cells(range, workbook, {s1, s2, s3}, rows, columns, cells);
}

void func_Tarnwick_tank_mr_access_combiTableArray2_def48(rte_t*, const char* range, void* workbook,
                                                         double s1, double s2, double s3,
                                                         double rows, double columns,
                                                         rte_array_t* cells) {
  read_cells(range, workbook, {s1, s2, s3}, rows, columns, cells);
}

}  // namespace tarnwick

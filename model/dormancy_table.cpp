// A tank's dormancy workbook and table.
#include "model/dormancy_table.h"

#include "model/Tarnwick_funcs.h"
#include "model/functions/arrays.h"
#include "rte/instance/reports.h"
#include "rte/instance/resources.h"
#include "rte/support/c_locale.h"

namespace tarnwick::model {
namespace {

// Takes a tank from the choice of a workbook to two readings of its dormancy table. The path is
// stored in the tank's texts, the workbook object is made from it, the table's size is read and
// copied, and the cells are then read into scratch memory and handed to a new table object. Each
// step reads what the one before left in the tank's variables or in its two slots of ext_objs, so
// the order must be kept. The slots own their objects: whoever fills one must first destroy what
// it holds.
constexpr const char* kDenseWorkbook = "/0/UnitDormancy-40to75.xlsx";
constexpr const char* kWideWorkbook = "/1/UnitDormancy-5to70.xlsx";
constexpr const char* kRangeName = VariableRef("rangeName")->start.text;
// The value is taken from tank_vl at compile time and passed for every tank.
constexpr double kAccessArray = VariableRef("tableType")->start.of[kTankVl];

// Each tank has access functions of its own. This array and the next are indexed by the tank's id,
// so both must list the tanks in the order of the ids.
constexpr std::array kGetRealArraySize{func_Tarnwick_tank_vl_access_getRealArraySize_def33,
                                       func_Tarnwick_tank_vr_access_getRealArraySize_def45,
                                       func_Tarnwick_tank_ml_access_getRealArraySize_def47,
                                       func_Tarnwick_tank_mr_access_getRealArraySize_def49};
constexpr std::array kCombiTableArray2{func_Tarnwick_tank_vl_access_combiTableArray2_def31,
                                       func_Tarnwick_tank_vr_access_combiTableArray2_def44,
                                       func_Tarnwick_tank_ml_access_combiTableArray2_def46,
                                       func_Tarnwick_tank_mr_access_combiTableArray2_def48};

// The slots hold the workbooks of all tanks, then their tables.
void*& workbook_of(const Tank& tank) { return tank.rte()->ext_objs[tank.id()]; }
// With four tanks, the workbooks take slots 0 to 3 and the tables 4 to 7, so the tank with id 2
// uses slots 2 and 6. The reference lets callers fill and empty the slot through the same
// function.
void*& table_of(const Tank& tank) { return tank.rte()->ext_objs[kTankIds.size() + tank.id()]; }

// Pressure is the table's first coordinate and density its second. The table must have been made,
// and rho_computed must be up to date.
double unit_dormancy(const Tank& tank, double p) {
  return func_Corvane_Ferrix_Internal_CorvaneTable2D_interp_exp52(tank.rte(), table_of(tank), p,
                                                                  tank.rho_computed());
}

// Both ends count as inside. NaN is never inside, so a reading at NaN leads to the warning.
bool is_within(double value, double first, double last) { return first <= value && value <= last; }

}  // namespace

void locate_workbook(const Tank& tank) {
  const char* name = tank.value("useRange40to75") != RTE_FALSE ? kDenseWorkbook : kWideWorkbook;
  std::array<char, kPathCapacity> path{};
  rte_load_resource_file(tank.rte(), path.data(), name);
  rte_set_str(&tank.text("access.fileName"), path.data());
}

void replace_workbook(const Tank& tank) {
  // The slot is emptied before the constructor runs. If that fails, the slot is left empty and
  // does not point to a destroyed object.
  destroy_workbook(tank);
  workbook_of(tank) = func_Corvane_Ferrix_Internal_XlsxFile_XlsxFileObject_constructor_exp53(
      tank.rte(), tank.text("access.fileName").c_str(), tank.value("access.verbose"));
}

void read_table_size(const Tank& tank) {
  FixedVector<2> shape;
  // The workbook must be in its slot by now. The function fills shape with the rows first and then
  // the columns.
  kGetRealArraySize[tank.id()](tank.rte(), kRangeName, workbook_of(tank), shape.get());
  tank.value("tableSize[1]") = shape[0];
  tank.value("tableSize[2]") = shape[1];
}

// The table is built from these copies, and assert_table_has_data reads them too, so a new size
// has no effect there until it is copied.
void copy_table_size(const Tank& tank) {
  tank.value("tud_hr.dims[1]") = tank.value("tableSize[1]");
  tank.value("tud_hr.dims[2]") = tank.value("tableSize[2]");
}

// The table keeps a copy of the cells, and so depends neither on them nor on the workbook.
void replace_table(const Tank& tank) {
  const double rows = tank.value("tud_hr.dims[1]");
  const double columns = tank.value("tud_hr.dims[2]");
  ScratchMemory memory;
  rte_array_t* cells = scratch_matrix(memory, rows, columns);
  // Without scratch memory the function returns before it touches the slot, so an earlier table
  // stays in use.
  if (cells == nullptr) return;
  kCombiTableArray2[tank.id()](tank.rte(), kRangeName, workbook_of(tank),
                               tank.value("tableScaleRow"), tank.value("tableScaleColumn"),
                               tank.value("tableScaleData"), rows, columns, cells);

  FixedVector<2> size({rows, columns});
  // The old table is destroyed only after the cells have been read, so a failed read leaves it in
  // place. It goes before the constructor runs, so that a failure there leaves the slot empty.
  destroy_table(tank);
  table_of(tank) = func_Corvane_Ferrix_Internal_CorvaneTable2D_CorvaneTable_constructor_exp30(
      tank.rte(), tank.text("tud_hr.tableDescriptor").c_str(),
      tank.text("tud_hr.tableName").c_str(), tank.text("tud_hr.fileName").c_str(), cells,
      size.get(), tank.value("tud_hr.smoothness"), tank.value("tud_hr.extrapLower1"),
      tank.value("tud_hr.extrapUpper1"), tank.value("tud_hr.extrapLower2"),
      tank.value("tud_hr.extrapUpper2"), kAccessArray);
}

// Both readings use the same mean density, so they differ only by pressure. evaluate_dormancy
// takes their difference as the unit dormancy between the two pressures.
void look_up_unit_dormancies(const Tank& tank) {
  tank.ud_filling() = unit_dormancy(tank, tank.p_ud_filling());
  tank.ud_max() = unit_dormancy(tank, tank.p_ud_max());
}

void warn_of_reading_outside_table(const Tank& tank) {
  const TableGridEnds grid = table_2d_grid_ends(table_of(tank));
  // One warning covers all three readings. Here u1 is the pressure axis and u2 the density axis,
  // as in unit_dormancy, while the message names the density first.
  if (is_within(tank.p_ud_filling(), grid.u1_first, grid.u1_last) &&
      is_within(tank.p_ud_max(), grid.u1_first, grid.u1_last) &&
      is_within(tank.rho_computed(), grid.u2_first, grid.u2_last)) {
    return;
  }
  const char* name = kTankNames[tank.id()];
  std::array<char, 512> message{};
  std::array<char, 256> condition{};
  print_to(message,
           "%s reads its dormancy table at the mean density %.6g kg/m3 and the pressures %.6g Pa "
           "and %.6g Pa, but the table holds %.6g to %.6g kg/m3 and %.6g to %.6g Pa: its dormancy "
           "is extrapolated, and may lie far from that of the hydrogen",
           name, tank.rho_computed(), tank.p_ud_filling(), tank.p_ud_max(), grid.u2_first,
           grid.u2_last, grid.u1_first, grid.u1_last);
  print_to(condition, "%s.rho_computed, %s.p_ud_filling and %s.p_ud_max within the table", name,
           name, name);
  rte_assert_failed(message.data(), RTE_ASSERT_WARNING, condition.data());
}

void assert_table_has_data(const Tank& tank) {
  const bool is_empty = tank.value("tud_hr.dims[1]") == 0;
  rte_boolean& was_reported = tank.rte()->has_generated_assert_message[tank.id()];
  // The flag holds back repeated reports and is cleared as soon as the table has rows. If the
  // assertion returns, row counts of 0, 0, 5 and 0 in successive calls give a report at the first
  // and at the fourth.
  if (is_empty && was_reported == 0) {
    rte_assert_failed("CorvaneTable2Dv: Unable to get/generate data from Ferrix object!",
                      RTE_ASSERT_ERROR, ("tank_vl.tud_hr.dims[1] <> 0"_text)[tank.id()]);
  }
  was_reported = is_empty;
}

void destroy_workbook(const Tank& tank) {
  if (workbook_of(tank) == nullptr) return;
  func_Corvane_Ferrix_Internal_XlsxFile_XlsxFileObject_destructor_def32(tank.rte(),
                                                                        workbook_of(tank));
  // The destructor does not clear the slot. Without this line, a second call or a later
  // replacement would destroy the same object again.
  workbook_of(tank) = nullptr;
}

void destroy_table(const Tank& tank) {
  if (table_of(tank) == nullptr) return;
  func_Corvane_Ferrix_Internal_CorvaneTable2D_CorvaneTable_destructor_def29(tank.rte(),
                                                                            table_of(tank));
  // As with the workbook, an emptied slot is what makes a repeated call harmless.
  table_of(tank) = nullptr;
}

}  // namespace tarnwick::model

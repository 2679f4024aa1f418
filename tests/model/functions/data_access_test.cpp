/*
 * Follows spreadsheet data from a workbook to an interpolated value: open the file, ask for the
 * shape of a named range, read its scaled cells, build a table from them and look values up. The
 * shape has to come first because it sizes the array that receives the cells. Other tests cover
 * null handles, results nobody takes, a file that does not exist and extents no matrix can have.
 */
#include <xlsxwriter.h>

#include <cmath>

#include "model/functions/arrays.h"
#include "tests/harness/temporary_directory.h"
#include "tests/model/functions/function_fixture.h"

namespace tarnwick::test {
namespace {

constexpr auto open_workbook =
    func_Corvane_Ferrix_Internal_XlsxFile_XlsxFileObject_constructor_exp53;
constexpr auto close_workbook =
    func_Corvane_Ferrix_Internal_XlsxFile_XlsxFileObject_destructor_def32;
constexpr auto read_shape = func_Tarnwick_tank_vl_access_getRealArraySize_def33;
constexpr auto read_cells = func_Tarnwick_tank_mr_access_combiTableArray2_def48;
constexpr auto make_table =
    func_Corvane_Ferrix_Internal_CorvaneTable2D_CorvaneTable_constructor_exp30;
constexpr auto close_table =
    func_Corvane_Ferrix_Internal_CorvaneTable2D_CorvaneTable_destructor_def29;
constexpr auto interpolate = func_Corvane_Ferrix_Internal_CorvaneTable2D_interp_exp52;

class DataAccess : public ModelFunction {
 protected:
  // Runs before the base class and the members are destroyed, so the instance and the directory
  // still exist. Several tests never open a workbook, so the handle may be null here.
  ~DataAccess() override { close_workbook(rte, workbook); }

  void open(const std::string& path) {
    // Opening may log, but must not fail, even when the file is absent.
    log_of([&] { workbook = open_workbook(rte, path.c_str(), 0); });
  }

  // The range "product" tabulates u1 u2 for u1 = 1, 2, 3 and u2 = 1, 2.
  std::string write_products() const {
    const std::string path = directory.path_of("products.xlsx");
    lxw_workbook* book = workbook_new(path.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Data");
    for (lxw_row_t row = 0; row < 4; ++row) {
      for (lxw_col_t column = 0; column < 3; ++column) {
        // The first row and column hold the grid values and the rest the products, so the rows are
        // 0 1 2, 1 1 2, 2 2 4 and 3 3 6.
        const double value = row == 0 ? column : column == 0 ? row : row * column;
        worksheet_write_number(sheet, row, column, value, nullptr);
      }
    }
    workbook_define_name(book, "product", "=Data!$A$1:$C$4");
    // Writes the file and frees `book`, which must not be used afterwards.
    workbook_close(book);
    return path;
  }

  TemporaryDirectory directory;
  void* workbook = nullptr;
};

TEST_F(DataAccess, ARangeBecomesAScaledTable) {
  open(write_products());
  void* table = nullptr;
  log_of([&] {
    FixedVector<2> shape;
    read_shape(rte, "@product", workbook, shape.get());
    // A failed assertion leaves just this lambda, so `table` would stay null while the rest of the
    // test still runs.
    ASSERT_THAT(shape.get()->elements(), ElementsAre(4, 3));
    // Has to end inside the lambda, because `log_of` checks on return that all scratch memory was
    // given back.
    ScratchMemory memory;
    rte_array_t* cells = scratch_matrix(memory, shape[0], shape[1]);
    // The factor 10 scales the first row, 100 the first column and 2 the products, so the 6 in the
    // last cell becomes 12.
    read_cells(rte, "@product", workbook, 10, 100, 2, 4, 3, cells);
    read_cells(rte, "@product", workbook, 10, 100, 2, 4, 3, nullptr);
    EXPECT_THAT(cells->elements(), ElementsAre(0, 10, 20, 100, 2, 4, 200, 4, 8, 300, 6, 12));
    // Linear; held below u1 and above u2, continued on the other two sides.
    table = make_table(rte, "product", "", "", cells, shape.get(), 1.9, 1, 2, 2, 1, 3);
  });
  run_quietly([&] {
    // In units of the workbook these are 2 * 1.5 * 1.5 = 4.5, then 2 * 1 * 2 = 4 with both inputs
    // held, and 2 * 4 * 0.5 = 4 with both continued.
    EXPECT_DOUBLE_EQ(interpolate(rte, table, 150, 15), 4.5);
    EXPECT_DOUBLE_EQ(interpolate(rte, table, 0, 30), 4);
    EXPECT_DOUBLE_EQ(interpolate(rte, table, 400, 5), 4);
  });
  close_table(rte, table);
}

TEST_F(DataAccess, NullHandlesAreHarmless) {
  Array shape{0, 0};
  run_quietly([&] {
    read_shape(rte, "@product", nullptr, shape);
    read_shape(rte, "@product", nullptr, nullptr);
    close_table(rte, nullptr);
  });
  EXPECT_THAT(shape.values, ElementsAre(1, 1));
}

// The leak checker of the sanitizer build is the judge here.
TEST_F(DataAccess, DiscardedObjectsAreDestroyed) {
  log_of([&] {
    func_Corvane_Ferrix_Internal_XlsxFile_XlsxFileObject_constructor_def53(rte, "a.xlsx", 0,
                                                                           nullptr);
    func_Corvane_Ferrix_Internal_CorvaneTable2D_CorvaneTable_constructor_def30(
        rte, "a", "", "", Array({0, 1, 2, 1, 1, 2, 2, 2, 4}, 3), Array{3, 3}, 1, 2, 2, 2, 2, 3,
        nullptr);
  });
}

TEST_F(DataAccess, AMissingFileFailsAtTheFirstQuery) {
  open(directory.path_of("absent.xlsx"));
  EXPECT_THAT(error_of([&] { read_cells(rte, "@product", workbook, 1, 1, 1, 2, 2, nullptr); }),
              HasSubstr("Cannot open file"));
}

TEST_F(DataAccess, ImpossibleExtentsAreErrors) {
  // Checking just the product would miss some of these: -2 * -2 is positive and 1e10 * 0 is zero.
  // 1048576 * 16384 is 2^34, too large for an int.
  const double cases[][2] = {{-1, 3}, {-2, -2}, {1048576, 16384}, {1e10, 0}, {NAN, 1}};
  for (const auto& extents : cases) {
    const auto read = [&] {
      read_cells(rte, "@a", nullptr, 1, 1, 1, extents[0], extents[1], nullptr);
    };
    EXPECT_THAT(error_of(read),
                AllOf(HasSubstr("ModelicaError"), HasSubstr("A matrix can not have")));
  }
  ScratchMemory memory;
  // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits. With no try point to jump to, the failure
  // is reported as a null result.
  EXPECT_EQ(scratch_matrix(memory, 65536, 65536), nullptr) << "outside a try point";
}

}  // namespace
}  // namespace tarnwick::test

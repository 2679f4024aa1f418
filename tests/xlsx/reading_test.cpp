// Values, ranges, labels and exports, from a workbook written as a spreadsheet program would.
#include <xlsxwriter.h>

#include <climits>
#include <cmath>

#include "tests/harness/decimal_comma.h"
#include "tests/xlsx/workbook_fixture.h"
#include "xlsx/XlsxWorkbook.h"

namespace tarnwick::test {
namespace {

using testing::HasSubstr;

// Marks a cell that write_block leaves out of the file. NaN is unequal even to itself, so the test
// for it has to be std::isnan.
constexpr double kBlank = NAN;

// Takes the top left cell by name; the library's rows and columns count from 0, so "Z9" becomes
// row 8, column 25, and the next values go to AA9, AB9 and AC9. The column starts again from the
// corner for each row, so rows may differ in length.
void write_block(lxw_worksheet* sheet, const char* corner, const std::vector<Values>& rows) {
  lxw_row_t row = lxw_name_to_row(corner);
  for (const Values& values : rows) {
    lxw_col_t col = lxw_name_to_col(corner);
    for (const double value : values) {
      // A blank gets no cell at all, yet the column still advances, so the values after it keep
      // their places.
      if (!std::isnan(value)) worksheet_write_number(sheet, row, col, value, nullptr);
      ++col;
    }
    ++row;
  }
}

// The row counts from 1, as in a cell name, so the label goes to row - 1 and must not be given row
// 0, which would wrap. Values start in column B beside the label; with no rows the label stands
// alone.
void write_labelled_block(lxw_worksheet* sheet, lxw_row_t row, const char* label,
                          const std::vector<Values>& rows) {
  worksheet_write_string(sheet, row - 1, 0, label, nullptr);
  write_block(sheet, ("B" + std::to_string(row)).c_str(), rows);
}

// Rows are written from top to bottom because ReadingOwnTexts also calls this with
// constant_memory, where the library can no longer write to a row once a later one has begun.
void write_kinds_of_cells(lxw_workbook* workbook, lxw_worksheet* sheet) {
  write_block(sheet, "A1", {{65.384, -7.9, 9.9e-7, 1e300}});
  worksheet_write_string(sheet, CELL("A2"), "first", nullptr);
  worksheet_write_string(sheet, CELL("B2"), "a < b", nullptr);
  worksheet_write_string(sheet, CELL("C2"), std::string(600, 'x').c_str(), nullptr);
  lxw_format* bold = workbook_add_format(workbook);
  format_set_bold(bold);
  // The library's runs hold plain char pointers, so the characters have to be writable and to live
  // until the string is written.
  std::string texts[] = {"two", " ", "runs"};
  lxw_rich_string_tuple runs[] = {
      {bold, texts[0].data()}, {nullptr, texts[1].data()}, {bold, texts[2].data()}};
  // The null pointer ends the list; the library is given no count.
  lxw_rich_string_tuple* run_list[] = {&runs[0], &runs[1], &runs[2], nullptr};
  worksheet_write_rich_string(sheet, CELL("D2"), run_list, nullptr);
  worksheet_write_boolean(sheet, CELL("A3"), 1, nullptr);
  // The library calculates nothing. It stores the result passed here beside the formula, and that
  // is what a reader finds.
  worksheet_write_formula_num(sheet, CELL("B3"), "=6*7", nullptr, 42);
  worksheet_write_formula_str(sheet, CELL("C3"), "=\"12\"", nullptr, "12");
  // Without a format the library would drop a blank cell. With one, D3 is in the file but holds no
  // value.
  worksheet_write_blank(sheet, CELL("D3"), bold);
}

class Reading : public WorkbookFixture {
 protected:
  Reading() {
    lxw_workbook* workbook = workbook_new(file.c_str());
    // With a chart sheet first, the k-th listed sheet is not in the k-th worksheet entry.
    lxw_chart* chart = workbook_add_chart(workbook, LXW_CHART_LINE);
    // The range is only text at this point, so it may name a sheet that is added later.
    chart_add_series(chart, nullptr, "=Data!$A$1:$A$2");
    chartsheet_set_chart(workbook_add_chartsheet(workbook, "Chart"), chart);

    lxw_worksheet* data = workbook_add_worksheet(workbook, "Data");
    write_block(data, "A1", {{0, 1, 2}, {3, 4, 5}});
    // The block crosses from column Z to AA. Z9 and AA11 stay blank, and column AC holds 91 to 93,
    // which would show up if a read of Z to AB ran one column too far.
    write_block(data, "Z9", {{kBlank, 2, 3, 91}, {4, 5, 6, 92}, {7, kBlank, 9, 93}});
    write_kinds_of_cells(workbook, workbook_add_worksheet(workbook, "Kinds"));
    // The name holds an apostrophe, a space and both characters that separate sheet from cell in a
    // path.
    write_block(workbook_add_worksheet(workbook, "Bob's v1.2!"), "A1", {{8, 9}});

    lxw_worksheet* labels = workbook_add_worksheet(workbook, "Labels");
    write_labelled_block(labels, 1, "pressure", {{1, 2, 3}, {4, 5, 6}});
    write_labelled_block(labels, 3, "remark", {});
    write_labelled_block(labels, 4, "map_1", {{0, 1}, {2, 3}});
    write_labelled_block(labels, 6, "map_2", {{0, 4}, {5, 6}});
    // There is no map_3, so map_4 lies behind a gap in the numbering.
    write_labelled_block(labels, 8, "map_4", {{7}});

    workbook_define_name(workbook, "table", "=Data!$A$1:$C$2");
    // The prefix limits a name to one sheet. "table" thus exists twice, and @table has to find the
    // one for the whole workbook, while @local is known only on Kinds.
    workbook_define_name(workbook, "Kinds!table", "=Kinds!$A$1");
    workbook_define_name(workbook, "Kinds!local", "=Kinds!$B$1");
    workbook_define_name(workbook, "quoted", "='Bob''s v1.2!'!$A$1:$B$1");
    workbook_close(workbook);
    // The file is written by workbook_close, so it can be opened only after that.
    open();
  }

  // Scales the first row by 10, the first column by 100 and the inside by 2, while the corner
  // stays as it is: {1, 2, 4, 5} becomes {1, 20, 400, 10}.
  Values table_2d(const char* path, int rows, int cols) const {
    Values values(rows * cols, kUnwritten);
    xlsxAccessCombiTableArray2(book.get(), path, 10, 100, 2, rows, cols, values.data());
    return values;
  }

  // For the requests that no flat function reaches.
  const xlsx::XlsxWorkbook& workbook() const {
    // The result is dropped. WhatWritesNothingSaysSo checks that this call returns 0 and leaves
    // the file's bytes alone.
    xlsxAccessSaveFile(book.get());
    return *static_cast<const xlsx::XlsxWorkbook*>(book.get());
  }

  // Only a path: no file exists there until an export succeeds.
  std::string export_file = directory.path_of("export.txt");
};

TEST_F(Reading, EveryFormOfPathFindsItsCells) {
  const std::tuple<const char*, Shape, Values> cases[] = {
      {"Data!A1:C2", {2, 3}, {0, 1, 2, 3, 4, 5}},
      {"Data!$B$2", {1, 1}, {4}},
      {"Data!B2:B2", {1, 1}, {4}},
      {"Data.C2", {1, 1}, {5}},
      {"Data!Z10:AB10", {1, 3}, {4, 5, 6}},
      {"@table", {2, 3}, {0, 1, 2, 3, 4, 5}},
      {"@local", {1, 1}, {-7.9}},
      {"@quoted", {1, 2}, {8, 9}},
      {"'Labels'.pressure", {2, 3}, {1, 2, 3, 4, 5, 6}},
      {"Labels.map_2", {2, 2}, {0, 4, 5, 6}},
      {"Labels.map_4", {1, 1}, {7}},
  };
  // Each range is read at exactly the shape reported for it, so no message about sizes may appear.
  for (const auto& [path, extents, values] : cases) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(exists(path));
    EXPECT_EQ(shape(path), extents);
    EXPECT_EQ(matrix(path, extents[0], extents[1]), values);
    EXPECT_EQ(take_messages(), "");
  }
}

TEST_F(Reading, WhatIsNotFoundGivesTheFallbacksAndAReason) {
  // Names and column letters are case sensitive, and a range must run from upper left to lower
  // right. The last two cases would wrap in 32 bits: row 4294967298 is 2^32 + 2 and would become
  // A2, and column MWLQKWW is number 2^32 + 1 and would become A.
  const std::pair<const char*, const char*> cases[] = {
      {"@Table", "Unable to find named range: Table!\n"},
      {"Chart!A1", "Unable to find worksheet: Chart!\n"},
      {"'Data!A1", "Unable to find worksheet: 'Data!\n"},
      {"!.", "What to do?! No worksheet was defined in: !.!\n"},
      {"Data!", "Unable to find variable: Data!!\n"},
      {"Data!b2", "Unable to find the first cell: b2 in range: b2!\n"},
      {"Data!D1", "Unable to find the first cell: D1 in range: D1!\n"},
      {"Labels.remark", "Unable to find the first cell: remark in range: remark!\n"},
      {"Data!C2:A1", "Unable to find the second cell: A1 in range: C2:A1!\n"},
      {"Data!A1:XFD99999", "Unable to find the second cell: XFD99999 in range: A1:XFD99999!\n"},
      {"Data!A1:A4294967298",
       "Unable to find the second cell: A4294967298 in range: A1:A4294967298!\n"},
      {"Data!A1:MWLQKWW1", "Unable to find the second cell: MWLQKWW1 in range: A1:MWLQKWW1!\n"},
  };
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(exists(path));
    EXPECT_EQ(shape(path), (Shape{1, 1}));
    // Taken after both calls, so the two together must give the reason just once.
    EXPECT_EQ(take_messages(), std::string("XlsxAccess :: ") + reason);
    // Zeros, not kUnwritten: a failed read still fills the array.
    EXPECT_EQ(vector(path, 2), Values(2));
    EXPECT_EQ(table_2d(path, 2, 2), Values(4));
    take_messages();
  }
  // The 4 is B2 of Data, although the path names Data.old, so only the message tells the caller
  // that another sheet was read.
  EXPECT_EQ(number("Data.old!B2"), 4);
  EXPECT_THAT(take_messages(), HasSubstr("name: Data does not match name in range: Data.old!"));
}

TEST_F(Reading, OnlyNumbersAreNumbersAndOnlySharedStringsAreText) {
  // Texts, the formula with the text "12" and the blank all read as 0; the boolean reads as 1.
  EXPECT_EQ(matrix("Kinds!A2:D3", 2, 4), (Values{0, 0, 0, 0, 1, 42, 0, 0}));
  EXPECT_EQ(number("Kinds!B2"), 0);
  EXPECT_TRUE(exists("Kinds!D3"));
  // Conversion drops the fraction, so -7.9 gives -7 and not -8, and a value beyond the range of
  // int stops at its limit.
  EXPECT_EQ(xlsxAccessGetInteger(book.get(), "Kinds!B1"), -7);
  EXPECT_EQ(xlsxAccessGetInteger(book.get(), "Kinds!C1"), 0);
  EXPECT_EQ(xlsxAccessGetInteger(book.get(), "Kinds!D1"), INT_MAX);
  EXPECT_TRUE(workbook().getBoolean("Kinds!A3"));
  // B3 holds 42: a number is not a boolean, even when it is not zero.
  EXPECT_FALSE(workbook().getBoolean("Kinds!B3"));

  // The cell holds 600 characters, of which the flat function returns the first 511.
  EXPECT_EQ(text("Kinds!C2"), std::string(511, 'x'));
  EXPECT_EQ(text("Kinds!B2"), "a < b");
  EXPECT_EQ(text("Kinds!D2"), "two runs");
  EXPECT_EQ(text("Kinds!A3"), "");
}

// A writer that keeps little in memory stores each text in its cell, a formatted one as runs, where
// others share them. They read alike, labels too.
class ReadingOwnTexts : public WorkbookFixture {
 protected:
  ReadingOwnTexts() {
    lxw_workbook_options options{.constant_memory = LXW_TRUE, .tmpdir = nullptr, .use_zip64 = 0};
    lxw_workbook* workbook = workbook_new_opt(file.c_str(), &options);
    write_kinds_of_cells(workbook, workbook_add_worksheet(workbook, "Kinds"));
    lxw_worksheet* labels = workbook_add_worksheet(workbook, "Labels");
    write_labelled_block(labels, 1, "pressure", {{1, 2, 3}, {4, 5, 6}});
    write_labelled_block(labels, 3, "remark", {});
    write_labelled_block(labels, 4, "map", {{7, 8}});
    workbook_close(workbook);
    open();
  }
};

TEST_F(ReadingOwnTexts, TextsThatCellsHoldReadAsSharedOnes) {
  EXPECT_EQ(text("Kinds!A2"), "first");
  // This file has no part for shared texts, which is reported but does not keep the text from
  // being found.
  EXPECT_THAT(take_messages(), HasSubstr("Cannot locate xl/sharedStrings.xml"));
  EXPECT_EQ(text("Kinds!B2"), "a < b");
  EXPECT_EQ(text("Kinds!C2"), std::string(511, 'x'));
  EXPECT_EQ(text("Kinds!D2"), "two runs");
  EXPECT_EQ(text("Kinds!A1"), "");
  EXPECT_EQ(matrix("Kinds!A2:C3", 2, 3), (Values{0, 0, 0, 1, 42, 0}));
  take_messages();  // Of the texts among the numbers.
  EXPECT_EQ(matrix("Labels.pressure", 2, 3), (Values{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(matrix("Labels.map", 1, 2), (Values{7, 8}));
  EXPECT_EQ(take_messages(), "");
}

TEST_F(Reading, ValuesKeepTheirPlacesAmongBlanksAndInArraysOfAnotherSize) {
  EXPECT_EQ(matrix("Data!Z9:AB11", 3, 3), (Values{0, 2, 3, 4, 5, 6, 7, 0, 9}));
  EXPECT_EQ(take_messages(),
            "XlsxAccess :: Variable size(3,3) is inconsistent with file data for Data!Z9:AB11!\n");
  // A range of 2 by 2 in an array of 3 by 3 keeps its rows and columns; the remainder is filled
  // with zeros.
  EXPECT_EQ(matrix("Data!AA9:AB10", 3, 3), (Values{2, 3, 0, 5, 6, 0, 0, 0, 0}));
  EXPECT_THAT(take_messages(), HasSubstr("size(3,3) is inconsistent"));
  EXPECT_EQ(vector("Data!AA10:AB11", 5), (Values{5, 6, 0, 9, 0}));
  EXPECT_THAT(take_messages(), HasSubstr("size(5) is inconsistent"));

  // A smaller array is no error. A matrix takes the upper left part of the table, whereas a vector
  // takes the first values row by row.
  EXPECT_EQ(matrix("@table", 2, 2), (Values{0, 1, 3, 4}));
  EXPECT_EQ(vector("@table", 4), (Values{0, 1, 2, 3}));
  // The product of -2 and -3 is 6, so each extent has to be checked by itself before the null
  // pointer is touched.
  xlsxAccessGetArray2(book.get(), "@table", -2, -3, nullptr);
  xlsxAccessCombiTableArray(book.get(), "@table", 1, 1, 2, 0, nullptr);
  EXPECT_EQ(take_messages(), "");
}

TEST_F(Reading, TablesAreScaledByRegionAndMayLackOnlyTheirCorner) {
  EXPECT_EQ(table_2d("Data!B1:C2", 2, 2), (Values{1, 20, 400, 10}));
  EXPECT_EQ(table_2d("Data!Z9:AB10", 3, 3), (Values{0, 20, 30, 400, 10, 12, 0, 0, 0}));
  Values curve(6);
  // A curve has no corner: the whole first column is scaled by 10, the other columns by 2.
  xlsxAccessCombiTableArray(book.get(), "Labels.pressure", 10, 2, 2, 3, curve.data());
  EXPECT_EQ(curve, (Values{10, 4, 6, 40, 10, 12}));
  EXPECT_EQ(take_messages(), "");

  table_2d("Data!Z9:AB11", 3, 3);
  EXPECT_THAT(take_messages(), HasSubstr("size(3,3) is inconsistent"));
  // Z9 is blank. As the corner of a 2D table it may be, but in a curve it is the first value of
  // the first column, so it is reported.
  xlsxAccessCombiTableArray(book.get(), "Data!Z9:AB10", 1, 1, 2, 3, curve.data());
  EXPECT_THAT(take_messages(), HasSubstr("size(2,3) is inconsistent"));
}

TEST_F(Reading, TextTablesAreWrittenWithADecimalPointInAnyLocale) {
  // Stays in force until the test ends, so it covers reading as well as both exports.
  const DecimalCommaLocale locale;
  EXPECT_EQ(number("Kinds!A1"), 65.384);
  // Curves are written with eight significant digits, the 2D table below with seven. The second
  // export replaces the first in the same file.
  EXPECT_EQ(xlsxAccessCombiTableFile(book.get(), "@table", "tab", export_file.c_str(), 10, 1.0 / 3),
            1);
  EXPECT_EQ(directory.read("export.txt"),
            "#1\ndouble tab(2,3)\n"
            "          0  0.33333333  0.66666667\n"
            "         30   1.3333333   1.6666667\n");
  EXPECT_EQ(
      xlsxAccessCombiTableFile2(book.get(), "@table", "map", export_file.c_str(), 10, 100, 1.0 / 3),
      1);
  EXPECT_EQ(directory.read("export.txt"),
            "#1\ndouble map(2,3)\n"
            "         0         10         20\n"
            "       300   1.333333   1.666667\n");
}

TEST_F(Reading, WhatWritesNothingSaysSo) {
  const std::string before = directory.read("book.xlsx");
  EXPECT_EQ(xlsxAccessCombiTableFile(book.get(), "@absent", "t", export_file.c_str(), 1, 1), 0);
  EXPECT_EQ(xlsxAccessCombiTableFile(book.get(), "Data!Q7", "t", export_file.c_str(), 1, 1), 0);
  EXPECT_EQ(xlsxAccessCombiTableFile(book.get(), "@table", "t", directory.path().c_str(), 1, 1), 0);
  // This device opens normally and fails when data is written, so the export has to notice errors
  // after opening too.
  EXPECT_EQ(xlsxAccessCombiTableFile2(book.get(), "@table", "t", "/dev/full", 1, 1, 1), 0);
  EXPECT_EQ(xlsxAccessSaveAsFile(book.get(), export_file.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(export_file));

  // Drops the reports of the failed exports, so that the exact comparison below sees only the put.
  take_messages();
  xlsxAccessPutDouble(book.get(), "Data!B2", 1);
  EXPECT_EQ(take_messages(), "XlsxAccess :: PUT functions not yet supported!\n");
  workbook().putDouble("Data!Q7", 1);
  EXPECT_THAT(take_messages(), HasSubstr("Unable to find the first cell: Q7"));
  EXPECT_EQ(xlsxAccessSaveFile(book.get()), 0);
  EXPECT_EQ(directory.read("book.xlsx"), before);
}

TEST_F(Reading, SlicesAreCountedUpToTheFirstGap) {
  // Counts map_1 and map_2 and stops at the missing map_3, so map_4 is left out.
  const xlsx::XlsxShape3 found = workbook().getArrayShape3("Labels.map");
  EXPECT_EQ(std::tuple(found.slices, found.slice.rows, found.slice.cols), std::tuple(2, 2, 2));

  Values values(16, kUnwritten);
  workbook().getArray("Labels.map", xlsx::XlsxArray3({4, {2, 2}}, values.data()));
  // Slices follow one another, each row by row. The two that were not found are zeros, and the 7
  // of map_4 appears nowhere.
  EXPECT_EQ(values, (Values{0, 1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_THAT(take_messages(), HasSubstr("size(4,2,2) is inconsistent"));

  const auto scaling = xlsx::XlsxScaling::table_2d(10, 100, 2);
  values.resize(8);
  workbook().combiTableArray("Labels.map", scaling, xlsx::XlsxArray3(found, values.data()));
  // Each slice is scaled as a table of its own: {0, 4, 5, 6} becomes {0, 40, 500, 12}.
  EXPECT_EQ(values, (Values{0, 10, 200, 6, 0, 40, 500, 12}));

  // "pressure" has no numbered labels, so it has no slices to write.
  EXPECT_FALSE(workbook().combiTableFile2("Labels.pressure", "t", export_file.c_str(), scaling));
  EXPECT_TRUE(workbook().combiTableFile2("Labels.map", "t", export_file.c_str(), scaling));
  EXPECT_EQ(directory.read("export.txt"),
            "#1\ndouble t_1(2,2)\n         0         10\n       200          6\n"
            "double t_2(2,2)\n         0         40\n       500         12\n");
}

}  // namespace
}  // namespace tarnwick::test

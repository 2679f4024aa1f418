// Text and CSV table files.
#include <clocale>
#include <cstdlib>

#include "tables/text.h"
#include "tests/harness/decimal_comma.h"
#include "tests/tables/table_test.h"

namespace tarnwick::test {
namespace {

using TextFile = TableTest;

// Values beyond the declared columns are ignored, and a row may run over several lines. In the
// second text, the header with two blanks after double is not recognised, and the first matching t
// wins over the later one. The mixed-case extension Csv is read as text, not CSV.
TEST_F(TextFile, ReadsRowsAsTheFormatAllows) {
  const std::string contents[] = {
      "#1 \r\ndouble s(1,2)\n9 9\ndouble t ( 2 , 2 ) # c\r\n1 2 8 8\r\n\n # c\n3# c\n4",
      "#1\ndouble  t(1,2)\n9 9\ndouble t(2,2)\n+1 0x2\n.3e1 4.\ndouble t(1,2)\n9 9\n",
      "#1\ndouble t(2,2)\n1" + std::string(20000, ' ') + "2\n3 4\n"};
  for (const std::string& content : contents) {
    EXPECT_EQ(matrix_of(file_curve(directory.write("t.Csv", content))), (Values{1, 2, 3, 4}));
  }
}

// The header must start the file and names are case-sensitive. A word such as inflow is not the
// number inf, and another header ends the table. A claim of 1000000000 rows is reported as missing
// rows, while sizes too large to store are refused for memory.
TEST_F(TextFile, SaysWhyItCannotBeLoaded) {
  const std::pair<const char*, const char*> cases[] = {
      {" #1\n", "Invalid file format"},
      {"#1\ndouble T(1,2)\n1 2\n", "Table (t) not found"},
      {"#1\ndouble t(2,2)\n1 2\n3 four\n5 6\n", "(t) defined as (2,2), but only 1 rows found"},
      {"#1\ndouble t(2,2)\n1 inf\n3 inflow\n", "only 1 rows found"},
      {"#1\ndouble t(2,2)\n1 2\ndouble s(1,2)\n3 4\n", "only 1 rows found"},
      {"#1\ndouble t(1000000000,2)\n1 2\n", "only 1 rows found"},
      {"#1\ndouble t(-1,2)\n", "dimensions for 1D"},
      {"#1\ndouble t(99999999999,99999)\n", "Not enough memory available to read matrix"}};
  for (const auto& [content, message] : cases) {
    EXPECT_EQ(CorvaneTableGetStatus(file_curve(directory.write("t.txt", content))), 0);
    EXPECT_TRUE(said(message));
  }
  CorvaneTableGetStatus(file_curve("NoName"));
  EXPECT_TRUE(said("The file name for a table (\"t\") is not defined."));
  // A name made only of blanks counts as none.
  CorvaneTableGetStatus(file_curve("t.csv", "  "));
  EXPECT_TRUE(said("but not the corresponding table name"));
}

TEST_F(TextFile, AFailedLoadIsTriedAgainWithTheOriginalCodes) {
  void* table = file_curve(directory.write("t.txt", "#1\ndouble t(1,2)\n"));
  EXPECT_EQ(CorvaneTableGetStatus(table), 0);
  directory.write("t.txt", "#1\ndouble t(2,2)\n0 0\n1 2\n");
  // The next use reads the file again. The slope of 2 continues to 10 at u = 5; a held end would
  // give 2.
  EXPECT_EQ(CorvaneTableInterp1(table, 2, 5), 10);
}

TEST_F(TextFile, SlicesAreCountedUntilOneIsMissingAndMustAllLoad) {
  const std::string path = directory.write(
      "t.txt",
      "#1\ndouble t_2(2,2)\n4 0\n0 30\ndouble t_4(2,2)\n9 0\n0 0\n"
      "double t_1(3,3)\n2 0 1\n0 0 10\n1 20 30\ndouble bad_1(2,2)\n0 0\n0 1\ndouble bad_2(2,2)\n");
  void* table = own(CorvaneTable3dCreate(1, 1, 1, 1, 1, 1, 1, 1, kFromFile, "", "bad", path.c_str(),
                                         nullptr, nullptr));
  EXPECT_EQ(CorvaneTableGetStatus(table), 0);
  ASSERT_EQ(CorvaneTableLoadFile(table, "t", path.c_str()), 1);
  // t_3 does not exist, so t_4 is never counted.
  EXPECT_EQ(CorvaneTableSizeU3(table), 2);
  EXPECT_EQ(CorvaneTableGetY(table, 2, 1), 20);
  // The slices sit at u3 = 2 and 4 and may differ in size. At (0, 1) they give 10 and 30, so u3 =
  // 3 gives 20.
  EXPECT_EQ(CorvaneTableInterp3(table, 0, 1, 3), 20);
}

// Short rows and fields that are not numbers become 0, a trailing separator adds no column, and
// lines that are blank or hold only text before the data are dropped. Separators inside quotes do
// not split a field.
TEST_F(TextFile, CsvGivesOneValueForEachField) {
  for (const char* content :
       {"1,0,2\n3,4",
        "\xEF\xBB\xBF"
        "1 ,, 2,\r\n3 ; 4\r\n",
        "inflow;b\n\n1;n/a x;2\n3\t 4\n", "\"1\",\"a, b\",2\n3|4|0\n", "1 2nd 2\n3 4, 0"}) {
    EXPECT_EQ(matrix_of(file_curve(directory.write("t.CSV", content))), (Values{1, 0, 2, 3, 4, 0}))
        << content;
  }
}

TEST_F(TextFile, ASmallCsvFileCannotClaimAHugeMatrix) {
  // About 10,000 bytes describe some 5000 by 5000 numbers, so the size must be judged against the
  // file before storage is filled.
  const std::string sparse = std::string(5000, ',') + std::string(5000, '\n');
  void* table = own(DataTableCreate("label", "t", directory.write("t.csv", sparse).c_str()));
  EXPECT_EQ(CorvaneTableGetStatus(table), 0);
  EXPECT_TRUE(said("Not enough memory available to read matrix"));
}

TEST_F(TextFile, ADataTableKeepsEveryLineOfACsvFile) {
  const std::string path = directory.write("t.csv", "time,flow rate\n5,6\n\n1,2\n");
  void* table = own(DataTableCreate("label", "t", path.c_str()));
  // Unlike a curve, a data table keeps the header and the blank line as rows of zeros, so row
  // numbers match the file's lines.
  EXPECT_EQ(matrix_of(table), (Values{0, 0, 5, 6, 0, 0, 1, 2}));
  EXPECT_EQ(CorvaneTableSizeU2(table), 2);
  // Row 9 clamps to the last row and column 0 to the first.
  EXPECT_EQ(DataTableGetValue(table, 9, 0), 1);
}

TEST_F(TextFile, NumbersDoNotFollowTheLocaleOfTheHost) {
  const DecimalCommaLocale locale;
  EXPECT_EQ(matrix_of(file_curve(directory.write("t.csv", "65.384,0x1.8"))), (Values{65.384, 1.5}));
  curve(kLinear, kHold, {2.5, 0, 1, 0, 3, 0});
  EXPECT_TRUE(said("2.500000000000000e+00"));
  // The host's locale must still be in force afterwards, so it may not be switched off to read or
  // print numbers.
  EXPECT_STREQ(std::localeconv()->decimal_point, ",");
}

// Each call takes one number off the front of the text, and no separator is needed before a sign.
// Overflow gives infinity and underflow 0. A failed call leaves the text as it was, including the
// blank it would have skipped.
TEST(Numbers, OutOfRangeOrMalformed) {
  std::string_view text = "-0x1.8p+1-1e999 1e-999 +-1";
  EXPECT_EQ(corvane::take_double(text), -3.0);
  EXPECT_EQ(corvane::take_double(text), -kInfinity);
  EXPECT_EQ(corvane::take_double(text), 0.0);
  EXPECT_FALSE(corvane::take_double(text));
  EXPECT_EQ(text, " +-1");
}

}  // namespace
}  // namespace tarnwick::test

// Creating, loading and inspecting tables through the flat interface.
#include <climits>
#include <cstdlib>

#include "tables/corvaneUtilities.h"
#include "tests/harness/allocation_counter.h"
#include "tests/tables/table_test.h"

namespace tarnwick::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using TableAccess = TableTest;

// The matrix has a corner of 0, u2 values 10, 20, 30 in its first row and u1 values 1, 2 in its
// first column. An index out of range clamps to the nearest end: INT_MIN gives the first u1,
// INT_MAX the last u2.
TEST_F(TableAccess, AccessorsClampTheirIndices) {
  void* table = surface(kLinear, kHold, {0, 10, 20, 30, 1, 5, 2, 5, 2, 7, 9, 1}, 4);
  int sizes[] = {-1, -1, -1, -1};
  CorvaneTableSize(table, 4, sizes);
  EXPECT_THAT(sizes, ElementsAre(2, 3, 1, -1));
  EXPECT_STREQ(CorvaneTableGetDescriptor(table), "label");
  EXPECT_EQ(CorvaneTableGetU1(table, INT_MIN), 1);
  EXPECT_EQ(CorvaneTableGetU2(table, INT_MAX), 30);
  EXPECT_EQ(CorvaneTableGetY(table, INT_MAX, 2), 9);
  EXPECT_EQ(CorvaneTableMaxRowY(table, 1), 4);
  EXPECT_EQ(CorvaneTableMaxColY(table, 3), 2);
  // This column number counts the abscissa, so 2 means the values 5 and 7 at u1 = 1 and 2. The
  // line through them reaches 6 at 1.5, and continued it reaches 11 at 1 + 6 / 2 = 4.
  EXPECT_EQ(CorvaneTableFindU1(table, 2, 6), 1.5);
  EXPECT_EQ(CorvaneTableFindU1(table, 2, 11), 4);
  // An end of the range is still in scope: u1 = 2 gives 0, while 9.9 lies below the first u2 of
  // 10.
  EXPECT_EQ(CorvaneTableCheckScopeU1(table, 2), 0);
  EXPECT_EQ(CorvaneTableCheckScopeU2(table, 9.9), -1);
  // In one dimension column 2 is the first data column, next to the abscissa. In the
  // two-dimensional table above, GetY took 2 as the second data column.
  EXPECT_EQ(CorvaneTableGetY(curve(kLinear, kHold, {1, 2, 3}, 3), 1, 2), 2);
  EXPECT_EQ(CorvaneTableFindU1(curve(kLinear, kHold, {1, 2}), 2, 5), 1);
}

TEST_F(TableAccess, ANullHandleIsReportedAndGivesTheFallback) {
  EXPECT_EQ(CorvaneTable3MaxRowY(nullptr, 1, 1), -1);
  EXPECT_THAT(reports.errors,
              ElementsAre("CorvaneTable3MaxRowY : 'Unknown' table is not loaded properly.\n"));
  // The ones show that zeros are really written for a null handle.
  double out[] = {1, 1};
  DataTableGetValues(nullptr, 1, 2, out);
  EXPECT_THAT(out, ElementsAre(0, 0));
  EXPECT_EQ(CorvaneTableLoadFile(nullptr, "t", "f"), 0);
  CorvaneTableClose(nullptr);
}

// The first three codes appear in the message reduced by one, so method 9 is reported as 8; the
// table type is printed unchanged.
TEST_F(TableAccess, BadCodesAreFatalWhetherOrNotTheReportReturns) {
  const double data[] = {0, 0, 1, 1, 2, 4};
  const int sizes[] = {3, 2};
  const struct {
    int method, lower, upper, type;
    const char* error;
  } cases[] = {{9, 1, 1, 1, "(interpType=8) in \"CorvaneTable1D\""},
               {1, 0, 1, 1, "Argument 2 (extrapLwr=-1)"},
               {1, 1, 5, 1, "Argument 3 (extrapUpr=4)"},
               {1, 1, 1, 5, "Argument 5 (tableType=5)"}};
  for (const auto& c : cases) {
    const auto create = [&] {
      return CorvaneTable1dCreate(c.method, c.lower, c.upper, c.type, "", "", "", data, sizes);
    };
    EXPECT_THAT(reports.fatal_error_of(create), HasSubstr(c.error));
    // This second creation runs outside fatal_error_of, so the report returns and evaluation has
    // to cope. The input is chosen on the side whose code is bad: -1 for the lower, 3 for the
    // upper.
    EXPECT_EQ(CorvaneTableInterp1(own(create()), 2, c.lower == 0 ? -1 : 3), 0);
  }
  // A periodic lower side forces the upper side to be periodic too. With the range 0 to 2, the
  // input 3 wraps to 1 and gives 1; holding the end would give 4.
  void* paired = own(CorvaneTable1dCreate(1, kPeriodic, kHold, 1, "", "t", "", data, sizes));
  EXPECT_TRUE(said("has lower extrapolation as periodic.\n  Setting upper"));
  EXPECT_EQ(CorvaneTableInterp1(paired, 2, 3), 1);
}

// Bad data are reported when the table is created, but become fatal only at evaluation. The sizes
// -2 and -3 have a positive product, so each must be checked by itself, and 65536 * 65536 wraps to
// 0 in 32 bits.
TEST_F(TableAccess, RefusedDataFailAtFirstUseAndLeaveTheCodesAlone) {
  const double bad[] = {0, 2, 1, 0, 0, 0};
  const struct {
    int sizes[2];
    const char* message;
  } cases[] = {{{2, 3}, "first row of table \"t(2,3)\""},
               {{3, 2}, "(2,1)=  1.000000000000000e+00 >=\n"},
               {{-2, -3}, "\"t(-2,-3)\" does not have appropriate\ndimensions for 2D"},
               {{65536, 65536}, "Not enough memory available to store array"}};
  const Values good = tabulate({0, 1, 2}, {0, 1, 2}, [](double x, double y) { return x * x + y; });
  const int good_sizes[] = {4, 4};
  for (const auto& c : cases) {
    void* table = own(CorvaneTable2dCreate(kAkima, 2, 2, 2, 2, 3, "label", "t", "", bad, c.sizes));
    EXPECT_TRUE(said(c.message));
    EXPECT_EQ(reports.fatal_error_of([&] { CorvaneTableInterp2(table, 0, 0); }),
              "CorvaneTableInterp2 : 'label' table is not loaded properly.\n");
    // Loading good data afterwards revives the table with its original codes. A table that is
    // already loaded then answers 1 to LoadMemory but keeps its data: 3 * 3 + 3 = 12, where
    // holding the ends would give 6.
    EXPECT_EQ(CorvaneTableLoadArray(table, good.data(), good_sizes), 1);
    EXPECT_EQ(CorvaneTableLoadMemory(table, bad, c.sizes), 1);
    EXPECT_NEAR(CorvaneTableInterp2(table, 3, 3), 12, 1e-12);
  }
}

TEST_F(TableAccess, PathsExpandALeadingVariable) {
  // The trailing slashes and blank are trimmed when the path is expanded, whereas corvaneGetEnv
  // returns the value untouched.
  setenv("TARNWICK_TEST_DATA", "/data// ", 1);
  // Text between the closing brace and the next slash is dropped, which is why the x disappears.
  for (const char* path :
       {"$TARNWICK_TEST_DATA/a", "${TARNWICK_TEST_DATA}x/a", "%TARNWICK_TEST_DATA%/a", "/data/a"}) {
    EXPECT_STREQ(corvaneExpandPath(path), "/data/a");
  }
  const std::pair<const char*, const char*> refused[] = {{"${/a", "Empty variable name in: ${/a"},
                                                         {"${A/}", "Missing closing '}'"},
                                                         {"%A", "Missing closing '%' in"},
                                                         {"%%/a", "Unable to getenv()"}};
  // A path that cannot be expanded comes back unchanged along with a message.
  for (const auto& [path, message] : refused) {
    EXPECT_STREQ(corvaneExpandPath(path), path);
    EXPECT_TRUE(said(message));
  }
  EXPECT_STREQ(corvaneGetEnv("TARNWICK_TEST_DATA"), "/data// ");
  EXPECT_STREQ(corvaneGetEnv("TARNWICK_TEST_UNSET"), "");
}

TEST(TableBannerDeathTest, OnlyTheFirstTableOfAProcessShowsIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // This style starts a fresh process.
  const auto create_two = [] {
    const ModelicaReports reports;
    // The file does not exist, yet that adds no message, because loading waits for the first use.
    for (int i = 0; i < 2; ++i) CorvaneTableClose(DataTableCreate("", "t", "absent.txt"));
    for (const std::string& message : reports.messages) std::cerr << message;
    // The exit code carries the number of messages, so the expected 1 means one banner for two
    // tables. The text goes to stderr because that is where a death test looks for its pattern.
    std::_Exit(static_cast<int>(reports.messages.size()));
  };
  EXPECT_EXIT(create_two(), testing::ExitedWithCode(1), "Ferrix.TBL v[0-9]+\\.[0-9]+\\.[0-9]+");
}

TEST(TableMemory, AShortageAtAnyPointGivesTheFallbackOrTheRightValue) {
  const TemporaryDirectory directory;
  const std::string path = directory.write(
      "t.txt", "#1\ndouble t_1(3,3)\n0 0 1\n0 1 1\n1 1 1\ndouble t_2(2,2)\n1 0\n0 3\n");
  double value = 0;
  // Each pass moves the shortage to a later point. The slices hold 1 at u3 = 0 and 3 at u3 = 1, so
  // the right value halfway is 2 and the fallback is 0. Anything else, such as a single slice's
  // value, ends the loop and fails the final check, which also requires that the last pass
  // succeeds.
  for (std::size_t allowed = 0; allowed < 100; ++allowed) {
    const MemoryShortage shortage(allowed);
    void* table = CorvaneTable3dCreate(1, 1, 1, 1, 1, 1, 1, 1, kFromFile, "", "t", path.c_str(),
                                       nullptr, nullptr);
    value = CorvaneTableInterp3(table, 0.5, 0.5, 0.5);
    // The table is closed by hand so that closing also happens while the shortage is in force.
    CorvaneTableClose(table);
    if (value != 0 && value != 2) break;
  }
  EXPECT_EQ(value, 2);
}

}  // namespace
}  // namespace tarnwick::test

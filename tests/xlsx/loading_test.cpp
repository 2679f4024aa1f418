// Opening workbooks: unusual, incomplete and damaged archives, inside and outside a try point.
#include <thread>

#include "tests/harness/allocation_counter.h"
#include "tests/harness/zip_writer.h"
#include "tests/xlsx/workbook_fixture.h"

namespace tarnwick::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr const char* kWorkbook = "xl/workbook.xml";
constexpr const char* kStrings = "xl/sharedStrings.xml";
constexpr const char* kRelationships = "xl/_rels/workbook.xml.rels";
constexpr const char* kFirstSheet = "xl/worksheets/sheet1.xml";
constexpr const char* kSecondSheet = "xl/worksheets/sheet2.xml";

std::string sheet_with(const std::string& rows, const std::string& dimension = "A1:Z9999") {
  return "<worksheet><dimension ref='" + dimension + "'/><sheetData>" + rows +
         "</sheetData></worksheet>";
}

class Loading : public WorkbookFixture {
 protected:
  void write_and_open(int verbose = 1) {
    write_zip(file, entries);
    open(verbose);
  }

  std::string error_of_reading() {
    return reports.fatal_error_of([&] { number("One!A1"); });
  }

  std::size_t open_files() const {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
  }

  ZipEntries entries = {
      {kWorkbook,
       "<workbook><sheets><sheet name='One' sheetId='2' x:id='b'/>"
       "<sheet name='Two' sheetId='1' x:id='a'/></sheets></workbook>"},
      {kStrings, "<sst><si><t>text</t></si></sst>"},
      {kFirstSheet, sheet_with("<row r='1'><c r='A1'><v>111</v></c></row>")},
      {kSecondSheet, sheet_with("<row r='1'><c r='A1'><v>222</v></c></row>")},
  };
};

TEST_F(Loading, SheetsFollowTheRelationshipsOrElseTheirPositions) {
  write_and_open();
  EXPECT_EQ(number("One!A1"), 111);
  EXPECT_EQ(number("Two!A1"), 222);
  EXPECT_EQ(take_messages(), "");

  entries[kRelationships] =
      "<Relationships><Relationship Id='a' Type='t/worksheet' Target='worksheets/sheet1.xml'/>"
      "<Relationship Id='b' Type='t/worksheet' "
      "Target='/xl/worksheets/sheet2.xml'/></Relationships>";
  write_and_open();
  EXPECT_EQ(number("One!A1"), 222);
  EXPECT_EQ(number("Two!A1"), 111);

  std::string& targets = entries[kRelationships];
  targets.replace(targets.find("sheet1"), 6, "sheet2");
  write_and_open();
  EXPECT_EQ(number("One!A1"), 222);
  EXPECT_FALSE(exists("Two!A1"));
}

TEST_F(Loading, CellsArePlacedByAddressWhateverTheirOrder) {
  entries[kFirstSheet] = sheet_with(
      "<row r='2'><c r='B2'><v>5</v></c><c r='A2'><v>4</v></c><c r='A2'><v>-1</v></c></row>"
      "<row><c><v>7</v></c><c><v>8</v></c><c t='e'><v>#N/A</v></c></row>"
      "<row r='1'><c r='A1' t='s'><v>1</v></c><c r='B1' t='inlineStr'><is><t>3</t></is></c>"
      "<c r='C1' t='d'><v>2031-01-01</v></c><c r='1A'><v>-1</v></c></row>",
      "A1:C3");
  write_and_open();
  EXPECT_EQ(text("One!A1"), "");
  EXPECT_EQ(text("One!B1"), "");
  EXPECT_EQ(take_messages(),
            "XlsxAccess :: sheetData size(3,4) is inconsistent with sheet dimension(A1:C3) in "
            "sheet: xl/worksheets/sheet1.xml.\n");
  EXPECT_EQ(matrix("One!A1:C3", 3, 3), (Values{0, 0, 0, 4, 5, 0, 7, 8, 0}));
}

TEST_F(Loading, MissingAndEmptyPartsAreSkippedAndReportedOnlyWhenVerbose) {
  entries.erase(kStrings);
  entries[kFirstSheet] = "";
  write_and_open(0);
  EXPECT_EQ(number("Two!A1") + number("One!A1"), 222);
  EXPECT_EQ(take_messages(), "");

  open(1);
  EXPECT_EQ(number("Two!A1"), 222);
  EXPECT_THAT(reports.messages,
              ElementsAre(HasSubstr("Cannot locate xl/sharedStrings.xml in file \"" + file),
                          HasSubstr("Cannot read xl/worksheets/sheet1.xml from file \"" + file)));
  EXPECT_THAT(reports.errors, IsEmpty());
}

TEST_F(Loading, AMalformedPartIsFatalAtEveryCallInATryPointAndSkippedOutsideOne) {
  const std::tuple<const char*, const char*, const char*, double> cases[] = {
      {kWorkbook, "<workbook>", "Unable to parse xl/workbook.xml in file", 0},
      {kWorkbook, "<book/>", "Missing 'workbook' root in filename: xl/workbook.xml!", 0},
      {kRelationships, "<", "Unable to parse xl/_rels/workbook.xml.rels in file", 0},
      {kStrings, "<sst", "Unable to parse xl/sharedStrings.xml in file", 111},
      {kStrings, "<list/>", "Invalid sharedStrings file. Missing 'sst' root!", 111},
      {kSecondSheet, "<a></b>", "Unable to parse worksheet xl/worksheets/sheet2.xml in file", 111},
      {kSecondSheet, "<a/>", "Missing 'worksheet' root in sheet: xl/worksheets/sheet2.xml!", 111},
  };
  const ZipEntries sound = entries;
  for (const auto& [entry, content, error, value] : cases) {
    entries = sound;
    entries[entry] = content;
    write_and_open(0);
    EXPECT_THAT(error_of_reading(), HasSubstr(error));
    EXPECT_THAT(error_of_reading(), HasSubstr(error));
    EXPECT_EQ(number("One!A1"), value) << error;
    EXPECT_FALSE(exists("Two!B1"));
  }
}

TEST_F(Loading, NoChangedByteIsReadAsAnotherNumber) {
  write_zip(file, entries);
  const std::string sound = directory.read("book.xlsx");
  for (std::size_t i = 0; i < sound.size(); ++i) {
    std::string damaged = sound;
    damaged[i] ^= 0x02;
    directory.write("book.xlsx", damaged);
    open();
    const double value = number("One!A1");
    const bool is_reported = !reports.errors.empty() || !reports.messages.empty();
    EXPECT_TRUE(value == 111 || (value == 0 && is_reported)) << "byte " << i << ": " << value;
  }

  directory.write("book.xlsx", std::string(sound).replace(sound.find(">111<"), 5, ">311<"));
  open(0);
  EXPECT_THAT(error_of_reading(), HasSubstr("Cannot read xl/worksheets/sheet1.xml from file"));
}

TEST_F(Loading, ADeclaredSizeIsNotBelieved) {
  constexpr std::size_t kSizeBeforeLocalName = 8;
  constexpr std::size_t kSizeBeforeCentralName = 22;
  write_zip(file, entries);
  std::string bytes = directory.read("book.xlsx");
  bytes.replace(bytes.find(kFirstSheet) - kSizeBeforeLocalName, 4, "\xf0\xff\xff\xff");
  bytes.replace(bytes.rfind(kFirstSheet) - kSizeBeforeCentralName, 4, "\xf0\xff\xff\xff");
  directory.write("book.xlsx", bytes);
  open(0);
  EXPECT_THAT(error_of_reading(), HasSubstr("Cannot read xl/worksheets/sheet1.xml from file"));
}

TEST_F(Loading, AFailedLoadIsTriedAgainAndKeepsNoFileOpen) {
  const std::size_t files_before = open_files();
  setenv("WORKBOOKS", directory.path().c_str(), 1);
  book.reset(xlsxAccessCreate("${WORKBOOKS}/book.xlsx", 1));
  EXPECT_EQ(error_of_reading(), "XlsxAccess :: Cannot open file \"" + file + "\"!\n");

  write_zip(file, {{kWorkbook, "<workbook/>"}});
  for (int call = 0; call < 2; ++call) {
    xlsxAccessPutInteger(book.get(), "One!A1", 1);
    EXPECT_THAT(take_messages(), testing::Not(HasSubstr("PUT")));
  }
  write_zip(file, entries);
  EXPECT_EQ(number("One!A1"), 111);
  EXPECT_EQ(open_files(), files_before);
}

// A device has no end to read to, and a directory has no bytes.
TEST_F(Loading, WhatIsNoArchiveCannotBeOpened) {
  const std::string text = directory.write("text.xlsx", "<workbook/>");
  const std::string empty = directory.write("empty.xlsx", "");
  for (const std::string& name : {text, empty, directory.path().string(), std::string("/dev/zero"),
                                  std::string("/dev/null")}) {
    book.reset(xlsxAccessCreate(name.c_str(), 1));
    EXPECT_EQ(error_of_reading(), "XlsxAccess :: Cannot open file \"" + name + "\"!\n");
  }
}

TEST_F(Loading, AShortageOfMemoryDoesNotEscapeALoad) {
  write_zip(file, entries);
  for (std::size_t allowed = 0; allowed < 100; ++allowed) {
    open(0);
    // A thread of its own has no collector of reports, which would need memory itself.
    std::jthread([&] {
      const MemoryShortage shortage(allowed);
      xlsxAccessSaveFile(book.get());
    }).join();
    EXPECT_THAT(number("One!A1"), testing::AnyOf(0, 111));
  }
  EXPECT_EQ(number("One!A1"), 111);
}

TEST_F(Loading, ANullHandleGivesTheFallbacks) {
  EXPECT_FALSE(exists("One!A1"));
  EXPECT_EQ(shape("One!A1"), (Shape{1, 1}));
  EXPECT_EQ(matrix("One!A1", 2, 2), Values(4));
  EXPECT_EQ(text("One!A1"), "");
  EXPECT_EQ(xlsxAccessCombiTableFile(nullptr, "One!A1", "t", file.c_str(), 1, 1), 0);
  xlsxAccessDestroy(nullptr);
}

TEST_F(Loading, ALargeSheetTakesFewAllocations) {
  constexpr int kRows = 5000;
  constexpr int kColumns = 20;
  std::string rows;
  for (int row = 0; row < kRows; ++row) {
    rows += "<row>";
    for (int col = 0; col < kColumns; ++col) rows += "<c><v>" + std::to_string(row) + "</v></c>";
    rows += "</row>";
  }
  entries[kFirstSheet] = sheet_with(rows);
  write_and_open();
  Values values;
  EXPECT_LT(allocations_in([&] { values = matrix("One!A1:T5000", kRows, kColumns); }), 100);
  EXPECT_EQ(values.back(), kRows - 1);
  EXPECT_EQ(take_messages(), "");
}

TEST(BannerDeathTest, OnlyTheFirstWorkbookOfAProcessShowsIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // This style starts a fresh process.
  const auto create_two = [] {
    const ModelicaReports reports;
    for (int i = 0; i < 2; ++i) xlsxAccessDestroy(xlsxAccessCreate("absent.xlsx", 1));
    for (const std::string& message : reports.messages) std::cerr << message;
    std::_Exit(static_cast<int>(reports.messages.size()));
  };
  EXPECT_EXIT(create_two(), testing::ExitedWithCode(1), "Ferrix.XLSX v[0-9]+\\.[0-9]+\\.[0-9]+");
}

}  // namespace
}  // namespace tarnwick::test

// Opening workbooks: unusual, incomplete and damaged archives, inside and outside a try point.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <malloc.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <latch>
#include <thread>

#include "tests/harness/allocation_counter.h"
#include "tests/harness/zip_writer.h"
#include "tests/xlsx/workbook_fixture.h"
#include "xlsx/XlsxArchive.h"
#include "xlsx/XlsxCache.h"
#include "xlsx/XlsxFile.h"
#include "xlsx/XlsxWorkbook.h"

namespace tarnwick::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace fs = std::filesystem;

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
  EXPECT_EQ(text("One!B1"), "3");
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

// Opening a pipe for reading waits for a writer, which may never come. Should the load wait, a
// writer that comes and goes after a while lets it go on, and the test fails.
TEST_F(Loading, APipeIsNotWaitedFor) {
  const std::string pipe = directory.path_of("pipe.xlsx");
  ASSERT_EQ(mkfifo(pipe.c_str(), S_IRUSR | S_IWUSR), 0);
  std::atomic<bool> loaded = false;
  std::atomic<bool> waited = false;
  const std::jthread watchdog([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!loaded && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (loaded) return;
    waited = true;
    if (const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) {
      ::close(writer);
    }
  });
  book.reset(xlsxAccessCreate(pipe.c_str(), 1));
  EXPECT_EQ(error_of_reading(), "XlsxAccess :: Cannot open file \"" + pipe + "\"!\n");
  loaded = true;
  EXPECT_FALSE(waited);
}

// What the process has read through the system so far: the calls and their bytes.
struct SystemReads {
  long calls = 0;
  long bytes = 0;
};

SystemReads system_reads() {
  std::ifstream io("/proc/self/io");
  SystemReads reads;
  for (std::string key; io >> key;) {
    long value = 0;
    io >> value;
    if (key == "syscr:") reads.calls = value;
    if (key == "rchar:") reads.bytes = value;
  }
  return reads;
}

// Writes the entries with an extra field of `extra` in both the local and the central header.
void write_zip_with_extra_field(const std::string& file, const ZipEntries& entries,
                                const std::string& extra) {
  zipFile zip = zipOpen(file.c_str(), APPEND_STATUS_CREATE);
  const auto size = static_cast<uInt>(extra.size());
  for (const auto& [name, content] : entries) {
    zipOpenNewFileInZip(zip, name.c_str(), nullptr, extra.data(), size, extra.data(), size, nullptr,
                        0, 0);
    zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size()));
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
}

// `bytes` bytes of `value`, the lowest first.
std::string little_endian(std::uint64_t value, int bytes) {
  std::string text;
  for (int k = 0; k < bytes; ++k) text += static_cast<char>(value >> (8 * k) & 0xff);
  return text;
}

// The archive with ZIP64 end records before its end record, naming the same directory.
std::string with_zip64_end(const std::string& archive) {
  constexpr std::size_t kEndBytes = 22;
  const std::size_t end = archive.size() - kEndBytes;
  const auto field = [&](std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int k = bytes - 1; k >= 0; --k) {
      value = value << 8 | static_cast<unsigned char>(archive[end + at + k]);
    }
    return little_endian(value, 8);
  };
  const std::string entries = field(10, 2);
  const std::string end64 = std::string("PK\x06\x06", 4) + little_endian(44, 8) +
                            little_endian(45, 2) + little_endian(45, 2) + little_endian(0, 8) +
                            entries + entries + field(12, 4) + field(16, 4);
  const std::string locator = std::string("PK\x06\x07", 4) + little_endian(0, 4) +
                              little_endian(end, 8) + little_endian(1, 4);
  return archive.substr(0, end) + end64 + locator + archive.substr(end);
}

// minizip walks an entry's extra field a few bytes at a time, past the end of the file too, so a
// small file could send it through 64 KiB beyond its end at every load. Such a file is refused at
// once, wherever its directory is found, and however often it is loaded it reads no more than a few
// times its bytes. Extra fields that lie within the file are read past.
TEST_F(Loading, AnExtraFieldPastTheEndOfTheFileIsRefusedAtOnce) {
  constexpr std::size_t kExtraLengthBeforeCentralName = 16;
  constexpr int kLoads = 20;
  constexpr long kReadsPerByte = 4;
  write_zip(file, {{kWorkbook, "<workbook/>"}});
  std::string crafted = directory.read("book.xlsx");
  crafted.replace(crafted.rfind(kWorkbook) - kExtraLengthBeforeCentralName, 2, "\xff\xff");
  // A comment that holds a locator's signature, which minizip then tries first.
  std::string with_comment = crafted;
  with_comment[with_comment.size() - 2] = 4;
  with_comment += "PK\x06\x07";
  for (const std::string& bytes : {crafted, with_comment, with_zip64_end(crafted)}) {
    directory.write("book.xlsx", bytes);
    const SystemReads before = system_reads();
    for (int load = 0; load < kLoads; ++load) {
      open(0);
      EXPECT_EQ(error_of_reading(), "XlsxAccess :: Cannot open file \"" + file + "\"!\n");
    }
    const SystemReads after = system_reads();
    const long bound = kLoads * kReadsPerByte * static_cast<long>(bytes.size());
    EXPECT_LT(after.bytes - before.bytes, bound);
    EXPECT_LT(after.calls - before.calls, bound);
  }

  // A timestamp of 4 bytes and a field of a kind that no reader knows.
  const std::string extra(
      "UT\x05\x00\x01\x00\x00\x00\x00"
      "\xfe\xca\x03\x00"
      "abc",
      16);
  write_zip_with_extra_field(file, entries, extra);
  for (const std::string& bytes :
       {directory.read("book.xlsx"), with_zip64_end(directory.read("book.xlsx"))}) {
    directory.write("book.xlsx", bytes);
    open();
    EXPECT_EQ(number("One!A1"), 111);
    EXPECT_EQ(number("Two!A1"), 222);
    EXPECT_THAT(reports.errors, IsEmpty());
  }
}

// Reads beyond the end of a file give nothing, and the system is not asked again.
TEST(LoadFile, ReadsPastTheEndAreNotAskedOfTheSystemAgain) {
  constexpr int kReads = 1000;
  const TemporaryDirectory directory;
  xlsx::XlsxFile file(directory.write("bytes", "0123456789"));
  std::array<char, 2> buffer{};
  EXPECT_EQ(file.read_for_load(8, buffer), 2);
  const SystemReads before = system_reads();
  for (int read = 0; read < kReads; ++read) EXPECT_EQ(file.read_for_load(10 + read % 3, buffer), 0);
  EXPECT_EQ(file.read_for_load(9, buffer), 1);
  EXPECT_EQ(buffer[0], '9');
  EXPECT_LT(system_reads().calls - before.calls, 10);
}

// A file larger than all that the cache keeps is read only where its parts are, and one far larger
// than the memory of any machine, with nothing stored in it, is no archive.
TEST_F(Loading, ALargeFileIsReadInPlace) {
  entries["xl/media/padding.bin"] = std::string(xlsx::kMaxSharedBytes, 'x');
  write_zip(file, entries);
  entries.clear();
  open(0);
  std::jthread([&] {
    const LargeBlockShortage shortage(std::size_t{1} << 20);
    EXPECT_EQ(number("Two!A1"), 222);
  }).join();
  EXPECT_EQ(number("One!A1"), 111);

  constexpr std::uintmax_t kSize = std::uintmax_t{1} << 40;
  const std::string large = directory.write("large.xlsx", "");
  std::error_code error;
  fs::resize_file(large, kSize, error);
  if (error) GTEST_SKIP() << "This file system holds no file of " << kSize << " bytes.";
  book.reset(xlsxAccessCreate(large.c_str(), 1));
  EXPECT_EQ(error_of_reading(), "XlsxAccess :: Cannot open file \"" + large + "\"!\n");
}

// Each round loads a file of its own afresh, and then shares the load. What a lack of memory left
// out is not shared, and no file is left open.
TEST_F(Loading, AShortageOfMemoryDoesNotEscapeALoad) {
  const std::size_t files_before = open_files();
  const auto load_in_shortage = [&](std::size_t allowed) {
    open(0);
    // A thread of its own has no collector of reports, which would need memory itself.
    std::jthread([&] {
      const MemoryShortage shortage(allowed);
      xlsxAccessSaveFile(book.get());
    }).join();
    EXPECT_THAT(number("One!A1"), testing::AnyOf(0, 111));
  };
  for (std::size_t allowed = 0; allowed < 100; ++allowed) {
    entries["docProps/app.xml"] = std::to_string(allowed);
    write_zip(file, entries);
    load_in_shortage(allowed);
    open(0);
    EXPECT_EQ(number("One!A1") + number("Two!A1"), 333) << allowed;
    load_in_shortage(allowed);
  }
  EXPECT_EQ(open_files(), files_before);
}

// A kept file is looked for among the files of its size only. One that holds a kept file's bytes
// wherever its load read, and zeros after them, is another file, whose end record lies too far
// back to be found.
TEST_F(Loading, AFileThatHoldsAKeptOneAndMoreIsNotTheKeptOne) {
  write_and_open();
  EXPECT_EQ(number("One!A1"), 111);
  file = directory.write("padded.xlsx", directory.read("book.xlsx") + std::string(100'000, '\0'));
  open(0);
  EXPECT_EQ(error_of_reading(), "XlsxAccess :: Cannot open file \"" + file + "\"!\n");
}

// Workbooks of files with the same bytes share one load. Each one's texts are those of its load, so
// where two hold a text at the same address they share it.
using Book = Handle<void, xlsxAccessDestroy>;

const char* address_of_text(const Book& book) {
  xlsxAccessSaveFile(book.get());
  return static_cast<const xlsx::XlsxWorkbook*>(book.get())->getString("One!B1").data();
}

TEST_F(Loading, AFileRewrittenWithTheSameSizeAndTimeIsReadAfresh) {
  entries[kFirstSheet] = sheet_with("<row r='1'><c r='A1'><v>111</v></c></row>");
  write_and_open();
  EXPECT_EQ(number("One!A1"), 111);
  const auto size = fs::file_size(file);
  const auto time = fs::last_write_time(file);

  entries[kFirstSheet] = sheet_with("<row r='1'><c r='A1'><v>333</v></c></row>");
  write_zip(file, entries);
  fs::last_write_time(file, time);
  ASSERT_EQ(fs::file_size(file), size);
  open();
  EXPECT_EQ(number("One!A1"), 333);
}

// A kept file is known by its size and the bytes that its load read: the archive's directory and
// comment and the parts that it needs, but nothing of a picture. So a file rewritten in place where
// its load reads is read afresh, even where no cell changes, and so is one that grows or shrinks by
// a byte; one rewritten only inside the picture or in the picture's own header loads the same and
// shares the kept content. The kept one of the same size is still found beside the others.
TEST_F(Loading, AFileIsReadAfreshWhereverItsLoadReadsADifference) {
  entries["xl/media/image.bin"] = std::string(200'000, 'p');  // Before the sheets in the archive.
  const auto written = [&](const char* value, const std::string& comment) {
    entries[kFirstSheet] = sheet_with("<row r='1'><c r='A1'><v>" + std::string(value) +
                                      "</v></c><c r='B1' t='s'><v>0</v></c></row>");
    write_zip(file, entries);
    std::string bytes = directory.read("book.xlsx");
    // The archive's comment ends the file, and its length ends the directory before it.
    bytes[bytes.size() - 2] = static_cast<char>(comment.size());
    return bytes + comment;
  };
  const std::string sound = written("111", "comment");
  // The picture's name comes first in its own header and then in the directory.
  const auto changed = [&](std::size_t at) { return std::string(sound).replace(at, 1, "q"); };
  const std::tuple<std::string, double, bool> cases[] = {
      {changed(sound.find("pppp") + 100'000), 111, true},
      {changed(sound.find("image.bin")), 111, true},
      {changed(sound.rfind("image.bin")), 111, false},
      {written("333", "comment"), 333, false},
      {written("111", "commenT"), 111, false},
      {written("111", "comments"), 111, false},
      {written("111", "commen"), 111, false},
  };
  directory.write("book.xlsx", sound);
  const Book kept(xlsxAccessCreate(file.c_str(), 0));
  const char* kept_text = address_of_text(kept);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const auto& [bytes, value, is_shared] = cases[k];
    ASSERT_NE(bytes, sound);
    directory.write("book.xlsx", bytes);
    open(0);
    EXPECT_EQ(number("One!A1"), value) << k;
    EXPECT_EQ(address_of_text(book) == kept_text, is_shared) << k;
    directory.write("book.xlsx", sound);
    open(0);
    EXPECT_LT(allocations_in([&] { xlsxAccessSaveFile(book.get()); }), 4);  // Not parsed again.
    EXPECT_EQ(address_of_text(book), kept_text);
  }
}

TEST_F(Loading, WorkbooksOnTwoThreadsShareOneLoadAndReadTheSameBits) {
  entries[kFirstSheet] = sheet_with(
      "<row r='1'><c r='A1'><v>-0</v></c><c r='B1' t='s'><v>0</v></c><c r='C1'><v>0.1</v></c>"
      "<c r='D1'><v>6.02214076E23</v></c><c r='E1'><v>4.9E-324</v></c></row>");
  write_zip(file, entries);
  const Book books[] = {Book(xlsxAccessCreate(file.c_str(), 0)),
                        Book(xlsxAccessCreate(file.c_str(), 0))};
  std::vector<std::uint64_t> bits[2];
  std::latch start(2);
  const auto read = [&](int k) {
    start.arrive_and_wait();
    Values values(5, kUnwritten);
    xlsxAccessGetArray2(books[k].get(), "One!A1:E1", 1, 5, values.data());
    for (const double value : values) bits[k].push_back(std::bit_cast<std::uint64_t>(value));
  };
  {
    const std::jthread first(read, 0);
    const std::jthread second(read, 1);
  }

  EXPECT_EQ(bits[0], bits[1]);
  EXPECT_EQ(bits[0].front(), std::bit_cast<std::uint64_t>(-0.0));
  EXPECT_EQ(address_of_text(books[0]), address_of_text(books[1]));
}

TEST_F(Loading, AWorkbookThatSharesALoadGivesTheMessagesOfItsOwn) {
  entries = {
      {kWorkbook,
       "<workbook><sheets><sheet name='One'/><sheet name='Two'/><sheet name='Three'/>"
       "</sheets></workbook>"},
      {kStrings, "<sst><si><t>text</t></si></sst>"},
      {kFirstSheet,
       sheet_with("<row r='1'><c r='A1'><v>1</v></c><c r='B1' t='s'><v>0</v></c></row>", "A1")},
      {kSecondSheet, ""}};
  write_and_open();
  EXPECT_EQ(text("One!B1"), "text");
  const Book fresh = std::move(book);
  const std::vector<std::string> messages = std::exchange(reports.messages, {});
  EXPECT_THAT(
      messages,
      ElementsAre(
          HasSubstr("sheetData size(1,2) is inconsistent with sheet dimension(A1)"),
          "XlsxAccess :: Cannot read xl/worksheets/sheet2.xml from file \"" + file + "\"!\n",
          "XlsxAccess :: Cannot locate xl/worksheets/sheet3.xml in file \"" + file + "\"!\n"));

  open(0);
  EXPECT_EQ(address_of_text(book), address_of_text(fresh));
  EXPECT_THAT(reports.messages, IsEmpty());
  open(1);
  EXPECT_EQ(address_of_text(book), address_of_text(fresh));
  EXPECT_EQ(reports.messages, messages);

  // A copy of the file shares the load too, and names itself.
  const std::string original = file;
  file = directory.write("copy of book.xlsx", directory.read("book.xlsx"));
  open(1);
  EXPECT_EQ(address_of_text(book), address_of_text(fresh));
  std::vector<std::string> renamed = messages;
  for (std::string& message : renamed) {
    if (const auto at = message.find(original); at != std::string::npos) {
      message.replace(at, original.size(), file);
    }
  }
  EXPECT_EQ(reports.messages, renamed);
  EXPECT_THAT(reports.errors, IsEmpty());
}

// The test's own files fill the cache, whatever earlier tests left in it.
TEST_F(Loading, TheLeastRecentlyUsedLoadIsDroppedAndLivesOnWithItsWorkbooks) {
  constexpr std::size_t kFiles = xlsx::kMaxSharedWorkbooks + 1;
  std::vector<std::string> files;
  std::vector<Book> held;
  entries[kFirstSheet] =
      sheet_with("<row r='1'><c r='A1'><v>111</v></c><c r='B1' t='s'><v>0</v></c></row>");
  for (std::size_t k = 0; k < kFiles; ++k) {
    entries["docProps/app.xml"] = std::to_string(k);
    files.push_back(write_zip(directory.path_of(std::to_string(k) + ".xlsx"), entries));
  }
  const auto load = [&](std::size_t k) {
    Book loaded(xlsxAccessCreate(files[k].c_str(), 0));
    address_of_text(loaded);
    return loaded;
  };
  for (std::size_t k = 0; k + 1 < kFiles; ++k) held.push_back(load(k));
  EXPECT_EQ(address_of_text(load(0)), address_of_text(held[0]));  // Now the most recently used.
  held.push_back(load(kFiles - 1));

  EXPECT_NE(address_of_text(load(1)), address_of_text(held[1]));
  EXPECT_EQ(xlsxAccessGetDouble(held[1].get(), "One!A1"), 111);
  EXPECT_EQ(address_of_text(load(0)), address_of_text(held[0]));
}

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer keeps a heap of its own, and counts it.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer's runtime defines it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

// The bytes that the heap holds for the program.
long heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 heap = mallinfo2();
  return static_cast<long>(heap.uordblks + heap.hblkhd);
#endif
}

// A deflated file can name far more than it holds: eight files of some 30 KB name 128 MiB here, or
// hold as much in the texts of their cells. Whatever a load keeps of them counts against the bound,
// and so do the bytes that it read, which are as many as a stored part holds: eight files of 12 MiB
// hold 96 MiB of blanks between cells.
TEST_F(Loading, TheKeptLoadsStayWithinTheirBoundWhateverTheFilesName) {
  constexpr long kSlack = long{1} << 20;
  const std::string long_name(std::size_t{16} << 20, 'n');
  std::string many_missing_sheets;
  for (int k = 0; k < 200'000; ++k) many_missing_sheets += "<sheet/>";
  const ZipEntries sound = entries;
  struct Case {
    const char* what;
    ZipEntries entries;
    Compression compression = Compression::kDeflated;
  };
  const Case cases[] = {
      {"a sheet's name",
       {{kWorkbook, "<workbook><sheets><sheet name='One'/><sheet name='" + long_name +
                        "'/></sheets></workbook>"},
        {kFirstSheet, sound.at(kFirstSheet)},
        {kSecondSheet, sound.at(kSecondSheet)}}},
      {"the name of a missing part",
       {{kWorkbook, sound.at(kWorkbook)},
        {kRelationships,
         "<Relationships><Relationship Id='b' Type='t/worksheet' Target='worksheets/sheet1.xml'/>"
         "<Relationship Id='a' Type='t/worksheet' Target='" +
             long_name + "'/></Relationships>"},
        {kFirstSheet, sound.at(kFirstSheet)}}},
      {"the messages about many missing parts",
       {{kWorkbook,
         "<workbook><sheets><sheet name='One'/>" + many_missing_sheets + "</sheets></workbook>"},
        {kFirstSheet, sound.at(kFirstSheet)}}},
      {"a cell's own text",
       {{kWorkbook, sound.at(kWorkbook)},
        {kFirstSheet,
         sheet_with("<row r='1'><c r='A1'><v>111</v></c><c r='B1' t='inlineStr'><is><t>" +
                    long_name + "</t></is></c></row>")}}},
      {"the bytes read of stored parts",
       {{kWorkbook, sound.at(kWorkbook)},
        {kFirstSheet, sheet_with("<row r='1'><c r='A1'><v>111</v></c></row>" +
                                 std::string(std::size_t{12} << 20, ' '))}},
       Compression::kStored},
  };
  const auto load_files = [&](const ZipEntries& named, const std::string& kind,
                              Compression compression) {
    for (std::size_t k = 0; k < xlsx::kMaxSharedWorkbooks; ++k) {
      entries = named;
      entries["docProps/app.xml"] = kind + std::to_string(k);
      write_zip(file, entries, compression);
      open(0);
      EXPECT_EQ(number("One!A1"), 111);
    }
    book.reset();
    entries.clear();
  };
  for (const auto& [what, named, compression] : cases) {
    load_files(sound, "small", Compression::kDeflated);  // Drops whatever was kept before.
    const long before = heap_in_use();
    load_files(named, "named", compression);
    EXPECT_LT(heap_in_use() - before, static_cast<long>(xlsx::kMaxSharedBytes) + kSlack) << what;
  }
}

// A fatal error comes again with every workbook, and outside a try point every one of them goes on
// loading. A file that is repaired in place loads again.
TEST_F(Loading, ADamagedFileFailsAtEveryAttempt) {
  write_and_open();
  EXPECT_EQ(number("One!A1"), 111);
  const std::string sound = directory.read("book.xlsx");
  const std::pair<std::string, const char*> cases[] = {
      {std::string(sound).replace(sound.find(">111<"), 5, ">311<"),
       "Cannot read xl/worksheets/sheet1.xml from file"},
      {sound.substr(0, sound.size() / 2), "Cannot open file"},
  };
  for (const auto& [damaged, error] : cases) {
    directory.write("book.xlsx", damaged);
    for (int attempt = 0; attempt < 3; ++attempt) {
      open(0);
      EXPECT_THAT(error_of_reading(), HasSubstr(error));
    }
  }

  entries[kStrings] = "<sst";
  for (int attempt = 0; attempt < 3; ++attempt) {
    write_and_open(0);
    EXPECT_EQ(number("One!A1"), 111);
    EXPECT_THAT(reports.errors, ElementsAre(HasSubstr("Unable to parse xl/sharedStrings.xml")));
  }

  directory.write("book.xlsx", sound);
  open();
  EXPECT_EQ(number("One!A1"), 111);
  EXPECT_THAT(reports.errors, IsEmpty());
}

TEST_F(Loading, ANullHandleGivesTheFallbacks) {
  EXPECT_FALSE(exists("One!A1"));
  EXPECT_EQ(shape("One!A1"), (Shape{1, 1}));
  EXPECT_EQ(matrix("One!A1", 2, 2), Values(4));
  EXPECT_EQ(text("One!A1"), "");
  EXPECT_EQ(xlsxAccessCombiTableFile(nullptr, "One!A1", "t", file.c_str(), 1, 1), 0);
  xlsxAccessDestroy(nullptr);
}

// Each cell holds the number of its row.
std::string numbered_rows(int rows, int columns) {
  std::string text;
  for (int row = 0; row < rows; ++row) {
    text += "<row>";
    for (int col = 0; col < columns; ++col) text += "<c><v>" + std::to_string(row) + "</v></c>";
    text += "</row>";
  }
  return text;
}

TEST_F(Loading, ALargeSheetTakesFewAllocations) {
  constexpr int kRows = 5000;
  constexpr int kColumns = 20;
  entries[kFirstSheet] = sheet_with(numbered_rows(kRows, kColumns));
  write_and_open();
  Values values;
  EXPECT_LT(allocations_in([&] { values = matrix("One!A1:T5000", kRows, kColumns); }), 100);
  EXPECT_EQ(values.back(), kRows - 1);
  EXPECT_EQ(take_messages(), "");
}

// A part too large for the memory left is skipped in that load only. The file is deflated, so that
// reading it takes no block as large as the part.
TEST_F(Loading, APartLeftOutForLackOfMemoryIsReadByTheNextLoad) {
  entries[kSecondSheet] = sheet_with(numbered_rows(20'000, 10));
  write_zip(file, entries, Compression::kDeflated);
  open(0);
  std::jthread([&] {
    const LargeBlockShortage shortage(std::size_t{1} << 19);
    xlsxAccessSaveFile(book.get());
  }).join();
  EXPECT_EQ(number("One!A1"), 111);
  EXPECT_FALSE(exists("Two!A1"));

  open(0);
  EXPECT_EQ(number("Two!J20000"), 19'999);
}

// Loading this file afresh takes some 40 allocations. Once it is shared, reading the file and
// making a workbook's view of each sheet is all that is left to do.
TEST_F(Loading, AFileIsInflatedAndParsedOnlyOnce) {
  entries[kFirstSheet] = sheet_with(numbered_rows(1000, 20));
  write_and_open();
  xlsxAccessSaveFile(book.get());
  open();
  EXPECT_LT(allocations_in([&] { xlsxAccessSaveFile(book.get()); }), 4);
  EXPECT_EQ(number("One!T1000"), 999);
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

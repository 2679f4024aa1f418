// MAT table files, written by matio.
#include <thread>

#include "tables/matio_library.h"
#include "tests/tables/table_test.h"

namespace tarnwick::test {
namespace {

using testing::HasSubstr;

// This is the matrix of by_columns read row by row, so a reader that forgets to transpose fails
// the comparison.
const Values kByRows = {1, 10, 2, 20, 3, 35};

// MAT files store matrices by columns. Mat_VarCreate copies the numbers with option 0, so the
// local array may go out of scope. The third dimension of 1 counts only when rank is 3.
matvar_t* matrix(const char* name, matio_classes type = MAT_C_DOUBLE, int rank = 2) {
  double by_columns[] = {1, 2, 3, 10, 20, 35};
  std::size_t dims[] = {3, 2, 1};
  return Mat_VarCreate(name, type, MAT_T_DOUBLE, rank, dims, by_columns, 0);
}

class MatFile : public TableTest {
 protected:
  struct Format {
    mat_ft version;
    matio_compression compression;
  };
  static constexpr Format kCompressed = {MAT_FT_MAT5, MAT_COMPRESSION_ZLIB};
  static constexpr Format kFormats[] = {
      {MAT_FT_MAT4, MAT_COMPRESSION_NONE}, {MAT_FT_MAT5, MAT_COMPRESSION_NONE}, kCompressed};

  // Takes ownership of the variables and frees each one after writing it. The file is always
  // t.mat, so a second call replaces the first.
  std::string write(Format format, std::initializer_list<matvar_t*> variables) {
    std::string path = directory.path_of("t.mat");
    mat_t* file = Mat_CreateVer(path.c_str(), nullptr, format.version);
    for (matvar_t* variable : variables) {
      Mat_VarWrite(file, variable, format.compression);
      Mat_VarFree(variable);
    }
    Mat_Close(file);
    return path;
  }
};

TEST_F(MatFile, ReadsEveryFormatButNoTruncationOfIt) {
  for (const Format format : kFormats) {
    // The variable s comes first, so the reader has to skip it to reach t.
    EXPECT_EQ(matrix_of(file_curve(write(format, {matrix("s"), matrix("t")}))), kByRows);
    const std::string whole = directory.read("t.mat");
    // Every shorter prefix must fail with status 0, including one that lacks only the last byte.
    for (std::size_t length = 0; length < whole.size(); ++length) {
      const std::string path = directory.write("cut.MAT", whole.substr(0, length));
      ASSERT_EQ(CorvaneTableGetStatus(file_curve(path)), 0) << length;
    }
  }
}

TEST_F(MatFile, ACorruptCompressedVariableIsFatal) {
  write(kCompressed, {matrix("t")});
  std::string bytes = directory.read("t.mat");
  // One flipped bit leaves the file's length intact, so the damage has to be noticed while
  // decompressing.
  bytes[bytes.size() - 8] ^= 1;
  void* table = file_curve(directory.write("t.mat", bytes));
  EXPECT_THAT(reports.fatal_error_of([&] { CorvaneTableGetStatus(table); }),
              HasSubstr("truncated or damaged"));
}

TEST_F(MatFile, HeadersThatContradictTheDataAreFatal) {
  const struct {
    Format format;
    std::size_t byte;
    char value;
  } cases[] = {{kFormats[0], 19, 0x7F},  // A name of two gigabytes.
               {kFormats[1], 164, 3},    // A third column, which would come from the next variable.
               {kFormats[1], 160, 2},    // Two rows, which would shift the second column.
               {kFormats[1], 140, 10},   // Flags that cover the tag of the dimensions.
               {kFormats[1], 144, MAT_C_CELL}};
  for (const auto& [format, byte, value] : cases) {
    // The second variable puts real bytes behind the first, so reading too far would not simply
    // hit the end of the file.
    write(format, {matrix("t"), matrix("next")});
    std::string bytes = directory.read("t.mat");
    bytes[byte] = value;
    void* table = file_curve(directory.write("t.mat", bytes));
    EXPECT_THAT(reports.fatal_error_of([&] { CorvaneTableGetStatus(table); }),
                HasSubstr("truncated or damaged"))
        << byte;
  }
  write(kFormats[1], {matrix("t")});
  std::string opaque = directory.read("t.mat");
  // An opaque variable is laid out differently after its flags, yet its size claim must be checked
  // too: 0x57 in the top byte of a little-endian length claims about 1.46 billion bytes.
  opaque[144] = MAT_C_OPAQUE;
  opaque[159] = 0x57;  // The length of what follows the flags.
  void* table = file_curve(directory.write("t.mat", opaque));
  EXPECT_THAT(reports.fatal_error_of([&] { CorvaneTableGetStatus(table); }), HasSubstr("damaged"));

  // A file that is no MAT file at all is an ordinary failure with a message, not a fatal one.
  EXPECT_EQ(CorvaneTableGetStatus(file_curve(directory.write("t.mat", std::string(200, 'x')))), 0);
  EXPECT_TRUE(said("Unable to open file"));
}

TEST_F(MatFile, ReadsBigEndianFilesAndNumbersStoredAsIntegers) {
  const auto big_endian = [](std::initializer_list<std::uint32_t> words) {
    std::string bytes;
    for (const std::uint32_t word : words) {
      for (const int shift : {24, 16, 8, 0}) bytes += static_cast<char>(word >> shift);
    }
    return bytes;
  };
  const std::string values = big_endian({1, 2, 3, 10, 20, 35});
  // The type code 1020 means big-endian, 32-bit integers, full matrix. Then come 3 rows, 2
  // columns, no imaginary part and a name of 4 bytes, padded with zeros.
  const std::string version4 = big_endian({1020, 3, 2, 0, 4, 't' << 24}) + values;
  // The 72 bytes of the matrix are 16 for the flags, 16 for the dimensions, 8 for the name, which
  // is packed into its tag, and 8 + 24 for the values. The class is double although the values are
  // stored as integers, so they must be converted.
  const std::string version5 =
      std::string(124, ' ') + big_endian({0x0100'4D49, MAT_T_MATRIX, 72}) +
      big_endian({MAT_T_UINT32, 8, MAT_C_DOUBLE, 0, MAT_T_INT32, 8, 3, 2}) +
      big_endian({1 << 16 | MAT_T_INT8, 't' << 24, MAT_T_INT32, 24}) + values;
  for (const std::string& bytes : {version4, version5}) {
    EXPECT_EQ(matrix_of(file_curve(directory.write("t.mat", bytes))), kByRows);
  }
}

TEST_F(MatFile, FollowsPathsAndRefusesOtherVariables) {
  const char* fields[] = {"t", nullptr};
  const std::size_t single[] = {1, 1};
  matvar_t* structure = Mat_VarCreateStruct2("s", 2, single, fields);
  // The field now belongs to the structure, which write frees as a whole.
  Mat_VarSetStructFieldByName(structure, "t", 0, matrix("t"));
  const std::string path = write(
      kCompressed, {structure, matrix("cube", MAT_C_DOUBLE, 3), matrix("float", MAT_C_SINGLE)});

  // Empty parts of the path are skipped, and parts after a matrix has been reached are ignored.
  EXPECT_EQ(matrix_of(file_curve(path, ".s..t.ignored")), kByRows);
  // Slices are found by numbering the name, and a number after the matrix is ignored like the
  // rest, so no slice would ever be missing. The count has to stop by itself and the load fail.
  void* endless = own(CorvaneTable3dCreate(1, 1, 1, 1, 1, 1, 1, 1, kFromFile, "", "s.t.ignored",
                                           path.c_str(), nullptr, nullptr));
  EXPECT_EQ(CorvaneTableGetStatus(endless), 0);
  const std::pair<const char*, const char*> refused[] = {
      {"s.u", "(s.u) not found in file"}, {"cube", "required rank"}, {"float", "double precision"}};
  for (const auto& [name, message] : refused) {
    EXPECT_EQ(CorvaneTableGetStatus(file_curve(path, name)), 0);
    EXPECT_TRUE(said(message));
  }
}

TEST_F(MatFile, ThreadsLoadAtOnceAndTheHostKeepsItsLogHandler) {
  // The counter is static because matio takes a plain function pointer, so the lambda cannot
  // capture.
  static int host_messages = 0;
  Mat_LogInitFunc("host", [](int, char*) { ++host_messages; });
  const std::string path = write(kCompressed, {matrix("t")});
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < 4; ++i) {
      // file_curve runs on the main thread, as it adds to the fixture's list of tables; only the
      // loading is concurrent. The threads are joined at the end of the block.
      threads.emplace_back([table = file_curve(path)] { EXPECT_EQ(matrix_of(table), kByRows); });
    }
  }
  // The count is exactly 1 only if the loads neither replaced the host's handler nor logged
  // through it.
  Mat_Warning("from the host");
  EXPECT_EQ(host_messages, 1);
  Mat_LogClose();
}

TEST_F(MatFile, AMissingLibraryIsReportedWithTheReason) {
  EXPECT_FALSE(corvane::load_matio("libabsent.so"));
  EXPECT_TRUE(said("Unable to load matio: libabsent.so"));
}

}  // namespace
}  // namespace tarnwick::test

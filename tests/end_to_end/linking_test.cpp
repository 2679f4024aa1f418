// The shipped library brings its own dependencies, keeps them to itself and takes them along when
// it is unloaded.
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "tests/end_to_end/footprint.h"
#include "tests/harness/temporary_directory.h"
#include "tests/harness/zip_writer.h"

namespace tarnwick::test {
namespace {

using testing::Contains;
using testing::Each;
using testing::MatchesRegex;

// The words that a shell command prints about the unit's library, which it finds in $library.
std::vector<std::string> words_from(const std::string& command) {
  const host::Unit unit(TARNWICK_ARCHIVE);
  setenv("library", unit.library_file().c_str(), 1);
  const Handle<std::FILE, pclose> pipe(popen(command.c_str(), "r"));
  std::stringstream output;
  for (int c = 0; pipe && (c = std::fgetc(pipe.get())) != EOF;) output.put(static_cast<char>(c));
  return {std::istream_iterator<std::string>(output), {}};
}

TEST(Linking, TheLibraryNeedsOnlyGlibc) {
  const auto needed = words_from(R"(objdump -p "$library" | sed -n 's/^ *NEEDED//p')");
  EXPECT_THAT(needed, Contains("libc.so.6"));
  EXPECT_THAT(needed, Each(MatchesRegex(R"((libc|libm|libdl|libpthread|ld-linux.*)\.so\.[0-9])")));
}

TEST(Linking, TheLibraryExportsItsOwnFunctionsAndNoOthers) {
  const auto exported = words_from(R"(nm --dynamic --defined-only --just-symbols "$library")");
  // Loading a unit finds the 35 model-exchange functions, so none is left for co-simulation.
  EXPECT_THAT(exported, Contains(MatchesRegex("fmi2[A-Z].*")).Times(35));
  for (const char* name : {"fmi2_instantiate", "fmi2_do_step", "rte_init", "CorvaneTableInterp2",
                           "DataTableCreate", "xlsxAccessCreate", "ModelicaFormatError"}) {
    EXPECT_THAT(exported, Contains(name));
  }
  for (const char* foreign : {
           "_.*",                                  // C++, pugixml and the compilers' runtimes
           "[a-z0-9]+_",                           // LAPACK and BLAS
           "(KIN|CV|N_V|SUN|kin[A-Z]|cv[A-Z]).*",  // SUNDIALS
           "hybrj|fdjac1|enorm",                   // cminpack
           "(unz|inflate|crc32|adler32).*",        // minizip and zlib
       }) {
    EXPECT_THAT(exported, Contains(MatchesRegex(foreign)).Times(0));
  }
}

std::string content_of(const std::filesystem::path& file) {
  std::ostringstream content;
  content << std::ifstream(file, std::ios::binary).rdbuf();
  return content.str();
}

bool is_mapped(const std::string& file) {
  return content_of("/proc/self/maps").find(file) != std::string::npos;
}

// The archive without compression, because inflating it would take most of each round.
std::string write_stored_archive(const std::string& file) {
  const host::UnpackedArchive archive(TARNWICK_ARCHIVE);
  ZipEntries entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(archive.directory())) {
    const std::string name = entry.path().lexically_relative(archive.directory());
    if (entry.is_directory() || name.starts_with("documentation")) continue;
    entries[name] = content_of(entry);
  }
  return write_zip(file, entries);
}

TEST(Linking, FreshCopiesUnloadAndLeaveNothingBehind) {
  const TemporaryDirectory scratch;
  const std::string archive = write_stored_archive(scratch.path_of("stored.fmu"));
  const long resident_growth = expect_no_growth([&](const Design& design) {
    std::string library;
    {
      const host::Unit unit(archive);
      library = std::filesystem::canonical(unit.library_file());
      ASSERT_TRUE(is_mapped(library));
      host::Instance instance(unit);
      EXPECT_EQ(size(instance, design), design.status) << design;
    }
    EXPECT_FALSE(is_mapped(library)) << design;
  });
  // One page lost in each round would come to 8 MB.
  EXPECT_LT(resident_growth, 2'000'000);
}

// The unit's workbooks make a fork wait for their lock, through handlers that the unit registers.
// They must leave with the unit, or the next fork would call into code that is no longer there.
TEST(LinkingDeathTest, AForkAfterTheUnitIsUnloadedCallsNoneOfItsCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // This style starts a fresh process.
  const auto size_unload_and_fork = [] {
    std::string library;
    {
      const host::Unit unit(TARNWICK_ARCHIVE);
      library = std::filesystem::canonical(unit.library_file());
      host::Instance instance(unit);
      if (instance.initialize() != fmi2OK) std::_Exit(1);  // It reads the four workbooks.
    }
    if (is_mapped(library)) std::_Exit(2);
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    std::_Exit(waitpid(child, &status, 0) == child && WIFEXITED(status) ? 0 : 3);
  };
  EXPECT_EXIT(size_unload_and_fork(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tarnwick::test

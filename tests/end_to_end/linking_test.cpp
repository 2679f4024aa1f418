// The shipped library brings its own dependencies, keeps them to itself and takes them along when
// it is unloaded.
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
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
using testing::UnorderedElementsAreArray;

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

// A host finds the model-exchange functions of FMI 2.0 and nothing else: none for co-simulation,
// which the unit does not offer, and none of its own code or of the libraries linked into it, which
// could stand in for the host's.
TEST(Linking, TheLibraryExportsTheModelExchangeFunctionsAndNothingElse) {
  constexpr std::array kModelExchangeFunctions = {
      "fmi2GetTypesPlatform",
      "fmi2GetVersion",
      "fmi2SetDebugLogging",
      "fmi2Instantiate",
      "fmi2FreeInstance",
      "fmi2SetupExperiment",
      "fmi2EnterInitializationMode",
      "fmi2ExitInitializationMode",
      "fmi2Terminate",
      "fmi2Reset",
      "fmi2GetReal",
      "fmi2GetInteger",
      "fmi2GetBoolean",
      "fmi2GetString",
      "fmi2SetReal",
      "fmi2SetInteger",
      "fmi2SetBoolean",
      "fmi2SetString",
      "fmi2GetFMUstate",
      "fmi2SetFMUstate",
      "fmi2FreeFMUstate",
      "fmi2SerializedFMUstateSize",
      "fmi2SerializeFMUstate",
      "fmi2DeSerializeFMUstate",
      "fmi2GetDirectionalDerivative",
      "fmi2EnterEventMode",
      "fmi2NewDiscreteStates",
      "fmi2EnterContinuousTimeMode",
      "fmi2CompletedIntegratorStep",
      "fmi2SetTime",
      "fmi2SetContinuousStates",
      "fmi2GetDerivatives",
      "fmi2GetEventIndicators",
      "fmi2GetContinuousStates",
      "fmi2GetNominalsOfContinuousStates",
  };
  EXPECT_THAT(words_from(R"(nm --dynamic --defined-only --just-symbols "$library")"),
              UnorderedElementsAreArray(kModelExchangeFunctions));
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

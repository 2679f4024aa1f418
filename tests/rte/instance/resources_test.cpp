// Paths of resource files, and the resolution of URIs.
#include "rte/instance/resources.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/temporary_directory.h"
#include "tests/harness/test_unit.h"
#include "tests/harness/unwritten_pipe.h"

namespace tarnwick::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

long open_files() {
  // Counts the entries Linux lists for the open descriptors of this process. The one used for the
  // listing itself is included each time, so two counts can still be compared.
  return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
}

class Resources : public ::testing::Test {
 protected:
  // The instance keeps a pointer into `location`, which is therefore constant and declared before
  // `unit`, so that it outlives it.
  Resources() { unit.rte()->resource_location = location.c_str(); }

  // What `loader` leaves in a buffer that holds no terminator beforehand.
  std::string load(decltype(rte_load_resource_file) loader, const std::string& name) {
    // Each call starts with an empty log, so a check sees only the messages of that call.
    unit.log.clear();
    // The loaders are given no size, so the buffer must have the full capacity they assume.
    std::vector<char> result(kPathCapacity, '?');
    loader(unit.rte(), result.data(), name.c_str());
    return result.data();
  }

  std::string resolve(const std::string& text, std::size_t size = kPathCapacity) {
    unit.log.clear();
    // The size is passed on, which lets a test try a buffer that is too small.
    std::vector<char> result(size, '?');
    rte_resolve_uri(unit.rte(), result.data(), text.c_str(), size);
    return result.data();
  }

  const TemporaryDirectory directory;
  const std::string location = directory.path();
  TestUnit unit{{}};
};

TEST_F(Resources, GiveTheFullPathAndReportWhatDoesNotExist) {
  const std::string file = directory.write("data.xlsx", "");
  EXPECT_EQ(load(rte_load_resource_file, "/data.xlsx"), file);
  EXPECT_THAT(unit.log, IsEmpty());
  // The name is appended as it stands; the path is not normalized.
  EXPECT_EQ(load(rte_load_resource_dir, "/."), location + "/.");
  EXPECT_THAT(unit.log, IsEmpty());

  // The full path is returned even if nothing is there, so the log is the only sign of the
  // failure. The same holds for a file where a directory is wanted.
  EXPECT_EQ(load(rte_load_resource_file, "/missing"), location + "/missing");
  EXPECT_THAT(unit.log, HasSubstr("Could not locate resource <value name=\"File\">"));
  EXPECT_EQ(load(rte_load_resource_dir, "/data.xlsx"), file);
  EXPECT_THAT(unit.log, HasSubstr("Could not locate resource directory"));
}

// A pipe can be opened for reading at once, if only with the promise of no data. Like a
// directory, it is no data file.
TEST_F(Resources, AFileIsLookedForWithoutWaitingOrKeepingItOpen) {
  const UnwrittenPipe pipe(directory.path_of("pipe.xlsx"));
  // Existence is all that is asked here, so a pipe and a directory count too, although the loader
  // reports both as not being regular files.
  const std::pair<std::string, int> cases[] = {{directory.write("data.xlsx", ""), 1},
                                               {pipe.path(), 1},
                                               {location, 1},
                                               {directory.path_of("missing"), 0}};
  // Taken after the pipe and the files were made, so that any difference at the end is a
  // descriptor left open.
  const long files = open_files();
  // An ordinary open of a pipe for reading blocks until a writer comes, which would hang the
  // caller.
  EXPECT_FALSE(pipe.is_waited_for_by([&] {
    EXPECT_EQ(load(rte_load_resource_file, "/pipe.xlsx"), pipe.path());
    EXPECT_THAT(unit.log, HasSubstr("Resource is not a regular file <value name=\"File\">\"" +
                                    pipe.path() + "\"</value>"));
    for (const auto& [file, exists] : cases) {
      EXPECT_EQ(rte_file_exists(file.c_str()), exists) << file;
    }
  }));
  EXPECT_EQ(rte_file_exists(nullptr), 0);
  EXPECT_EQ(open_files(), files);
  EXPECT_EQ(load(rte_load_resource_file, "/."), location + "/.");
  EXPECT_THAT(unit.log, HasSubstr("Resource is not a regular file"));
}

TEST_F(Resources, CheckTheLocationUntilItHasBeenFound) {
  std::filesystem::remove(location);
  // Without a location the bare name is returned, not a path below a directory that does not
  // exist.
  EXPECT_EQ(load(rte_load_resource_file, "/a"), "/a");
  EXPECT_THAT(unit.log, HasSubstr("Resource location does not exist"));

  std::filesystem::create_directory(location);
  EXPECT_EQ(load(rte_load_resource_file, "/a"), location + "/a");
  // The location was found by the call before, so it is not checked again and its path is still
  // used after the directory has gone.
  std::filesystem::remove(location);
  EXPECT_EQ(load(rte_load_resource_file, "/a"), location + "/a");

  // A null location is noticed even after an earlier one was found.
  unit.rte()->resource_location = nullptr;
  EXPECT_EQ(load(rte_load_resource_file, "/a"), "/a");
  EXPECT_THAT(unit.log, HasSubstr("Resource location unavailable."));
}

TEST_F(Resources, AnOverlongPathGivesTheBareName) {
  // One byte of the capacity is for the terminator, so location and name together fill the buffer
  // exactly.
  const std::string longest(kPathCapacity - 1 - location.size(), 'n');
  EXPECT_EQ(load(rte_load_resource_file, longest), location + longest);
  // One character more and the joined path no longer fits, but the name alone does.
  EXPECT_EQ(load(rte_load_resource_file, longest + "n"), longest + "n");
  EXPECT_THAT(unit.log, HasSubstr("File path too long: "));
  // Here even the bare name is too long, so it is cut to what the buffer holds.
  EXPECT_EQ(load(rte_load_resource_file, longest + longest), std::string(kPathCapacity - 1, 'n'));
}

TEST_F(Resources, UrisResolveToPathsAndOtherTextsToThemselves) {
  struct Case {
    const char* text;
    const char* path;
    // Null means that the log has to stay empty.
    const char* error = nullptr;
  };
  // The scheme is matched without regard to case, and a query or fragment is dropped. The host is
  // dropped only if it is a bare localhost; with a user or a port it stays in front of the path.
  // The dots of a Modelica package become directories, so Known.Pkg.Sub gives Known/Pkg/Sub. Texts
  // of other schemes keep even their percent signs. A broken escape ends the path where it stands:
  // "/a%zzb" gives "/a".
  const std::vector<Case> cases{
      {"FILE:///tmp/a%20b.txt?q#f", "/tmp/a b.txt"},
      {"file://u:w@h%41:21/p", "u:w@hA:21/p"},
      {"file://LocalHost/a%20b", "/a b"},
      {"file:/a", "/a"},
      {"file://localhost:21/p", "localhost:21/p"},
      {"file://u@localhost/p", "u@localhost/p"},
      {"modelica://Known/x.txt", "/libraries/Known/x.txt"},
      {"Modelica://Known.Pkg.Sub/x%2b.txt", "/libraries/Known/Pkg/Sub/x+.txt"},
      {"files:/x%20", "files:/x%20"},
      {"abc:x", "abc:x"},
      {"/plain/100%", "/plain/100%"},
      {"modelica", "modelica"},
      {"", ""},
      {"file:///a%2", "/a", "Invalid percent encoding at the end of URI"},
      {"file:///a%zzb", "/a", "Invalid percent encoding in URI"},
      {"file://h", "h", "File URI is empty"},
      {"modelica://Lib.Pkg/x", "modelica://Lib.Pkg/x",
       "Modelica library not found <value name=\"Library\">Lib</value>"},
      {"modelica:///x", "modelica:///x", "Modelica library not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(resolve(c.text), c.path);
    if (c.error == nullptr) {
      EXPECT_THAT(unit.log, IsEmpty());
    } else {
      EXPECT_THAT(unit.log, HasSubstr(c.error));
    }
  }
}

TEST_F(Resources, AUriIsNeverCutSilently) {
  const auto too_long = HasSubstr("File path too long");
  // Four characters and the terminator fill five bytes exactly; with four bytes the last character
  // is lost and this is logged.
  EXPECT_EQ(resolve("file:///abc", 5), "/abc");
  EXPECT_THAT(unit.log, IsEmpty());
  EXPECT_EQ(resolve("file:///abc", 4), "/ab");
  EXPECT_THAT(unit.log, too_long);
  EXPECT_EQ(resolve("plain", 4), "pla");
  EXPECT_THAT(unit.log, too_long);
  // A library name that fills the whole capacity gives an empty result instead of a shortened
  // name, which might be that of another library.
  EXPECT_EQ(resolve("modelica://" + std::string(kPathCapacity, 'L')), "");
  EXPECT_THAT(unit.log, too_long);
  // The caller's buffer would hold this path, so a limit besides the given size applies, and it
  // too must be reported.
  EXPECT_EQ(resolve("file:///" + std::string(6000, 'x'), 10000), "");
  EXPECT_THAT(unit.log, too_long);
}

TEST(InstalledUnit, ItsRootIsAtMostThreeComponentsUp) {
  // The path is shortened in place, so the function works on a copy. Reading it through `c_str`
  // stops at the new terminator, whereas the string itself still has its old length.
  const auto root_of = [](std::string path) -> std::string {
    return rte_find_parent_dir(path.data(), "binaries") != 0 ? path.c_str() : "none";
  };
  // File, platform directory and "binaries" are the three components removed. With a further
  // directory in between, the name is out of reach.
  EXPECT_EQ(root_of("/unit/binaries/linux64/Tarnwick.so"), "/unit");
  EXPECT_EQ(root_of("C:\\unit\\binaries\\Tarnwick.dll"), "C:\\unit");
  EXPECT_EQ(root_of("/unit/binaries/a/b/Tarnwick.so"), "none");
  // The directory name has to match as a whole, not just at its start.
  EXPECT_EQ(root_of("/unit/binaries2/Tarnwick.so"), "none");
  // Nothing would remain above "binaries" here, so there is no root to return.
  EXPECT_EQ(root_of("/binaries/Tarnwick.so"), "none");
  // This test program is not installed.
  EXPECT_EQ(rte_locate_resources(std::calloc), nullptr);
}

}  // namespace
}  // namespace tarnwick::test

// The size-tanks program: its table, and what it tells a user who asks for something impossible.
#include "host/size_tanks.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "host/readable_log.h"
#include "tests/harness/temporary_directory.h"
#include "tests/harness/zip_writer.h"

namespace tarnwick::test {
namespace {

using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

// Expects exit status 1 and an empty standard output, then hands back the error text for the
// caller to match. The checks don't stop the test, so the text comes back even when one of them
// fails. The default setting is there for tests in which the archive itself is at fault.
std::string failure_of(const std::string& archive, std::string_view setting = "tank_vl.V=1") {
  std::ostringstream out;
  std::ostringstream errors;
  EXPECT_EQ(host::size_tanks(archive, {&setting, 1}, out, errors), 1);
  EXPECT_EQ(out.str(), "");
  return errors.str();
}

// Each tank gets at most one setting, so its column shows what that setting did while the others
// keep their usual figures.
TEST(SizeTanks, PrintsTheResultsOfTheSettingsSideBySide) {
  const std::string_view settings[] = {"tank_vl.V=5e1", "tank_vr.neglectThickness=true",
                                       "tank_ml.tud_hr.tableName=any", "_log_level=6"};
  std::ostringstream out;
  std::ostringstream errors;
  EXPECT_EQ(host::size_tanks(TARNWICK_ARCHIVE, settings, out, errors), 0);
  EXPECT_EQ(errors.str(), "");
  EXPECT_THAT(out.str(), ContainsRegex("tank_vl +tank_vr +tank_ml +tank_mr\n"));
  // The setting 5e1 comes out as 50 in the first column, and tank_vr stays at 100.
  EXPECT_THAT(out.str(), ContainsRegex("V_inner +m3 +50 +100 +94.767186 +94.767186\n"));
  // Neglecting the thickness makes the inner radius of tank_vr equal to the full 2.2, where its
  // layers would otherwise leave 1.8856845. The first column may hold any number, since its volume
  // was changed too.
  EXPECT_THAT(out.str(), ContainsRegex("r_inner +m +[0-9.]+ +2.2 +1.9545572 +1.8856845\n"));
}

TEST(SizeTanks, PrintsTheUnitsWarningsBesideTheResults) {
  // An outer layer without thickness has no volume, so 1450 is divided by 0. That is a warning and
  // not an error: the status stays 0, the results are printed, and the warning goes to the error
  // stream.
  const std::string_view setting = "tank_vl.thickness_ext=0";
  std::ostringstream out;
  std::ostringstream errors;
  EXPECT_EQ(host::size_tanks(TARNWICK_ARCHIVE, {&setting, 1}, out, errors), 0);
  EXPECT_THAT(out.str(), ContainsRegex("gravimetricRatio +1 +[0-9.]+ +0.6436461 "));
  EXPECT_THAT(errors.str(), testing::StartsWith("size-tanks: The unit warns:\n  "));
  EXPECT_THAT(errors.str(),
              HasSubstr(R"(DivideByZero: exp = "1450 / tank_vl.layer3.V", val = "1450, 0")"));
  // The unit logs in marked-up text. Closing tags, # references and character entities must all be
  // gone by the time a user reads it.
  EXPECT_THAT(errors.str(), Not(ContainsRegex("</|#|&[a-z]+;")));
}

TEST(SizeTanks, ExplainsWhatIsWrongWithASetting) {
  // One byte more than the limit of 16383 that the message quotes. The string has a name of its
  // own because the table below keeps only a pointer into it.
  const std::string too_long = "tank_vl.tud_hr.tableName=" + std::string(16384, 'x');
  // The first cases fail on the text of the setting or on the variable it names, the last ones on
  // what the unit makes of a well-formed value. A double ends near 1.8e308 and its smallest size
  // is near 4.9e-324, so 2e308 overflows and 1e-400 underflows. With a radius of 3.3, the layers
  // leave an inner radius of about 2.98, a sphere of about 111 m3 for a volume of 100, so
  // tank_vr.L would have to be negative.
  const std::pair<const char*, const char*> cases[] = {
      {"tank_vr.radius", "Expected name=value"},
      {"tank_vr.Radius=2", "no variable named \"tank_vr.Radius\""},
      {"tank_vr.L=2", "tank_vr.L is not a parameter"},
      {"tank_vr.radius=2,5", "tank_vr.radius must be a finite number, not \"2,5\""},
      {"tank_vr.radius=nan", "must be a finite number, not \"nan\"."},
      {"tank_vr.radius=1e-400", "not \"1e-400\", as it underflows: its size is below that of the"},
      {"tank_vr.radius=-1e-99999", "as it underflows"},
      {"tank_vr.radius=+2e308", "not \"+2e308\", as it overflows: its size is above that of the"},
      {"tank_vr.radius=-1e99999", "as it overflows"},
      {"tank_vr.tud_hr.smoothness=1.5", "must be a whole number"},
      {"tank_vr.thinWallVolume=yes", "must be true or false"},
      {too_long.c_str(),
       "\n  Error setting string variable = tank_vl.tud_hr.tableName: it is longer than the "
       "limit = 16383 bytes"},
      {"tank_vr.radius=3.3", "tank_vr.L"},
      {"tank_ml.V_i=1", "\n  Out of bounds for variable tank_ml.massHydRemaining\n"},
      {"tank_vl.p_filling=1000",
       "tank_vl.p_filling = 1000 Pa, but it must be at least 7902.541 Pa with condition "
       "expression condition = \"tank_vl.p_filling >= 7902.541\""},
  };
  for (const auto& [setting, explanation] : cases) {
    const std::string message = failure_of(TARNWICK_ARCHIVE, setting);
    EXPECT_THAT(message, HasSubstr(explanation));
    // Holds for every case, so a new kind of message from the unit must lose its markup and its
    // list of residuals as well.
    EXPECT_THAT(message, Not(ContainsRegex("</|#|&[a-z]+;|Residuals:")));
  }
}

// The parameters come with the units, defaults and limits that the README gives.
TEST(SizeTanks, TellsItsUsageAndEveryParameterOnRequest) {
  const host::Unit unit(TARNWICK_ARCHIVE);
  for (const std::string_view request : {"--help", "-h"}) {
    // The request follows a volume that no tank can have. Status 0 and an empty error stream show
    // that help is given without trying the settings.
    const std::string_view settings[] = {"tank_vl.V=-1", request};
    std::ostringstream out;
    std::ostringstream errors;
    EXPECT_EQ(host::size_tanks(TARNWICK_ARCHIVE, settings, out, errors), 0);
    EXPECT_EQ(errors.str(), "");
    const std::string help = out.str();
    EXPECT_THAT(help, testing::StartsWith("Usage: scripts/size-tanks [name=value ...]\n"));
    EXPECT_THAT(help, HasSubstr("\n  p_filling [Pa], default 163500\n      Filling pressure."));
    EXPECT_THAT(help, HasSubstr("It must be at least 7902.541 Pa and below 1283787.8 Pa"));
    EXPECT_THAT(help, HasSubstr("\n  length [m], default 5.29\n"));
    // A default that differs between tanks is listed once per group of tanks that share it.
    EXPECT_THAT(help, HasSubstr("\n  massHyd [kg], default 5969 in tank_vl, tank_vr; 6000 in "
                                "tank_ml, tank_mr\n"));
    EXPECT_THAT(help, HasSubstr("\n      tank_ml, tank_mr: Available hydrogen mass; sizes tank_ml "
                                "and tank_mr only. It must be above 0 kg\n"));
    EXPECT_THAT(help, HasSubstr("\n  T_ambient [K], default 288.15\n"));
    EXPECT_THAT(help, HasSubstr("It must be above 66.87608614187242 K"));
    EXPECT_THAT(help, HasSubstr("\n  useRange40to75, default true\n"));
    EXPECT_THAT(help, HasSubstr("\n  _log_level, default 3\n"));
    for (const host::Variable& variable : unit.description().variables()) {
      if (!variable.is_parameter()) continue;
      // Help lists a tank parameter once for all tanks, so the part up to the first dot is cut:
      // tank_vr.radius is looked up as radius, and tank_vl.tud_hr.tableName as tud_hr.tableName.
      const std::string name = variable.name.starts_with("tank_")
                                   ? variable.name.substr(variable.name.find('.') + 1)
                                   : variable.name;
      // The space or comma after the name keeps a longer name with the same beginning from passing
      // for it.
      EXPECT_THAT(help, ContainsRegex("\n  " + name + "[ ,]")) << variable.name;
    }
  }
}

// The script builds the unit the first time, which takes minutes, so it shows the build's
// progress then, and keeps a later build quiet. Here a stand-in for cmake builds in an instant.
TEST(SizeTanks, TheScriptShowsTheProgressOfTheFirstBuild) {
  namespace fs = std::filesystem;
  // The script runs on a copy in a tree of its own, so the real build directory is neither used
  // nor changed.
  const TemporaryDirectory tree;
  fs::create_directories(tree.path() / "scripts");
  fs::create_directories(tree.path() / "tools");
  fs::copy_file(TARNWICK_SIZE_TANKS_SCRIPT, tree.path() / "scripts/size-tanks");
  const auto executable = [&](const std::string& name, const std::string& script) {
    tree.write(name, "#!/usr/bin/env bash\n" + script);
    fs::permissions(tree.path_of(name), fs::perms::owner_all);
  };
  executable("scripts/setup", "");
  // Called without --build, it only leaves a build.ninja. Called with it, it prints one line of
  // progress and creates the archive and a size_tanks that echoes its arguments, which is how the
  // test sees what the script passes on.
  executable("tools/cmake",
             "[[ $1 == --build ]] || { touch build/build.ninja; exit; }\n"
             "echo '[1/2] Building CXX object model/filling.cpp.o'\n"
             "mkdir -p build/host && touch build/Tarnwick.fmu\n"
             "printf '#!/usr/bin/env bash\\necho sized \"$@\"\\n' >build/host/size_tanks\n"
             "chmod +x build/host/size_tanks\n");
  fs::create_directories(tree.path() / "build");
  const auto run = [&] {
    const std::string command = "cd '" + tree.path().string() + "' && PATH=\"$PWD/tools:$PATH\" " +
                                "scripts/size-tanks tank_vl.V=1 >out 2>errors";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(tree.read("out"), "sized build/Tarnwick.fmu tank_vl.V=1\n");
    return tree.read("errors");
  };
  // The order of the two runs matters: the second finds the archive and program that the first one
  // built, and has to be silent.
  EXPECT_EQ(run(), "Building Tarnwick.fmu\n[1/2] Building CXX object model/filling.cpp.o\n");
  EXPECT_EQ(run(), "");
}

TEST(SizeTanks, RefusesAnArchiveThatIsUnusableOrUnsafe) {
  const TemporaryDirectory directory;
  const std::string archive = directory.path_of("unit.fmu");
  // Nothing has been written at this path yet.
  EXPECT_THAT(failure_of(archive), HasSubstr("Cannot read the archive"));

  write_zip(archive, {{"modelDescription.xml", "<fmiModelDescription/>"}});
  EXPECT_THAT(failure_of(archive), HasSubstr("does not describe a model-exchange unit"));
  std::string bytes = directory.read("unit.fmu");
  // The entry is stored uncompressed, so its text can be found in the archive's bytes. The
  // replacement has the same length, which keeps all offsets valid and leaves only the checksum
  // wrong.
  directory.write("unit.fmu", bytes.replace(bytes.find("<fmi"), 4, "<FMI"));
  EXPECT_THAT(failure_of(archive), HasSubstr("modelDescription.xml is damaged"));

  const std::string outside = directory.path_of("escaped");
  // One name is an absolute path, the other climbs out with parent steps to reach the same file.
  // That file must not exist afterwards, so the refusal has to come before the entry is written.
  for (const std::string& name : {outside, "a/../../../../../../../.." + outside}) {
    EXPECT_THAT(failure_of(write_zip(archive, {{name, "text"}})), HasSubstr("leads out of"));
    EXPECT_FALSE(std::filesystem::exists(outside));
  }
}

TEST(ReadableLog, HasNamesForReferencesAndNoMarkup) {
  const host::Unit unit(TARNWICK_ARCHIVE);
  // A doubled # stands for a single one, so ##r1## stays text, while #r537# is a reference and
  // becomes tank_vr.L. The encoded line break turns into a space and the padded number is
  // shortened to -0.25.
  EXPECT_EQ(host::readable(R"(  <Node category="error">Item ##r1##&##10;&lt;low&gt; )"
                           R"(<value name="variable">"#r537#"</value>, )"
                           R"(<value name="x">       -2.5000000000000000E-01</value></Node>)",
                           unit.description()),
            "Item #r1# <low> variable = tank_vr.L, x = -0.25");
}

}  // namespace
}  // namespace tarnwick::test

// The size-tanks program: its table, and what it tells a user who asks for something impossible.
#include "host/size_tanks.h"

#include <gmock/gmock.h>

#include <sstream>

#include "host/readable_log.h"
#include "tests/harness/temporary_directory.h"
#include "tests/harness/zip_writer.h"

namespace tarnwick::test {
namespace {

using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

std::string failure_of(const std::string& archive, std::string_view setting = "tank_vl.V=1") {
  std::ostringstream out;
  std::ostringstream errors;
  EXPECT_EQ(host::size_tanks(archive, {&setting, 1}, out, errors), 1);
  EXPECT_EQ(out.str(), "");
  return errors.str();
}

TEST(SizeTanks, PrintsTheResultsOfTheSettingsSideBySide) {
  const std::string_view settings[] = {"tank_vl.V=5e1", "tank_vr.neglectThickness=true",
                                       "tank_ml.tud_hr.tableName=any", "_log_level=6"};
  std::ostringstream out;
  std::ostringstream errors;
  EXPECT_EQ(host::size_tanks(TARNWICK_ARCHIVE, settings, out, errors), 0);
  EXPECT_EQ(errors.str(), "");
  EXPECT_THAT(out.str(), ContainsRegex("tank_vl +tank_vr +tank_ml +tank_mr\n"));
  EXPECT_THAT(out.str(), ContainsRegex("V_inner +m3 +50 +100 +94.767186 +94.767186\n"));
  EXPECT_THAT(out.str(), ContainsRegex("r_inner +m +[0-9.]+ +2.2 +1.9545572 +1.8856845\n"));
}

TEST(SizeTanks, PrintsTheUnitsWarningsBesideTheResults) {
  const std::string_view setting = "tank_vl.thickness_ext=0";
  std::ostringstream out;
  std::ostringstream errors;
  EXPECT_EQ(host::size_tanks(TARNWICK_ARCHIVE, {&setting, 1}, out, errors), 0);
  EXPECT_THAT(out.str(), ContainsRegex("gravimetricRatio +1 +[0-9.]+ +0.6436461 "));
  EXPECT_THAT(errors.str(), testing::StartsWith("size-tanks: The unit warns:\n  "));
  EXPECT_THAT(errors.str(),
              HasSubstr(R"(DivideByZero: exp = "1450 / tank_vl.layer3.V", val = "1450, 0")"));
  EXPECT_THAT(errors.str(), Not(ContainsRegex("</|#|&[a-z]+;")));
}

TEST(SizeTanks, ExplainsWhatIsWrongWithASetting) {
  const std::pair<const char*, const char*> cases[] = {
      {"--help", "Expected name=value"},
      {"tank_vr.Radius=2", "no variable named \"tank_vr.Radius\""},
      {"tank_vr.L=2", "tank_vr.L is not a parameter"},
      {"tank_vr.radius=2,5", "tank_vr.radius must be a finite number, not \"2,5\""},
      {"tank_vr.radius=nan", "must be a finite number"},
      {"tank_vr.tud_hr.smoothness=1.5", "must be a whole number"},
      {"tank_vr.thinWallVolume=yes", "must be true or false"},
      {"tank_vr.radius=3.3", "tank_vr.L"},
      {"tank_ml.V_i=1", "\n  Out of bounds for variable tank_ml.massHydRemaining\n"},
      {"tank_vl.p_filling=1000",
       "tank_vl.p_filling = 1000 Pa, but it must be at least 7902.541 Pa with condition "
       "expression condition = \"tank_vl.p_filling >= 7902.541\""},
  };
  for (const auto& [setting, explanation] : cases) {
    const std::string message = failure_of(TARNWICK_ARCHIVE, setting);
    EXPECT_THAT(message, HasSubstr(explanation));
    EXPECT_THAT(message, Not(ContainsRegex("</|#|&[a-z]+;|Residuals:")));
  }
}

TEST(SizeTanks, RefusesAnArchiveThatIsUnusableOrUnsafe) {
  const TemporaryDirectory directory;
  const std::string archive = directory.path_of("unit.fmu");
  EXPECT_THAT(failure_of(archive), HasSubstr("Cannot read the archive"));

  write_zip(archive, {{"modelDescription.xml", "<fmiModelDescription/>"}});
  EXPECT_THAT(failure_of(archive), HasSubstr("does not describe a model-exchange unit"));
  std::string bytes = directory.read("unit.fmu");
  directory.write("unit.fmu", bytes.replace(bytes.find("<fmi"), 4, "<FMI"));
  EXPECT_THAT(failure_of(archive), HasSubstr("modelDescription.xml is damaged"));

  const std::string outside = directory.path_of("escaped");
  for (const std::string& name : {outside, "a/../../../../../../../.." + outside}) {
    EXPECT_THAT(failure_of(write_zip(archive, {{name, "text"}})), HasSubstr("leads out of"));
    EXPECT_FALSE(std::filesystem::exists(outside));
  }
}

TEST(ReadableLog, HasNamesForReferencesAndNoMarkup) {
  const host::Unit unit(TARNWICK_ARCHIVE);
  EXPECT_EQ(host::readable(R"(  <Node category="error">Item ##r1##&##10;&lt;low&gt; )"
                           R"(<value name="variable">"#r537#"</value>, )"
                           R"(<value name="x">       -2.5000000000000000E-01</value></Node>)",
                           unit.description()),
            "Item #r1# <low> variable = tank_vr.L, x = -0.25");
}

}  // namespace
}  // namespace tarnwick::test

// What reaches the importer's logger at each log level, as the README states it: up to 2 only
// errors, from 3 warnings too, from 4 information.
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/instance.h"

namespace tarnwick::test {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::Field;
using testing::HasSubstr;

// Designs that fail, and the reason that the log gives for each.
struct FailedDesign {
  const char* parameter;
  double value;
  const char* reason;
};
constexpr FailedDesign kFailedDesigns[] = {
    {"tank_vl.p_max", 1e5,
     "tank_vl.p_max = 1e+05 Pa, but it must be at least tank_vl.p_filling = 163500 Pa"},
    // Within its limit, but it scales the table's densities to equal values, so that the table
    // does not load: its own check says why.
    {"tank_vl.tableScaleRow", 5e-324, "NOT IN STRICT monotonically increasing order"},
};

// How an importer chooses the level of an instance.
struct Setting {
  std::string name;
  int level;
  std::function<void(const host::Unit&, host::Instance&)> before_setup;
  std::function<void(const host::Unit&, host::Instance&)> after_setup;
};

std::vector<Setting> settings() {
  std::vector<Setting> all;
  for (int level = 0; level <= 6; ++level) {
    all.push_back({"_log_level " + std::to_string(level),
                   level,
                   [level](const host::Unit&, host::Instance& instance) {
                     instance.set("_log_level", level);
                   },
                   {}});
  }
  // Categories take effect once fmi2SetupExperiment has read the option.
  for (const auto& [categories, level] : {std::pair<std::vector<fmi2String>, int>{{}, 0},
                                          {{"logLevel2"}, 2},
                                          {{"logLevel1", "logLevel3"}, 3},
                                          {{"logLevel4"}, 4}}) {
    all.push_back({"fmi2SetDebugLogging with " + std::to_string(categories.size()) +
                       " categories up to " + std::to_string(level),
                   level,
                   {},
                   [categories](const host::Unit& unit, host::Instance& instance) {
                     ASSERT_EQ(unit.fmi().SetDebugLogging(instance.component(), fmi2True,
                                                          categories.size(), categories.data()),
                               fmi2OK);
                   }});
  }
  return all;
}

// All that the logger got for the first instance of a fresh copy of the unit, which instantiates
// it, changes one parameter and initializes it.
std::vector<host::LogLine> log_of(const Setting& setting, const char* parameter, double value) {
  const host::Unit unit(TARNWICK_ARCHIVE);  // A copy reads its workbooks, and tells so, only once.
  host::Instance instance(unit);
  instance.set(parameter, value);
  if (setting.before_setup) setting.before_setup(unit, instance);
  const host::FmiFunctions& fmi = unit.fmi();
  EXPECT_EQ(fmi.SetupExperiment(instance.component(), fmi2False, 0, 0, fmi2False, 0), fmi2OK);
  if (setting.after_setup) setting.after_setup(unit, instance);
  if (fmi.EnterInitializationMode(instance.component()) == fmi2OK) {
    EXPECT_EQ(fmi.ExitInitializationMode(instance.component()), fmi2OK);
  }
  return instance.log();
}

bool has_status(const std::vector<host::LogLine>& log, fmi2Status status) {
  return std::ranges::find(log, status, &host::LogLine::status) != log.end();
}

TEST(Logging, EachLevelPassesErrorsAlwaysWarningsFrom3AndInformationFrom4) {
  for (const Setting& setting : settings()) {
    SCOPED_TRACE(setting.name);
    // The reason why a design fails is an error.
    for (const auto& [parameter, value, reason] : kFailedDesigns) {
      SCOPED_TRACE(parameter);
      const std::vector<host::LogLine> log = log_of(setting, parameter, value);
      EXPECT_THAT(log, Contains(AllOf(Field(&host::LogLine::status, fmi2Error),
                                      Field(&host::LogLine::text, HasSubstr(reason)))));
      EXPECT_FALSE(setting.level < 3 && has_status(log, fmi2Warning));
      EXPECT_EQ(has_status(log, fmi2OK), setting.level >= 4);
    }
    // A sound design is silent below the level of information.
    EXPECT_EQ(log_of(setting, "tank_vl.V", 100).empty(), setting.level < 4);
    // A layer of no thickness divides by zero, with a warning.
    const std::vector<host::LogLine> warned = log_of(setting, "tank_vl.thickness_ins", 0);
    EXPECT_EQ(has_status(warned, fmi2Warning), setting.level >= 3);
    EXPECT_EQ(has_status(warned, fmi2OK), setting.level >= 4);
  }
}

}  // namespace
}  // namespace tarnwick::test

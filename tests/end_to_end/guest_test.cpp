// The unit does its host no harm, and gives the same results whatever else the host does.
#include <expat.h>
#include <gmock/gmock.h>

#include <cstdarg>
#include <cstdlib>
#include <future>
#include <latch>
#include <limits>

#include "host/readable_log.h"
#include "tests/end_to_end/footprint.h"
#include "tests/harness/decimal_comma.h"
#include "tests/harness/hidden_function.h"
#include "tests/harness/temporary_directory.h"
#include "tests/harness/unwritten_pipe.h"

namespace tarnwick::test {
namespace {

namespace fs = std::filesystem;

constexpr int kMostDetailedLogLevel = 8;

// The outcomes of all designs, each from an instance of its own.
std::vector<Outcome> outcomes(const host::Unit& unit, const fs::path& resources) {
  std::vector<Outcome> all;
  for (const Design& design : kDesigns) {
    host::Instance instance(unit, resources);
    all.push_back(outcome_of(unit, instance, design));
    EXPECT_EQ(all.back().empty(), design.status != fmi2OK) << design;
  }
  return all;
}

// Empty for a well-formed document. Expat checks entities, characters and encoding too, which the
// parser that reads the workbooks lets pass.
std::string xml_error_in(const std::string& text) {
  const Handle<XML_ParserStruct, XML_ParserFree> parser(XML_ParserCreate(nullptr));
  if (XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE)) return {};
  return "line " + std::to_string(XML_GetCurrentLineNumber(parser.get())) + ": " +
         XML_ErrorString(XML_GetErrorCode(parser.get()));
}

void ignore_log(fmi2ComponentEnvironment, fmi2String, fmi2Status, fmi2String, fmi2String, ...) {}

// An instance that keeps nothing of its log, from a resource URI as given.
class QuietInstance {
 public:
  QuietInstance(const host::Unit& unit, const std::string& uri)
      : fmi_(unit.fmi()),
        c_(fmi_.Instantiate("tanks", fmi2ModelExchange, unit.description().guid().c_str(),
                            uri.c_str(), &kCallbacks, fmi2False, fmi2True)) {}
  QuietInstance(const QuietInstance&) = delete;
  QuietInstance& operator=(const QuietInstance&) = delete;
  ~QuietInstance() { fmi_.FreeInstance(c_); }

  fmi2Component c() const { return c_; }

 private:
  static constexpr fmi2CallbackFunctions kCallbacks{ignore_log, std::calloc, std::free, nullptr,
                                                    nullptr};
  const host::FmiFunctions& fmi_;
  fmi2Component c_;
};

class Guest : public testing::Test {
 protected:
  // The unit writes its log file into the working directory.
  Guest() { fs::current_path(scratch.path()); }
  ~Guest() override { fs::current_path(first_directory); }

  static void log_to_file(host::Instance& instance, int level) {
    instance.set("_log_level", level);
    instance.set("_runtime_log_to_file", 1);
  }

  // Takes away the file of an instance with the default name.
  std::string take_log_file() const {
    std::string text = scratch.read("Tarnwick_tanks.xml");
    fs::remove("Tarnwick_tanks.xml");
    return text;
  }

  const fs::path first_directory = fs::current_path();
  const TemporaryDirectory scratch;
  const host::Unit unit{TARNWICK_ARCHIVE};
  const std::vector<Outcome> expected = outcomes(unit, unit.resources());
};

TEST_F(Guest, FreeingAnInstanceGivesEverythingBack) {
  expect_no_growth([&](const Design& design) {
    host::Instance instance(unit);
    log_to_file(instance, 3);
    EXPECT_EQ(size(instance, design), design.status) << design;
  });
}

TEST_F(Guest, ResettingAnInstanceDoesNotMakeItGrow) {
  host::Instance instance(unit);
  expect_no_growth([&](const Design& design) {
    log_to_file(instance, 3);
    EXPECT_EQ(size(instance, design), design.status) << design;
    EXPECT_EQ(instance.reset(), fmi2OK);
  });
}

// As an importer does that reads every image into the one state that it keeps.
TEST_F(Guest, ReadingAStateIntoAnExistingOneDoesNotMakeItGrow) {
  const host::FmiFunctions& fmi = unit.fmi();
  const QuietInstance instance(unit, "file://" + unit.resources().string());
  fmi2Component c = instance.c();
  fmi2FMUstate state = nullptr;
  std::size_t size = 0;
  ASSERT_EQ(fmi.GetFMUstate(c, &state), fmi2OK);
  ASSERT_EQ(fmi.SerializedFMUstateSize(c, state, &size), fmi2OK);
  std::vector<fmi2Byte> image(size);
  ASSERT_EQ(fmi.SerializeFMUstate(c, state, image.data(), size), fmi2OK);
  const fmi2FMUstate given = state;
  expect_no_growth([&](const Design&) {
    EXPECT_EQ(fmi.DeSerializeFMUstate(c, image.data(), image.size(), &state), fmi2OK);
  });
  EXPECT_EQ(state, given);
  EXPECT_EQ(fmi.FreeFMUstate(c, &state), fmi2OK);
}

TEST_F(Guest, EightThreadsGetTheResultsOfOne) {
  constexpr std::size_t kThreads = 8;
  // In a fresh copy the threads also meet at whatever the library does only once.
  const host::Unit shared(TARNWICK_ARCHIVE);
  std::latch start(kThreads);
  const auto sweep = [&](std::size_t thread) {
    start.arrive_and_wait();
    host::Instance instance(shared, shared.resources(), std::to_string(thread).c_str());
    for (std::size_t round = 0; round < 2 * kDesigns.size(); ++round) {
      const std::size_t k = (thread + round) % kDesigns.size();
      log_to_file(instance, static_cast<int>(thread));
      EXPECT_EQ(outcome_of(shared, instance, kDesigns[k]), expected[k]) << kDesigns[k];
      EXPECT_EQ(instance.reset(), fmi2OK);
    }
  };
  std::vector<std::future<void>> sweeps;
  for (std::size_t thread = 0; thread < kThreads; ++thread) {
    sweeps.push_back(std::async(std::launch::async, sweep, thread));
  }
  for (std::future<void>& running : sweeps) running.get();
}

TEST_F(Guest, ADecimalCommaChangesNeitherResultsNorLogAndStaysInForce) {
  const auto detailed_log = [&] {
    {
      const host::Unit fresh(TARNWICK_ARCHIVE);  // Some messages come only once from each copy.
      host::Instance instance(fresh, unit.resources());
      log_to_file(instance, kMostDetailedLogLevel);
      size(instance, kDesigns[1]);
    }
    return take_log_file();
  };
  const std::string log_with_points = detailed_log();

  const DecimalCommaLocale locale;
  const host::Unit loaded_later(TARNWICK_ARCHIVE);
  EXPECT_EQ(outcomes(loaded_later, loaded_later.resources()), expected);
  EXPECT_EQ(detailed_log(), log_with_points);
  EXPECT_EQ(std::to_string(0.5), "0,500000");
}

TEST_F(Guest, TheResourcePathMayHoldBlanksSignsAndAnyLetters) {
  const fs::path resources = scratch.path() / "Größe 100% <H₂> & $HOME #1" / "水素 tanks";
  fs::create_directories(resources);
  fs::copy(unit.resources(), resources, fs::copy_options::recursive);
  EXPECT_EQ(outcomes(unit, resources), expected);

  // Such a path reaches the log when a workbook is missing.
  fs::remove_all(resources / "0");
  {
    host::Instance instance(unit, resources);
    log_to_file(instance, 3);
    EXPECT_EQ(instance.initialize(), fmi2Error);
  }
  const std::string log = take_log_file();
  EXPECT_THAT(log, testing::HasSubstr("水素 tanks"));
  EXPECT_EQ(xml_error_in(log), "");
}

// What importers make of a directory: with or without the authority, which may name the machine.
TEST_F(Guest, EveryFormOfALocalFileUriFindsTheResources) {
  const host::FmiFunctions& fmi = unit.fmi();
  const std::string path = fs::absolute(unit.resources()).string();
  for (const std::string& uri : {"file:" + path, "file:" + path + "/", "file://localhost" + path,
                                 "FILE://" + path, "File://LocalHost" + path + "/"}) {
    const QuietInstance instance(unit, uri);
    ASSERT_NE(instance.c(), nullptr) << uri;
    EXPECT_EQ(fmi.SetupExperiment(instance.c(), fmi2False, 0.0, 0.0, fmi2False, 0.0), fmi2OK);
    EXPECT_EQ(fmi.EnterInitializationMode(instance.c()), fmi2OK) << uri;
  }
}

// As when a workbook has been replaced by a pipe that no one writes to.
TEST_F(Guest, AResourceThatIsAPipeFailsInitializationAtOnceAndIsNamed) {
  const fs::path resources = scratch.path() / "resources";
  fs::copy(unit.resources(), resources, fs::copy_options::recursive);
  const fs::path workbook = resources / "0" / "UnitDormancy-40to75.xlsx";
  fs::remove(workbook);
  const UnwrittenPipe pipe(workbook);
  host::Instance instance(unit, resources);
  EXPECT_FALSE(pipe.is_waited_for_by([&] { EXPECT_EQ(instance.initialize(), fmi2Error); }));
  EXPECT_TRUE(std::ranges::any_of(instance.log(), [&](const host::LogLine& line) {
    return line.status == fmi2Error && line.text.find(pipe.path()) != std::string::npos;
  }));
}

TEST_F(Guest, AStringIsKeptWholeOrRefusedWithItsNameAndTheLimit) {
  constexpr std::size_t kLongest = 16383;
  constexpr const char* kName = "tank_vl.tud_hr.tableName";
  host::Instance instance(unit);
  const std::string longest(kLongest, 'x');
  EXPECT_EQ(instance.set_string(kName, longest), fmi2OK);
  EXPECT_EQ(instance.get_string(kName), longest);
  EXPECT_EQ(instance.set_string(kName, std::string(kLongest + 1, 'y')), fmi2Error);
  EXPECT_EQ(instance.get_string(kName), longest);
  const std::vector<std::string> problems = host::problems_in(instance.log(), unit.description());
  EXPECT_THAT(problems,
              testing::Contains(testing::AllOf(testing::HasSubstr(kName),
                                               testing::HasSubstr(std::to_string(kLongest)))));
}

// Without a stop time there is none; a time or tolerance that is no number is refused, and so
// is initialization until an experiment that can be run has been set up.
TEST_F(Guest, TimesAndTolerancesAreRefusedOnlyWhereNoExperimentCanUseThem) {
  const host::FmiFunctions& fmi = unit.fmi();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  host::Instance instance(unit);
  fmi2Component c = instance.component();
  EXPECT_EQ(fmi.SetupExperiment(c, fmi2True, kNaN, 0.0, fmi2False, 0.0), fmi2Error);
  EXPECT_EQ(fmi.SetupExperiment(c, fmi2False, 0.0, 2.0, fmi2True, 1.0), fmi2Error);
  EXPECT_EQ(fmi.EnterInitializationMode(c), fmi2Error);
  EXPECT_EQ(instance.initialize(), fmi2OK);  // Sets up an experiment without stop time.
  EXPECT_EQ(fmi.SetTime(c, 1e21), fmi2OK);
  EXPECT_EQ(fmi.SetTime(c, kNaN), fmi2Error);
  EXPECT_EQ(fmi.SetTime(c, -std::numeric_limits<double>::infinity()), fmi2Error);
  EXPECT_EQ(instance.get("tank_vl.V_inner"), 100.0);
}

// A path in Latin-1, as an older system names its directories, reaches the log when a workbook is
// missing. The importer gets its bytes as they are; the file stays well-formed.
TEST_F(Guest, TheLogFileIsWellFormedWhateverBytesTheTextsHold) {
  const fs::path resources = scratch.path() /
                             "Gr\xF6\xDF"
                             "e \xB0"
                             "C";
  fs::create_directories(resources);
  fs::copy(unit.resources(), resources, fs::copy_options::recursive);
  fs::remove_all(resources / "0");
  {
    host::Instance instance(unit, resources);
    log_to_file(instance, 3);
    EXPECT_EQ(instance.initialize(), fmi2Error);
    EXPECT_THAT(instance.log(), testing::Contains(testing::Field(
                                    &host::LogLine::text, testing::HasSubstr(resources.string()))));
  }
  const std::string log = take_log_file();
  EXPECT_THAT(log, testing::HasSubstr("Gr\xEF\xBF\xBD\xEF\xBF\xBD"
                                      "e \xEF\xBF\xBD"
                                      "C"));
  EXPECT_EQ(xml_error_in(log), "");
}

TEST_F(Guest, AHostsOwnLapackIsNeverCalledAndABadArgumentReturns) {
  const Handle<void, dlclose> lapack(dlopen("liblapack.so.3", RTLD_NOW | RTLD_GLOBAL));
  ASSERT_TRUE(lapack) << dlerror();
  const host::Unit loaded_later(TARNWICK_ARCHIVE);
  EXPECT_EQ(outcomes(loaded_later, loaded_later.resources()), expected);

  const Handle<void, dlclose> library(dlopen(loaded_later.library_file().c_str(), RTLD_NOW));
  const auto factorize = reinterpret_cast<int (*)(double*, int*, int)>(hidden_function(
      library.get(), loaded_later.library_file(), "rte_linear_algebra_LU_factorize"));
  ASSERT_NE(factorize, nullptr);
  // The host's handler would end the process with status 0, which looks like a passed test.
  EXPECT_EXIT(std::_Exit(factorize(nullptr, nullptr, -1) == -1 ? 42 : 1),
              testing::ExitedWithCode(42), "DGETRF was called with an illegal value in argument 1");
}

TEST_F(Guest, EveryLogLevelGivesTheSameResultsAndAWellFormedFile) {
  for (int level = 0; level <= kMostDetailedLogLevel; ++level) {
    for (std::size_t k = 0; k < kDesigns.size(); ++k) {
      SCOPED_TRACE(testing::Message() << kDesigns[k] << " at log level " << level);
      {
        host::Instance instance(unit);
        log_to_file(instance, level);
        EXPECT_EQ(outcome_of(unit, instance, kDesigns[k]), expected[k]);
      }
      // The file is created with its first line, and a sound design is silent below level 4.
      const std::string log = take_log_file();
      if (log.empty() && level < 4 && kDesigns[k].status == fmi2OK) continue;
      EXPECT_EQ(xml_error_in(log), "");
    }
  }
}

TEST_F(Guest, TheLogFileOfASweepWithResetsIsWellFormed) {
  {
    host::Instance instance(unit);
    int level = kMostDetailedLogLevel;
    for (const Design& design : kDesigns) {
      ASSERT_EQ(instance.reset(), fmi2OK);
      log_to_file(instance, level--);
      EXPECT_EQ(size(instance, design), design.status) << design;
    }
  }
  EXPECT_EQ(xml_error_in(take_log_file()), "");
}

// An importer whose logger, once armed, sizes the first design in an instance of its own at each
// line.
struct VisitingImporter {
  static void log(fmi2ComponentEnvironment environment, fmi2String, fmi2Status, fmi2String,
                  fmi2String format, ...) {
    auto& self = *static_cast<VisitingImporter*>(environment);
    std::va_list values;
    va_start(values, format);
    char* text = nullptr;
    const int length = vasprintf(&text, format, values);
    va_end(values);
    if (length >= 0) self.log_text.append(text).push_back('\n');
    std::free(text);
    if (!self.armed) return;
    host::Instance visitor(self.unit, self.unit.resources(), "visitor");
    self.visitor_outcomes.push_back(outcome_of(self.unit, visitor, kDesigns[0]));
  }

  const host::Unit& unit;
  bool armed = false;
  std::string log_text;
  std::vector<Outcome> visitor_outcomes;
};

TEST_F(Guest, AnInstanceRunFromTheLoggerOfAnotherLeavesBothTheirOwn) {
  const host::FmiFunctions& fmi = unit.fmi();
  VisitingImporter importer{unit};
  const fmi2CallbackFunctions callbacks{VisitingImporter::log, std::calloc, std::free, nullptr,
                                        &importer};
  const std::string location = "file://" + unit.resources().string();
  fmi2Component c = fmi.Instantiate("tanks", fmi2ModelExchange, unit.description().guid().c_str(),
                                    location.c_str(), &callbacks, fmi2False, fmi2True);
  ASSERT_NE(c, nullptr);
  const auto set = [&](const char* name, double value) {
    return fmi.SetReal(c, &unit.description().variable(name).reference, 1, &value);
  };
  ASSERT_EQ(set("_log_level", 6), fmi2OK);
  ASSERT_EQ(set("tank_vl.p_filling", 5000), fmi2OK);  // Below the lowest filling pressure.
  ASSERT_EQ(fmi.SetupExperiment(c, fmi2False, 0.0, 0.0, fmi2False, 0.0), fmi2OK);
  importer.armed = true;
  testing::internal::CaptureStderr();
  EXPECT_EQ(fmi.EnterInitializationMode(c), fmi2Error);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  fmi.FreeInstance(c);

  EXPECT_THAT(
      importer.log_text,
      testing::HasSubstr("tank_vl.p_filling = 5000 Pa, but it must be at least 7902.541 Pa"));
  EXPECT_THAT(importer.log_text, testing::Not(testing::HasSubstr("Out of memory.")));
  EXPECT_THAT(importer.visitor_outcomes,
              testing::AllOf(testing::Not(testing::IsEmpty()), testing::Each(expected[0])));
}

}  // namespace
}  // namespace tarnwick::test

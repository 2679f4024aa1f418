// Creation, reset and release of a component, with every way in which they can fail.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "rte/instance/reports.h"
#include "tests/fmi2/slave_models.h"
#include "tests/harness/allocation_counter.h"
#include "tests/harness/temporary_directory.h"

namespace tarnwick::test {
namespace {

using testing::HasSubstr;

// The vessel with one of everything else that an instance allocates for.
TestModel furnished_vessel() {
  TestModel model = vessel({});
  // Gives the instance a string parameter, a string and an external object, so that the tests of
  // failing allocations and of leaks reach the code that handles them.
  model.n_string_parameters = model.n_strings = model.n_external_objects = 1;
  model.dependent_parameters = [](rte_t* rte) {
    rte_set_str(&rte_get_string_z(rte)[1], "a text that is too long to be stored in place");
    // Created only if there is none, because this function can run more than once for an instance,
    // and a second object would leak the first.
    if (rte->ext_objs[0] == nullptr) rte->ext_objs[0] = new int;
    return 0;
  };
  model.destruct_external_objects = [](rte_t* rte) {
    // The exchange leaves a null pointer behind. A second call then deletes nothing, and the
    // dependent parameters create a new object after a reset.
    delete static_cast<int*>(std::exchange(rte->ext_objs[0], nullptr));
    return 0;
  };
  return model;
}

// An importer that counts the blocks it has lent. `unit` supplies the model and keeps the log.
class LifeCycle : public testing::Test {
 protected:
  // The callbacks are plain function pointers and cannot capture the fixture, so the counts are
  // static and have to be set anew for each test.
  LifeCycle() {
    blocks_lent = 0;
    blocks_left = INT_MAX;
    functions.allocateMemory = [](std::size_t count, std::size_t size) -> void* {
      // With blocks_left = 2, two calls get a block and each later one gets null.
      if (blocks_left-- <= 0) return nullptr;
      ++blocks_lent;
      return std::calloc(count, size);
    };
    functions.freeMemory = [](void* memory) {
      // Counts the call whatever the pointer is, so the balance returns to 0 only if there are as
      // many calls to free as blocks lent.
      --blocks_lent;
      std::free(memory);
    };
    unit.log.reserve(1 << 16);  // The logger must not need memory itself.
  }

  // Runs after the body of each test, so a test that leaves a component unfreed fails here. The
  // component of `unit` itself does not disturb the count, because it was created with the
  // callbacks of `unit`.
  ~LifeCycle() override { EXPECT_EQ(blocks_lent, 0); }

  // The defaults form a valid call, so a test changes only the argument it is about. The log is
  // cleared first, so that a reason found in it belongs to this call.
  fmi2Component instantiate(fmi2Type type = fmi2ModelExchange, const char* name = "unit",
                            const char* guid = kTestGuid, const char* location = "file:///") {
    unit.log.clear();
    return fmi2_instantiate(name, type, guid, location, &functions, fmi2False, fmi2True);
  }

  // A refusal must also have given back each block that it borrowed on the way. The count is
  // shared, so no other component from `instantiate` may be alive here.
  void expect_refusal(fmi2Component c, const char* reason) const {
    EXPECT_EQ(c, nullptr) << reason;
    EXPECT_THAT(unit.log, HasSubstr(reason));
    EXPECT_EQ(blocks_lent, 0) << reason;
  }

  static inline int blocks_lent = 0;
  static inline int blocks_left = 0;
  TestUnit unit{furnished_vessel()};
  // Initialized from `unit`, which must therefore be declared before it. Being a copy, it can be
  // changed without touching the callbacks of `unit`.
  fmi2CallbackFunctions functions = unit.functions;
};

TEST_F(LifeCycle, BadArgumentsGiveNoInstanceAndAReason) {
  constexpr fmi2Type kType = fmi2ModelExchange;
  expect_refusal(instantiate(kType, nullptr), "are required");
  expect_refusal(instantiate(kType, "unit", nullptr), "are required");
  expect_refusal(instantiate(kType, "unit", kTestGuid, nullptr), "are required");
  expect_refusal(instantiate(kType, "unit", "another"), "ModelDescriptionFileInconsistency");
  // The two types have the values 0 and 1, so 2 is the first that names none.
  expect_refusal(instantiate(static_cast<fmi2Type>(2)), "Valid choices for fmuType");
  // The refused locations lack the scheme or the path, name another host or scheme, or hold an
  // incomplete percent escape. The one with %s%n also shows that the location is logged as text
  // and not taken as a format.
  for (const char* location :
       {"", "/a", "file:a", "file://", "file://host/a", "file://localhost", "file://u@localhost/a",
        "http:///a", "file:///a%", "file:///a%2", "file:///a%2g", "file:///%s%n", "file:/a%"}) {
    const std::string reason = "Invalid fmuResourceLocation <URI:" + std::string(location) + ">";
    expect_refusal(instantiate(kType, "unit", kTestGuid, location), reason.c_str());
  }

  functions.freeMemory = nullptr;
  expect_refusal(instantiate(), "Memory management functions");
  // Restores freeMemory, so that the logger is the only callback missing from the next call.
  functions = unit.functions;
  functions.logger = nullptr;
  // Without a logger no reason can be reported, which leaves only the null result to check.
  EXPECT_EQ(instantiate(), nullptr);
  EXPECT_EQ(fmi2_instantiate("unit", kType, kTestGuid, "file:///", nullptr, 0, 0), nullptr);
}

TEST_F(LifeCycle, AModelThatCannotStartGivesNoInstance) {
  // The function returns 0, so the failed assertion alone has to stop the instantiation.
  unit.model.start_values = [](rte_t*) {
    rte_assert_failed("no start", RTE_ASSERT_ERROR, "false");
    return 0;
  };
  expect_refusal(instantiate(), "SetStartValuesFailed");
  // The start values would still fail, but creation comes before them, and so its reason is the
  // one reported.
  unit.model.create = [](rte_t*) { return 1; };
  expect_refusal(instantiate(), "StructCreationFailure");
}

TEST_F(LifeCycle, AfterAFailedResetTheComponentCanOnlyBeFreed) {
  for (const fmi2Type type : {fmi2ModelExchange, fmi2CoSimulation}) {
    // The pass before has replaced the start values with failing ones, with which no instance
    // could be created.
    unit.model = furnished_vessel();
    fmi2Component c = instantiate(type);
    ASSERT_EQ(fmi2_enter_initialization_mode(c), fmi2OK);
    unit.model.start_values = [](rte_t*) { return 1; };
    EXPECT_EQ(fmi2_reset(c), fmi2Error);

    double value = 0.0;
    // From here on each call must be refused, a second reset included; only freeing the component
    // is left, and the fixture then checks that its blocks came back.
    EXPECT_EQ(fmi2_get_real(c, &kFirstParameter, 1, &value), fmi2Error);
    EXPECT_EQ(fmi2_enter_initialization_mode(c), fmi2Error);
    EXPECT_EQ(fmi2_terminate(c), fmi2Error);
    EXPECT_EQ(fmi2_reset(c), fmi2Error);
    EXPECT_THAT(unit.log, HasSubstr("can only be freed"));
    fmi2_free_instance(c);
  }
}

TEST_F(LifeCycle, TheImporterMayRefuseAnyBlock) {
  for (const fmi2Type type : {fmi2ModelExchange, fmi2CoSimulation}) {
    fmi2Component c = nullptr;
    // Grants one block more in each pass until an instance is created. If it takes three blocks,
    // the passes with 0, 1 and 2 fail, and the one with 3 ends the loop.
    for (int allowed = 0; c == nullptr; ++allowed) {
      ASSERT_EQ(blocks_lent, 0);
      // Ends the test if instantiation goes on failing however many blocks it gets.
      ASSERT_LT(allowed, 100);
      blocks_left = allowed;
      c = instantiate(type);
    }
    fmi2_free_instance(c);
  }
}

// The sanitizers look for leaks on the heap.
TEST_F(LifeCycle, TheHeapMayRunOutAtAnyAllocation) {
  for (const fmi2Type type : {fmi2ModelExchange, fmi2CoSimulation}) {
    const auto run = [&] {
      fmi2Component c = instantiate(type);
      // Reported like a failure of a later call, so that the loop below can expect fmi2Error
      // wherever the memory runs out.
      if (c == nullptr) return fmi2Error;
      fmi2Status status = fmi2_setup_experiment(c, fmi2False, 0.0, 0.0, fmi2False, 0.0);
      if (status == fmi2OK) status = fmi2_enter_initialization_mode(c);
      if (status == fmi2OK) status = fmi2_exit_initialization_mode(c);
      if (status == fmi2OK) status = fmi2_reset(c);
      // Reached after a failed call too, so a run that breaks off halfway still has to give
      // everything back.
      fmi2_free_instance(c);
      return status;
    };
    const auto run_with = [&](std::size_t allowed) {
      // Lasts until `run` has returned, and so covers the release of the component as well.
      const MemoryShortage shortage(allowed);
      return run();
    };
    const std::size_t needed = allocations_in(run);
    // Confirms that the count is repeatable. Otherwise the failures below could not be put down to
    // the one allocation that was refused.
    ASSERT_EQ(run_with(needed), fmi2OK);
    for (std::size_t allowed = 0; allowed < needed; ++allowed) {
      // An fmi2OK here would mean that a refused allocation went unnoticed.
      ASSERT_EQ(run_with(allowed), fmi2Error) << allowed << " of " << needed;
      ASSERT_EQ(blocks_lent, 0) << allowed;
    }
  }
}

TEST(ResourceLocation, IsAnyLocalFileUriDecodedAndLosesOneTrailingSeparator) {
  // The escapes are decoded before the separator is removed: /a%2F becomes /a/ and then /a. Only
  // one separator goes, so /a// keeps one, and a backslash counts as a separator too. Scheme and
  // host match in any case of letters.
  for (const auto& [uri, path] : {std::pair{"file:///", ""},
                                  {"file:///a%20b/r%C3%a9s/", "/a b/r\xC3\xA9s"},
                                  {"file:///a//", "/a/"},
                                  {"file://\\a\\", "\\a"},
                                  {"file:/a%20b/", "/a b"},
                                  {"file:/", ""},
                                  {"file://localhost/a/b", "/a/b"},
                                  {"FILE:///a", "/a"},
                                  {"File://LocalHost/a%2F", "/a"}}) {
    const TestUnit unit({}, fmi2ModelExchange, uri);
    ASSERT_NE(unit.c(), nullptr) << uri;
    EXPECT_STREQ(unit.rte()->resource_location, path);
  }
}

TEST(Reset, RestoresStartValuesModeStopTimeAndLogging) {
  TestUnit unit(furnished_vessel());
  ASSERT_EQ(unit.set(kFirstParameter, 7.0), fmi2OK);
  ASSERT_EQ(fmi2_setup_experiment(unit.c(), fmi2False, 0.0, 0.0, fmi2True, 0.5), fmi2OK);
  ASSERT_EQ(unit.initialize(), fmi2OK);
  ASSERT_EQ(fmi2_set_debug_logging(unit.c(), fmi2False, 0, nullptr), fmi2OK);
  ASSERT_EQ(fmi2_terminate(unit.c()), fmi2OK);
  // Terminating has already destroyed the external object, so the reset must cope with finding
  // none.
  EXPECT_EQ(unit.rte()->ext_objs[0], nullptr);

  ASSERT_EQ(fmi2_reset(unit.c()), fmi2OK);
  EXPECT_EQ(unit.get(kFirstParameter), 1.0);
  // The start at 0.75 lies beyond the stop time 0.5 of the finished run and works only if that has
  // been forgotten.
  EXPECT_EQ(unit.initialize(0.75), fmi2OK);
  // The refusal is provoked for its message, which appears only if the reset has turned logging on
  // again.
  EXPECT_EQ(unit.set(0, 1.0), fmi2Error);
  EXPECT_THAT(unit.log, HasSubstr("Cannot set Real constant"));
}

TEST(Reset, LeavesTheLogFileOfTheFinishedRunAlone) {
  const TemporaryDirectory directory;
  const std::filesystem::path previous = std::filesystem::current_path();
  // The log file is created in the current directory, so the test moves to a temporary one and
  // goes back before reading the file.
  std::filesystem::current_path(directory.path());
  // The start values are set again by the reset, so this message is logged at the very moment when
  // a file opened anew could overwrite the old one.
  TestUnit unit({.start_values = [](rte_t* rte) {
    rte_log_node(rte->log.get(), logInfo, "StartUp", "Starting.");
    return 0;
  }});
  unit.set(get_option_index("_runtime_log_to_file"), 1.0);
  EXPECT_EQ(unit.initialize(), fmi2OK);
  unit.set(0, 1.0);
  EXPECT_EQ(fmi2_reset(unit.c()), fmi2OK);
  std::filesystem::current_path(previous);

  const std::filesystem::directory_iterator file(directory.path());
  // Nothing may be read through the iterator if the directory is empty.
  ASSERT_NE(file, std::filesystem::directory_iterator());
  EXPECT_THAT(directory.read(file->path().filename().string()), HasSubstr("Cannot set Real"));
}

TEST(DebugLogging, TakesTheHighestCategoryAndNamesOneThatIsUnknown) {
  TestUnit unit({});
  const rte_log_t* log = unit.rte()->log.get();
  const fmi2String categories[] = {"logLevel5", "logLevel3", "logLevel6", "%s%n", nullptr};
  // 256 is true as an fmi2Boolean, but its lowest byte is 0, so cutting it down to a byte would
  // turn logging off. Of levels 5 and 3 the higher counts, not the later.
  EXPECT_EQ(fmi2_set_debug_logging(unit.c(), 256, 2, categories), fmi2OK);
  EXPECT_EQ(log_level(log), 5);

  // One unknown name makes the whole call fail: neither the valid logLevel6 nor the request to
  // turn logging off takes effect, as the level and the passing information show below.
  EXPECT_EQ(fmi2_set_debug_logging(unit.c(), fmi2False, 4, categories), fmi2Error);
  EXPECT_THAT(unit.log, HasSubstr("The log category '%s%n' is not allowed"));
  EXPECT_EQ(fmi2_set_debug_logging(unit.c(), fmi2False, 1, &categories[4]), fmi2Error);
  EXPECT_EQ(fmi2_set_debug_logging(unit.c(), fmi2False, 1, nullptr), fmi2Error);
  EXPECT_EQ(log_level(log), 5);
  EXPECT_TRUE(log_passes(log, logInfo));

  // Without a category, only errors pass.
  EXPECT_EQ(fmi2_set_debug_logging(unit.c(), fmi2True, 0, nullptr), fmi2OK);
  EXPECT_TRUE(log_passes(log, logError));
  EXPECT_FALSE(log_passes(log, logWarning));
  EXPECT_EQ(fmi2_set_debug_logging(unit.c(), fmi2False, 3, categories), fmi2OK);
  EXPECT_FALSE(log_passes(log, logError));
}

// The choice lasts until the log level is taken from "_log_level" again, which lets warnings pass.
TEST(DebugLogging, LastsUntilTheLevelIsTakenFromTheOptionsAgain) {
  TestUnit unit({});
  const rte_log_t* log = unit.rte()->log.get();
  const auto errors_only = [&] {
    EXPECT_EQ(fmi2_set_debug_logging(unit.c(), fmi2True, 0, nullptr), fmi2OK);
    EXPECT_FALSE(log_passes(log, logWarning));
  };
  errors_only();
  // The first of three calls that take the level from the option again; restoring a state and
  // completing an integrator step are the others.
  ASSERT_EQ(fmi2_setup_experiment(unit.c(), fmi2False, 0, 0, fmi2False, 0), fmi2OK);
  EXPECT_TRUE(log_passes(log, logWarning));

  ASSERT_EQ(unit.initialize(), fmi2OK);
  fmi2FMUstate state = nullptr;
  ASSERT_EQ(fmi2_get_fmu_state(unit.c(), &state), fmi2OK);
  errors_only();
  EXPECT_EQ(fmi2_set_fmu_state(unit.c(), state), fmi2OK);
  EXPECT_TRUE(log_passes(log, logWarning));
  EXPECT_EQ(fmi2_free_fmu_state(unit.c(), &state), fmi2OK);

  errors_only();
  fmi2Boolean enter_event_mode = fmi2False;
  fmi2Boolean terminate = fmi2False;
  EXPECT_EQ(fmi2_completed_integrator_step(unit.c(), fmi2True, &enter_event_mode, &terminate),
            fmi2OK);
  EXPECT_TRUE(log_passes(log, logWarning));
}

// Logging off outlasts the level's return to "_log_level", and a reset goes back to the logging of
// the instantiation and to the level of "_log_level", which lets warnings pass and no information.
TEST(DebugLogging, IsUndoneByAReset) {
  TestUnit unit({});
  // Asks the unit for its log each time, so it does not depend on a reset keeping the same one.
  const auto passes = [&unit](rte_log_category_t c) {
    return log_passes(unit.rte()->log.get(), c);
  };
  const fmi2String everything[] = {"logLevel6"};
  // Comes before the logging is chosen, because it would take the level from the option again.
  ASSERT_EQ(fmi2_setup_experiment(unit.c(), fmi2False, 0, 0, fmi2False, 0), fmi2OK);
  ASSERT_EQ(fmi2_set_debug_logging(unit.c(), fmi2True, 1, everything), fmi2OK);
  EXPECT_TRUE(passes(logInfo));
  ASSERT_EQ(fmi2_reset(unit.c()), fmi2OK);
  EXPECT_FALSE(passes(logInfo));
  EXPECT_TRUE(passes(logWarning));

  ASSERT_EQ(fmi2_set_debug_logging(unit.c(), fmi2False, 0, nullptr), fmi2OK);
  ASSERT_EQ(fmi2_setup_experiment(unit.c(), fmi2False, 0, 0, fmi2False, 0), fmi2OK);
  EXPECT_FALSE(passes(logError));
  ASSERT_EQ(fmi2_reset(unit.c()), fmi2OK);
  EXPECT_TRUE(passes(logWarning));
}

}  // namespace
}  // namespace tarnwick::test

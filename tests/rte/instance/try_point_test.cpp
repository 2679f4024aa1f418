// Try points, the current instance, and the assertions that rely on both.
#include "rte/instance/try_point.h"

#include <gmock/gmock.h>
#include <pthread.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ModelicaUtilities/ModelicaUtilities.h"
#include "rte/instance/reports.h"
#include "tests/harness/test_unit.h"

namespace tarnwick::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

class TryPoint : public ::testing::Test {
 protected:
  // 0 when the caller of the assertion went on.
  int assertion(int level) {
    // Cleared first, so that the log afterwards holds the reports of this assertion alone. The
    // result is -1 when the assertion unwound to the try point.
    unit.log.clear();
    return guarded(rte, [level] {
      rte_assert_failed("too cold", level, "T > 0");
      return 0;
    });
  }

  // Runs `innermost` inside `depth` try points, and `after` in each on the way out.
  int nested(int depth, const std::function<int()>& innermost, const std::function<void()>& after) {
    // An error in `innermost` is caught by the try point directly around it and comes back as -1,
    // an ordinary result to the levels outside, so `after` still runs in those.
    if (depth == 0) return innermost();
    return guarded(rte, [&] {
      const int result = nested(depth - 1, innermost, after);
      after();
      return result;
    });
  }

  TestUnit unit{{}};
  rte_t* rte = unit.rte();
};

// The outer try point must find its instance and depth restored after the inner one has failed,
// and its own result must get through.
TEST_F(TryPoint, AnErrorEndsOnlyTheInnermostOne) {
  const int outer = guarded(rte, [&] {
    EXPECT_EQ(assertion(RTE_ASSERT_ERROR), -1);
    EXPECT_EQ(rte_get_current(), rte);
    EXPECT_EQ(rte->current_try_depth, 1);
    return 7;
  });
  EXPECT_EQ(outer, 7);
  EXPECT_EQ(rte->current_try_depth, 0);
  EXPECT_FALSE(rte_current_is_set());
}

TEST_F(TryPoint, EachThreadHasItsOwnCurrentInstance) {
  const TestUnit other({});
  guarded(rte, [&] {
    // Joined inside the try point, so that both threads have a current instance at the same time.
    std::thread([&] {
      EXPECT_FALSE(rte_current_is_set());
      EXPECT_EQ(guarded(other.rte(), [&] { return rte_get_current() == other.rte(); }), 1);
    }).join();
    EXPECT_EQ(rte_get_current(), rte);
    return 0;
  });
}

// The exception must not escape through the C interface; it becomes a logged error, and the
// current instance is cleared as after a normal end.
TEST_F(TryPoint, ALackOfMemoryIsAnErrorLikeAnyOther) {
  EXPECT_EQ(guarded(rte, []() -> int { throw std::bad_alloc(); }), -1);
  EXPECT_THAT(unit.log, HasSubstr("Out of memory."));
  EXPECT_FALSE(rte_current_is_set());
}

TEST_F(TryPoint, NestingBeyondTheLimitIsReportedButDoesNotLoseAnError) {
  const auto fail = [&] { return assertion(RTE_ASSERT_ERROR); };
  const auto is_current = [] { EXPECT_TRUE(rte_current_is_set()); };
  // `assertion` opens a try point of its own, so this nests one level deeper than the limit. The
  // error must still be caught, with the instance current at the levels around it.
  EXPECT_EQ(nested(RTE_MAX_TRY_DEPTH, fail, is_current), -1);

  const auto succeed = [] { return 0; };
  CaptureStderr();
  EXPECT_EQ(nested(RTE_MAX_TRY_DEPTH + 1, succeed, [] {}), 0);
  // Only the excess is reported, on the standard error stream; the results pass through and the
  // depth ends at 0.
  EXPECT_EQ(GetCapturedStderr(), "rte_finalize_try(): Unexpected try depth=10, resetting to 0\n");
  EXPECT_EQ(rte->current_try_depth, 0);
}

TEST_F(TryPoint, AnAssertionSaysWhenItFailedAndOnlyAnErrorUnwinds) {
  const std::string details =
      R"( with message <value name="msg">"too cold"</value> with condition expression )"
      R"(<value name="condition">"T &gt; 0"</value>.)";
  // At initialization the report says so in place of a time.
  rte->atInitial = RTE_TRUE;
  EXPECT_EQ(assertion(RTE_ASSERT_WARNING), 0);
  EXPECT_THAT(
      unit.log,
      HasSubstr(R"(<AssertionWarning category="warning">Triggered at initialization)" + details));

  rte->atInitial = RTE_FALSE;
  *rte_get_t(rte) = 2.5;
  EXPECT_EQ(assertion(RTE_ASSERT_ERROR), -1);
  EXPECT_THAT(unit.log, HasSubstr(R"(<AssertionError category="error">Triggered at )"
                                  R"(<value name="time">        2.5000000000000000E+00</value>)" +
                                  details));

  // A level that is neither warning nor error has no effect: nothing is logged and the caller goes
  // on.
  EXPECT_EQ(assertion(2), 0);
  EXPECT_THAT(unit.log, IsEmpty());
}

// Without a try point there is nowhere to unwind to, so the call returns to its caller. With a
// current instance the report goes to its log, otherwise to the standard error stream.
TEST_F(TryPoint, OutsideOfOneAnErrorIsReportedAndReturns) {
  const auto could_not_throw = HasSubstr("Could not throw an exception from Assert call");
  rte_set_current(rte);
  rte_assert_failed("too cold", RTE_ASSERT_ERROR, "T > 0");
  rte_set_current(nullptr);
  EXPECT_THAT(unit.log, could_not_throw);

  CaptureStderr();
  // The `%s` must come out unchanged, which shows that the message is not used as a format.
  rte_assert_failed("100%s", RTE_ASSERT_ERROR, "T > 0");
  EXPECT_THAT(GetCapturedStderr(),
              AllOf(HasSubstr("to the log: AssertionError, Triggered at an unknown time with "
                              "message <msg:100%s> with condition expression <condition:T > 0>."),
                    HasSubstr("rte_get_current(): current is NULL\n"), could_not_throw));
}

// An instance that a host runs, once, from inside a callback of another instance.
struct Visitor {
  static void run() {
    // Set before the instance is made, so that later callbacks of the host do not start another
    // visitor.
    if (std::exchange(has_run, true)) return;
    TestUnit unit(model, fmi2ModelExchange, "file:///", "visitor");
    initialized = unit.c() != nullptr ? unit.initialize() : fmi2Fatal;
    // Copied because the instance, and its log with it, ends with this function.
    log = unit.log;
  }

  static void log_then_run(fmi2ComponentEnvironment host, fmi2String, fmi2Status, fmi2String,
                           fmi2String format, ...) {
    std::va_list values;
    va_start(values, format);
    // The host's own message is recorded before the visitor runs, so the arguments are used while
    // they are valid.
    static_cast<TestUnit*>(host)->record(format, values);
    va_end(values);
    run();
  }

  static void* run_then_allocate(std::size_t count, std::size_t size) {
    run();
    // The memory must be zeroed, as FMI 2.0 asks of `allocateMemory`.
    return std::calloc(count, size);
  }

  static inline TestModel model;
  static inline bool has_run = false;
  static inline fmi2Status initialized = fmi2Fatal;  // Fatal when it could not be instantiated.
  static inline std::string log;
};

// The host's instance writes into a string of the model's memory, and then fails.
TestModel infeasible_after_a_message() {
  return {.initialize = [](rte_t*) {
    // These functions take no instance and must look up the current one. The message and the
    // allocation can each lead into a callback that runs the visitor; the error afterwards must
    // still find the host.
    ModelicaMessage("sizing");
    char* text = ModelicaAllocateString(1);
    EXPECT_NE(text, nullptr);
    if (text != nullptr) std::strcpy(text, "x");
    ModelicaFormatError("no design fits %s", text != nullptr ? text : "");
    return 0;
  }};
}

int start_with_a_message(rte_t*) {
  ModelicaWarning("visitor starts");
  return 0;
}

int fail_to_start(rte_t*) {
  rte_assert_failed("visitor cannot start", RTE_ASSERT_ERROR, "false");
  return 0;
}

TEST(CurrentInstance, IsTheOneThatACallbackRunsAndThenTheOneAroundItAgain) {
  // One visitor ends normally and one by an error, since the host must become current again either
  // way.
  const struct {
    TestModel::Callback start_values;
    fmi2Status initialized;
    const char* message;
  } visitors[] = {
      {start_with_a_message, fmi2OK, R"(<value name="msg">"visitor starts"</value>)"},
      {fail_to_start, fmi2Fatal, "SetStartValuesFailed"},
  };
  for (const bool from_logger : {true, false}) {
    for (const auto& visitor : visitors) {
      SCOPED_TRACE(testing::Message() << from_logger << " " << visitor.message);
      Visitor::model = {.start_values = visitor.start_values};
      Visitor::has_run = false;
      TestUnit host(infeasible_after_a_message());
      // A second component reports to the same `host`, but with one callback replaced. The log is
      // cleared below so that it holds only what this component writes.
      fmi2CallbackFunctions functions = host.functions;
      if (from_logger) {
        functions.logger = Visitor::log_then_run;
      } else {
        functions.allocateMemory = Visitor::run_then_allocate;
      }
      host.log.clear();
      CaptureStderr();
      fmi2Component c =
          fmi2_instantiate("unit", fmi2ModelExchange, kTestGuid, "file:///", &functions, 0, 1);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(fmi2_setup_experiment(c, fmi2False, 0.0, 0.0, fmi2False, 0.0), fmi2OK);
      EXPECT_EQ(fmi2_enter_initialization_mode(c), fmi2Error);
      fmi2_free_instance(c);
      // Text here would mean that a report had found no current instance.
      EXPECT_EQ(GetCapturedStderr(), "");

      EXPECT_TRUE(Visitor::has_run);
      EXPECT_EQ(Visitor::initialized, visitor.initialized);
      EXPECT_THAT(Visitor::log, HasSubstr(visitor.message));
      EXPECT_THAT(host.log, HasSubstr(R"(<value name="msg">"no design fits x"</value>)"));
      EXPECT_THAT(host.log, Not(HasSubstr("visitor")));
    }
  }
}

TEST(ThreadKey, AUnitLoadedWithoutOneRefusesToInstantiate) {
  rte_free_tls();
  std::vector<pthread_key_t> keys;
  // Takes up the remaining thread keys, including the one just given back, so that the
  // initialization below cannot get one.
  for (pthread_key_t key; pthread_key_create(&key, nullptr) == 0;) keys.push_back(key);
  rte_init_tls();

  const TestUnit unit({});
  EXPECT_EQ(unit.c(), nullptr);
  EXPECT_THAT(unit.log, HasSubstr("thread-specific keys"));

  // The keys must be returned before the runtime asks for its own again; otherwise the tests that
  // run later could not instantiate.
  rte_free_tls();
  for (const pthread_key_t key : keys) EXPECT_EQ(pthread_key_delete(key), 0);
  rte_init_tls();
}

}  // namespace
}  // namespace tarnwick::test

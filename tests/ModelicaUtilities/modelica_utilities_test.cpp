// Messages, errors and strings of external functions.
#include <gmock/gmock.h>

#include <cstdint>
#include <string>

#include "ModelicaUtilities/ModelicaUtilities.h"
#include "rte/instance/try_point.h"
#include "tests/harness/test_unit.h"

namespace tarnwick::test {
namespace {

using ::testing::HasSubstr;

// A message is information, a warning a warning and an error an error.
auto has_node(const std::string& type, const std::string& message) {
  // Any type other than the two named here gets the error category. For "ModelicaWarning" and
  // "careful" the text sought is <ModelicaWarning category="warning"><value
  // name="msg">careful</value>.
  const std::string category = type == "ModelicaMessage"   ? ""
                               : type == "ModelicaWarning" ? R"( category="warning")"
                                                           : R"( category="error")";
  // The tags on both sides make the message match as a whole, while whatever follows the value in
  // the node stays unchecked.
  return HasSubstr("<" + type + category + R"(><value name="msg">)" + message + "</value>");
}

class ModelicaUtilities : public ::testing::Test {
 protected:
  // Runs an external function as the model does. 0 when it ran to its end.
  int call(const auto& function) {
    // Without this, a node left by an earlier call could satisfy a later expectation, and the
    // checks for an empty log would fail.
    unit.log.clear();
    // The 0 is reached only if `function` returns. An error leaves it before that, and the tests
    // then expect -1.
    return guarded(unit.rte(), [&] {
      function();
      return 0;
    });
  }

  TestUnit unit{{.options = {{"_log_level", kLogLevelInfo}}}};
};

TEST_F(ModelicaUtilities, OnlyAnErrorUnwinds) {
  // The quotes belong to the expected text: in these tests a message of letters alone is logged
  // bare, and one with a blank, digit, dot or percent sign in quotes.
  EXPECT_EQ(call([] { ModelicaFormatMessage("%d rows", 3); }), 0);
  EXPECT_THAT(unit.log, has_node("ModelicaMessage", "\"3 rows\""));
  // The argument itself holds a "%s", which must arrive as plain text and not be formatted a
  // second time.
  EXPECT_EQ(call([] { ModelicaFormatWarning("%s", "100%s"); }), 0);
  EXPECT_THAT(unit.log, has_node("ModelicaWarning", "\"100%s\""));
  EXPECT_EQ(call([] { ModelicaFormatError("%.1f", 0.5); }), -1);
  EXPECT_THAT(unit.log, has_node("ModelicaError", "\"0.5\""));
  // A library's message of another weight keeps its node, and goes on.
  EXPECT_EQ(call([] { ModelicaMessageAsWarning("linear"); }), 0);
  EXPECT_THAT(unit.log,
              HasSubstr(R"(<ModelicaMessage category="warning"><value name="msg">linear</value>)"));
  EXPECT_EQ(call([] { ModelicaMessageAsError("unsorted"); }), 0);
  EXPECT_THAT(unit.log,
              HasSubstr(R"(<ModelicaMessage category="error"><value name="msg">unsorted</value>)"));
}

// A message, such as a library's banner, is information, which the default level keeps out.
TEST_F(ModelicaUtilities, AtTheDefaultLevelOnlyWarningsAndErrorsPass) {
  unit.rte()->rte_callbacks.log_options.log_level = kLogLevelWarning;
  call([] { ModelicaMessage("banner"); });
  EXPECT_EQ(unit.log, "");
  call([] { ModelicaWarning("careful"); });
  EXPECT_THAT(unit.log, has_node("ModelicaWarning", "careful"));
  // Level 0 silences even warnings, yet the error below must still be logged.
  unit.rte()->rte_callbacks.log_options.log_level = 0;
  call([] { ModelicaWarning("careful"); });
  EXPECT_EQ(unit.log, "");
  call([] { ModelicaError("failed"); });
  EXPECT_THAT(unit.log, has_node("ModelicaError", "failed"));
}

TEST_F(ModelicaUtilities, AnIncompleteMessageEndsInAnEllipsis) {
  const std::string longest(1023, 'x');
  call([&] { ModelicaFormatMessage("%s", longest.c_str()); });
  EXPECT_THAT(unit.log, has_node("ModelicaMessage", longest));
  // One character more than the 1023 that fit: 1020 of them remain, and the three dots fill up the
  // rest.
  call([&] { ModelicaFormatMessage("%sx", longest.c_str()); });
  EXPECT_THAT(unit.log, has_node("ModelicaMessage", '"' + std::string(1020, 'x') + "...\""));
  // The C locale has no encoding for this character.
  call([] { ModelicaFormatMessage("price %ls", L"\u20ac"); });
  EXPECT_THAT(unit.log, HasSubstr("...\"</value>"));
}

TEST_F(ModelicaUtilities, AStringHasRoomForItsTerminatorOrIsRefused) {
  call([&] {
    EXPECT_STREQ(ModelicaAllocateString(0), "");
    // A string of length 0 still takes one byte, its terminator.
    EXPECT_EQ(unit.rte()->dyn_fcn_mem->cur_pos, 1);
  });
  // Adding the terminator to SIZE_MAX would wrap round to 0, so the length has to be refused
  // before any such sum is used.
  EXPECT_EQ(call([] { EXPECT_EQ(ModelicaAllocateStringWithErrorReturn(SIZE_MAX), nullptr); }), 0);
  // Here the sum is SIZE_MAX and does not wrap, but no such block can be had. This variant raises
  // an error instead of returning null.
  EXPECT_EQ(call([] { ModelicaAllocateString(SIZE_MAX - 1); }), -1);
  EXPECT_THAT(unit.log,
              HasSubstr("Could not allocate memory for string with length 18446744073709551614."));
}

TEST_F(ModelicaUtilities, WithoutAnInstanceAnErrorGoesToTheErrorStreamAndReturns) {
  ::testing::internal::CaptureStderr();
  // Called directly and not through call(), so there is no guarded run to unwind to, and the
  // caller gets null.
  EXPECT_EQ(ModelicaAllocateString(5), nullptr);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              AllOf(HasSubstr("Warning, could not propagate the following message correctly to the "
                              "log: ModelicaError, <msg:Could not allocate memory for string with "
                              "length 5.>"),
                    HasSubstr("Error, <msg:Could not throw an exception from ModelicaError>")));
}

}  // namespace
}  // namespace tarnwick::test

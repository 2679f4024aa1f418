// What the log renders: nodes, values, formats, filtering and its reports of misuse.
#include "rte/support/log.h"

#include <gmock/gmock.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/allocation_counter.h"
#include "tests/harness/decimal_comma.h"
#include "tests/harness/recorded_log.h"

namespace tarnwick::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// A default handle stands for the top level, outside any node, and serves as the parent of values
// logged there.
constexpr rte_log_node_t kRoot;

// A log at the info level whose opening line is already gone.
class Log : public ::testing::Test {
 protected:
  Log() {
    // The comment drives out the lines that come before the first content, and the clear then
    // removes them together with the comment.
    rte_log_comment(log, logInfo, "start");
    recorded.lines.clear();
  }

  // Taking the lines empties the record, so each check sees just what was written since the last
  // one.
  std::vector<std::string> take_lines() { return std::exchange(recorded.lines, {}); }
  // The level can be changed while the log is in use, since it is looked up in the callbacks with
  // later calls.
  void set_level(int level) { recorded.callbacks.log_options.log_level = level; }

  RecordedLog recorded{kLogLevelInfo};
  rte_log_t* log = recorded.get();
};

// The date of the build is information, so it comes only where information passes.
TEST(NewLog, AnnouncesTheBuildOnceBeforeTheFirstContentThatPassesWhenInformationDoes) {
  // The dots accept any build, because the date and time have fixed widths of 11 and 8 characters.
  const auto build = MatchesRegex(R"(<RTERuntime><value name="build_date">"... .. ....")"
                                  R"(</value> <value name="build_time">"..:..:..")"
                                  "</value></RTERuntime>");
  const std::string warning = R"(<DivideByZero category="warning">Divide by zero at <value )"
                              R"(name="t">        5.0000000000000000E-01</value></DivideByZero>)";
  const std::string error = R"(<Error category="error">second</Error>)";
  for (const int level : {kLogLevelWarning, kLogLevelInfo}) {
    SCOPED_TRACE(level);
    // The announcement is made once per log, so each level needs a new one.
    RecordedLog recorded(level);
    // This node is filtered at both levels and must not set off the announcement.
    rte_log_node(recorded.get(), kLogLevelVerbose, "Filtered", "text");
    EXPECT_THAT(recorded.lines, IsEmpty());

    rte_log_node(recorded.get(), logWarning, "DivideByZero", "Divide by zero at <t:%g>", 0.5);
    rte_log_node(recorded.get(), logError, "Error", "second");
    if (level == kLogLevelWarning) {
      EXPECT_THAT(recorded.lines, ElementsAre(warning, error));
    } else {
      // The build line comes before the warning that triggered it, and the error that follows
      // doesn't bring it again.
      EXPECT_THAT(recorded.lines, ElementsAre(build, warning, error));
    }
  }
}

TEST_F(Log, IndentsVectorsAndMatricesWhateverTheHostsLocale) {
  // Under this locale the C formatting functions would write a decimal comma, which the reader of
  // the log would take for a separator between elements.
  const DecimalCommaLocale locale;
  const std::array<double, 4> reals{1, -2.5, 3, 4};
  const std::array<int, 2> ints{12, -1};
  const rte_log_node_t node = rte_log_enter_fmt(log, logInfo, "Solve", "at <t:%E>", 0.0);
  rte_log_reals(log, node, logInfo, "x", reals.data(), 2);
  rte_log_ints(log, node, logInfo, "k", ints.data(), 2);
  rte_log_vrefs(log, node, logInfo, "v", 'r', ints.data(), 1);
  // The array is column-major but printed by rows: 1, -2.5, 3, 4 appears as 1, 3 and then -2.5, 4.
  // The vector above takes the first two elements as they lie in memory.
  rte_log_real_matrix(log, node, logInfo, "J", reals.data(), 2, 2);
  rte_log_leave(log, node);
  EXPECT_EQ(recorded.text(), R"(<Solve>at <value name="t">        0.0000000000000000E+00</value>
  <vector name="x">        1.0000000000000000E+00,        -2.5000000000000000E+00</vector>
  <vector name="k">12, -1</vector>
  <vector name="v">"#r12#"</vector>
  <matrix name="J">
            1.0000000000000000E+00,         3.0000000000000000E+00;
           -2.5000000000000000E+00,         4.0000000000000000E+00;
  </matrix>
</Solve>
)");
}

TEST_F(Log, AVectorMaySpanLines) {
  const rte_log_node_t vector = rte_log_enter_index_vector_(log, kRoot, logInfo, "rows", 'R');
  rte_log_int_(log, 1);
  // Emitting ends the line but not the vector. The separator stays behind the 1, and the
  // continuation is indented as content of the node.
  rte_log_emit(log);
  rte_log_int_(log, 2);
  rte_log_leave(log, vector);
  EXPECT_THAT(take_lines(),
              ElementsAre(R"(<vector name="rows" flags="residual_index">1, )", "  2</vector>"));
}

TEST_F(Log, QuotesOnlyStringsThatCouldBeMisread) {
  const std::array<rte_string_t, 9> texts{"abc", "_x1", "1abc", "-x", "a b",
                                          "x.y", "",    "a\"b", "<#>"};
  // A name of letters, digits and underscores that doesn't start with a digit goes without quotes.
  // The empty string needs them to be visible at all. Inside quotes a quote is doubled, and hashes
  // and angle brackets are still escaped.
  rte_log_strings(log, kRoot, logInfo, "s", texts.data(), texts.size());
  EXPECT_THAT(take_lines(), ElementsAre(R"(<vector name="s">abc, _x1, "1abc", "-x", "a b", "x.y", )"
                                        R"("", "a""b", "&lt;##&gt;"</vector>)"));
}

TEST_F(Log, EscapesTextNamesAndTypes) {
  // A comment is plain text, not a format, so "%s" comes out unchanged. The hash within the
  // newline's character reference is doubled too, hence "&##10;".
  rte_log_comment(log, logInfo, "#<&\n>%s");
  // The label waits for the next node entered under the same parent and becomes its name
  // attribute.
  rte_log_label_(log, kRoot, "a\"<b");
  // Characters that a tag can't hold become underscores, including a leading digit: "1st try-2.x"
  // gives "_st_try-2.x". An empty type becomes a single underscore, as a tag needs some name.
  rte_log_node(log, logInfo, "1st try-2.x", "a > b");
  rte_log_node(log, logInfo, "", "unnamed again");
  EXPECT_THAT(take_lines(),
              ElementsAre("##&lt;&amp;&##10;&gt;%s",
                          R"(<_st_try-2.x name="a&quot;&lt;b">a &gt; b</_st_try-2.x>)",
                          "<_>unnamed again</_>"));
}

TEST_F(Log, RendersEachKindOfConversion) {
  // Spaces around the colon are ignored, and text between the brackets is copied as it stands.
  // Indices are printed as given, with a flag to tell their kind and no shift of base.
  rte_log_fmt(log, kRoot, logInfo, "<i : %I, r:%R> of <v:#b%d#>", 1, std::size_t{2}, 7);
  EXPECT_THAT(take_lines(), ElementsAre(R"(<value name="i" flags="index">1</value>, )"
                                        R"(<value name="r" flags="residual_index">2</value> of )"
                                        R"(<value name="v">"#b7#"</value>)"));
}

TEST_F(Log, NeverMisreadsAnArgument) {
  // The arguments keep their own types on the way to the formatter, so a specifier that doesn't
  // fit leads to a conversion, not to a misread of memory. Taking the first line with at() fails
  // the test if nothing was written.
  const auto rendered = [&](const char* format, const auto&... values) {
    rte_log_fmt(log, kRoot, logInfo, format, values...);
    return take_lines().at(0);
  };
  EXPECT_THAT(rendered("<x:%g>", 2), HasSubstr(" 2.0000000000000000E+00<"));
  // A real under %d loses its fraction, so 2.9 gives 2. A number or a string under the wrong
  // specifier is printed as what it is.
  EXPECT_THAT(rendered("<x:%d>", 2.9), HasSubstr(">2<"));
  EXPECT_THAT(rendered("<x:%s>", 2), HasSubstr(">2<"));
  EXPECT_THAT(rendered("<x:%d>", "two"), HasSubstr(">two<"));
  EXPECT_THAT(rendered("<x:%s>", static_cast<const char*>(nullptr)), HasSubstr("(null)"));
  // With no argument left, a placeholder is printed.
  EXPECT_THAT(rendered("<x:%s>"), HasSubstr("(missing)"));
}

TEST_F(Log, ReportsMalformedFormats) {
  const std::string prefix = "Logger error: rte_log_fmt: ";
  const std::string ended = prefix + "format string ended while inside angle brackets.";
  // The complaints appear as the importer gets them, so their own hashes are doubled and angle
  // brackets escaped.
  const std::vector<std::pair<const char*, const char*>> cases{
      {"bad <x %d> rest", "expected ':'"},
      {"bad <x:%q>", "unknown format specifier"},
      {"bad <x:%", "unknown format specifier"},
      {"bad <x:#z%d#>", "unknown vref type"},
      {"bad <x:#r%d>", "expected '##&lt;type&gt;%d##'"},
      {"bad <x:d>", "expected '%' or '##'"},
      {"bad <!>", "unknown format character"},
  };
  for (const auto& [format, complaint] : cases) {
    rte_log_fmt(log, kRoot, logInfo, format, 1);
    // The text before the bracket survives as a line, followed by the specific complaint and the
    // general one. The remainder, such as " rest" in the first case, isn't printed.
    EXPECT_THAT(take_lines(), ElementsAre("bad ", prefix + complaint, ended)) << format;
  }
  // With nothing after the bracket there is no specific complaint, just the general one.
  rte_log_fmt(log, kRoot, logInfo, "bad <");
  EXPECT_THAT(take_lines(), ElementsAre("bad ", ended));
}

TEST_F(Log, VerbosityLevelsPassUpToTheLogLevelAndCountAsInfo) {
  rte_log_node(log, kLogLevelVerbose, "Hidden", "text");
  rte_log_node(log, kLogLevelInfo, "Shown", "text");
  // The tag has no category attribute, which warnings and errors do get, so the level is treated
  // as plain information.
  EXPECT_THAT(take_lines(), ElementsAre("<Shown>text</Shown>"));
}

TEST_F(Log, AFilteredNodeWritesNoTagsButItsSevereContentPasses) {
  set_level(kLogLevelWarning);
  // The filtered node still goes on the stack. That is why the warning inside it is indented by
  // two spaces and why its handle can be used and left as usual.
  const rte_log_node_t node = rte_log_enter(log, logInfo, "Hidden");
  rte_log_comment(log, logWarning, "shown");

  const rte_log_node_t vector = rte_log_enter_vector_(log, node, logInfo, "x");
  rte_log_real_(log, 1);
  rte_log_leave(log, vector);
  // A named child takes its parent's category when it claims to be more severe.
  const double entry = 1;
  // Information is filtered at this level, so the matrix disappears although it asks for a
  // warning.
  rte_log_real_matrix(log, node, logWarning, "J", &entry, 1, 1);
  rte_log_leave(log, node);
  EXPECT_THAT(take_lines(), ElementsAre("  shown"));
}

TEST_F(Log, MisuseOfNodesIsReportedAndLeavesTheStackSound) {
  const auto complaint = [](const std::string& text) {
    return Contains(HasSubstr("Logger error: " + text));
  };
  const rte_log_node_t stale = rte_log_enter(log, logInfo, "Stale");
  rte_log_leave(log, stale);
  const rte_log_node_t outer = rte_log_enter(log, logInfo, "Outer");
  // Unwinding to a node already left must not close Outer; the steps below still find it open.
  rte_log_unwind(log, stale);
  EXPECT_THAT(take_lines(), complaint("leave_: trying to leave a node not on the stack."));

  // Outer is the current node, so a name for a child of the top level is refused. The value is
  // still logged, just without its name.
  rte_log_fmt(log, kRoot, logInfo, "<x:%d>", 1);
  EXPECT_THAT(take_lines(),
              AllOf(complaint("rte_log_label_: trying to name a child not of the current node."),
                    Contains("  <value>1</value>")));

  rte_log_fmt(log, outer, logError, "<x:%d>", 1);
  EXPECT_THAT(take_lines(), complaint("A named node may be no more severe than its parent."));

  // A vector holds elements and can't have named children.
  rte_log_label_(log, rte_log_enter_vector_(log, outer, logInfo, "x"), "y");
  EXPECT_THAT(take_lines(), complaint("rte_log_label_: trying to name a child of a leaf node."));

  // Entering a node while a vector is open closes the vector first, so the output stays
  // well-formed even though the caller forgot to leave it.
  rte_log_enter_vector_(log, outer, logInfo, "x");
  rte_log_enter(log, logInfo, "Inner");
  EXPECT_THAT(take_lines(),
              ElementsAre(R"(  <vector name="x"></vector>)",
                          "  Logger error: trying to enter a comment or subnode within a leaf "
                          "node; closing it first.",
                          "  <Inner>"));

  // Inner is still open, so the complaint is written at its depth, with four spaces. Then both
  // nodes are closed, the inner one first.
  rte_log_leave(log, outer);
  EXPECT_THAT(
      take_lines(),
      ElementsAre("    Logger error: leave_: trying to leave another node than the current one.",
                  "  </Inner></Outer>"));
  // After all the misuse the current node is the top level again, so no entry was left on the
  // stack.
  EXPECT_EQ(rte_log_get_current_node(log).inner_id, kRoot.inner_id);
}

TEST_F(Log, AScopeOpensByLevelAndClosesWhatWasLeftOpenInsideIt) {
  {
    const LogScope hidden(log, kLogLevelVerbose, "Hidden", "");
    const LogScope shown(log, kLogLevelInfo, "Shown", "");
    // A scope converts to false when its node is filtered, so callers can skip work for output
    // that wouldn't appear.
    EXPECT_FALSE(hidden);
    rte_log_enter(log, logInfo, "Abandoned");
  }
  // Leaving the block closes the abandoned node before its parent. The hidden scope, destroyed
  // last, adds no line.
  EXPECT_THAT(take_lines(), ElementsAre("<Shown>", "  <Abandoned>", "  </Abandoned></Shown>"));
}

TEST_F(Log, DropsTextRatherThanThrowWhenMemoryRunsOut) {
  // The text is allocated before the shortage begins. The shortage ends with the inner block,
  // since the checks and the recorded lines need memory themselves.
  const std::string long_text(5000, 'x');
  {
    const MemoryShortage shortage(0);
    rte_log_comment_(log, logInfo, long_text.c_str());
  }
  rte_log_emit(log);
  rte_log_comment(log, logInfo, "next");
  // How much of the text survives isn't fixed, just that some does. The next comment must come out
  // whole, which shows that the log still works after the failed allocation.
  EXPECT_THAT(take_lines(), ElementsAre(MatchesRegex("x+"), "next"));
}

}  // namespace
}  // namespace tarnwick::test

// How finished lines reach the importer and the file copy.
#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "rte/support/log.h"
#include "tests/harness/recorded_log.h"
#include "tests/harness/temporary_directory.h"

namespace tarnwick::test {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::Pair;
using ::testing::StartsWith;

TEST(LogSink, AClosingLineCarriesTheSeverestCategoryInsideItsNode) {
  using Categories = std::vector<std::pair<int, int>>;
  // Declared before the log, the list outlives it and can still take lines while the log is being
  // destroyed.
  Categories seen;
  RecordedLog recorded(kLogLevelVerbose);
  recorded.callbacks.model_data = &seen;
  // The lambda captures nothing, so that it converts to a plain function pointer; the list reaches
  // it through model_data.
  recorded.callbacks.emit_log = [](rte_callbacks_t* self, int c, int severest, const char*) {
    static_cast<Categories*>(self->model_data)->emplace_back(c, severest);
  };

  const rte_log_node_t outer = rte_log_enter(recorded.get(), kLogLevelVerbose, "Outer");
  rte_log_node(recorded.get(), logWarning, "Inner", "text");
  rte_log_leave(recorded.get(), outer);
  rte_log_node(recorded.get(), logInfo, "Next", "text");
  // The line that closes Outer is itself information but reports the warning written inside the
  // node. The line after it reports information again, so the severity doesn't leak out of the
  // closed node.
  EXPECT_THAT(seen, ElementsAre(Pair(logInfo, logInfo),  // The date of the build.
                                Pair(logInfo, logInfo), Pair(logWarning, logWarning),
                                Pair(logInfo, logWarning), Pair(logInfo, logInfo)));
}

TEST(LogSink, CutsLongLinesAfterAWordOrATagAndRepeatsTheIndentation) {
  RecordedLog recorded(kLogLevelInfo);
  const auto pieces = [&](const std::string& text) {
    // Starting a new comment pushes out whatever was pending, such as an opening tag. After the
    // clear, the recorded lines belong to the text alone.
    rte_log_comment(recorded.get(), logInfo, "start");
    recorded.lines.clear();
    rte_log_comment(recorded.get(), logInfo, text.c_str());
    return recorded.lines;
  };
  const std::string full(1800, 'x');
  const std::string word(1000, 'w');
  EXPECT_THAT(pieces(full), ElementsAre(full));
  // At 1801 characters the text has no place to break, so it is cut at the limit of 1800 within
  // the word.
  EXPECT_THAT(pieces(full + "y"), ElementsAre(full, "y"));

  rte_log_enter(recorded.get(), logInfo, "Outer");
  // The cut comes after the space, which stays at the end of the first line, and the second line
  // gets the same two spaces in front.
  EXPECT_THAT(pieces(word + " " + word), ElementsAre("  " + word + " ", "  " + word));

  recorded.lines.clear();
  rte_log_node(recorded.get(), logInfo, "Tag", full.c_str());
  // Indentation doesn't count towards the limit, since two spaces and 1800 characters still share
  // a line. The tags no longer fit beside the text and move to lines of their own.
  EXPECT_THAT(recorded.lines, ElementsAre("  <Tag>", "  " + full, "  </Tag>"));

  for (int depth = 1; depth < 60; ++depth) rte_log_enter(recorded.get(), logInfo, "Deep");
  // With 60 nodes open, two spaces for each would make 120, but the indentation stops at 100.
  EXPECT_EQ(pieces(word + " " + full).at(1), std::string(100, ' ') + full);
}

// The file copy goes into the working directory.
class LogFile : public ::testing::Test {
 protected:
  LogFile() {
    // The file is opened with the first output, in whatever directory is then current. The
    // directory and the flag must therefore be set before a test logs anything.
    std::filesystem::current_path(directory.path());
    recorded.callbacks.log_options.copy_log_to_file_flag = 1;
  }
  // This body runs before the members are destroyed, so the process has left the temporary
  // directory by the time it goes. The log is declared last and is destroyed first, while the
  // directory still exists.
  ~LogFile() override { std::filesystem::current_path(previous_directory); }

  // Initialized ahead of the constructor's body, this still holds the directory from before the
  // change.
  const std::filesystem::path previous_directory = std::filesystem::current_path();
  const TemporaryDirectory directory;
  RecordedLog recorded{kLogLevelInfo};
};

TEST_F(LogFile, IsACompleteDocumentWithWholeLinesAndSingleHashes) {
  const std::string long_text(2000, 'x');
  const rte_log_node_t node = rte_log_enter(recorded.get(), logInfo, "Open");
  rte_log_comment(recorded.get(), logError, "#<\n");
  rte_log_comment(recorded.get(), logWarning, long_text.c_str());
  rte_log_fmt(recorded.get(), node, logInfo, "<v:#r%d#>", 12);
  // Destroying the log closes the node left open and the document itself, so the file has to be
  // read after this.
  recorded.log.reset();

  const std::string file = directory.read("Recorded_runtime_log.xml");
  EXPECT_THAT(file, StartsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<RTELog category=\"info\">\n<RTERuntime>"));
  // The importer gets hashes doubled and long lines cut; the file has each hash once and the 2000
  // characters on one line.
  EXPECT_THAT(
      file, EndsWith("</RTERuntime>\n<Open>\n"
                     "<!-- ERROR:   -->   #&lt;&#10;\n"
                     "<!-- WARNING: -->   " +
                     long_text + "\n  <value name=\"v\">\"#r12#\"</value>\n</Open>\n</RTELog>\n"));
}

// The importer gets the bytes as they came; the file must stay well-formed XML in UTF-8.
TEST_F(LogFile, ReplacesWhatIsNoCharacterOfXmlInUtf8) {
  constexpr std::string_view kReplaced = "\xEF\xBF\xBD";
  // In the second column a hash stands for one replacement character, and there is one for each
  // rejected byte: the three bytes of a surrogate give three. Some literals are split because a
  // hexadecimal escape would swallow a following letter such as "e".
  const std::pair<std::string, std::string> cases[] = {
      {"Gr\xC3\xB6\xC3\x9F"
       "e \xE6\xB0\xB4 \xF0\x9D\x84\x9E \t\r",
       ""},  // Kept as they are.
      {"Latin-1 Gr\xF6\xDF"
       "e",
       "Latin-1 Gr##e"},
      {"cut \xE6\xB0", "cut ##"},
      {"overlong \xC0\xAF \xE0\x80\xAF", "overlong ## ###"},
      {"surrogate \xED\xA0\x80, beyond \xF4\x90\x80\x80", "surrogate ###, beyond ####"},
      {"control \x01\x1F, not characters \xEF\xBF\xBE\xEF\xBF\xBF",
       "control ##, not characters ######"},
      {"lone \x80 \xBF, no lead \xF8\x88\x80\x80\x80", "lone # #, no lead #####"},
  };
  for (const auto& [text, _] : cases) rte_log_comment(recorded.get(), logInfo, text.c_str());
  recorded.log.reset();

  std::string expected;
  for (const auto& [text, replaced] : cases) {
    const std::string& kept = replaced.empty() ? text : replaced;
    // Expanding hashes works because none of the input texts contains a real one.
    for (const char c : kept) expected += c == '#' ? std::string(kReplaced) : std::string(1, c);
    expected += '\n';
  }
  EXPECT_THAT(directory.read("Recorded_runtime_log.xml"), EndsWith(expected + "</RTELog>\n"));
  std::vector<std::string> sent;
  for (const auto& [text, _] : cases) sent.push_back(text);
  // Other lines, such as the build information, may be among the recorded ones, so the texts need
  // only be contained in them.
  EXPECT_THAT(recorded.lines, testing::IsSupersetOf(sent));
}

TEST_F(LogFile, IsFlushedLineByLineAndStaysInTheWorkingDirectory) {
  // Slashes and backslashes become underscores while dots stay, so the name can't lead into
  // another directory.
  recorded.callbacks.instance_name = "/../up\\there";
  rte_log_comment(recorded.get(), logInfo, "text");
  // The log is still open here: the text is already on disk, without the closing tags.
  EXPECT_THAT(directory.read("Recorded__.._up_there.xml"), EndsWith("\ntext\n"));
}

TEST_F(LogFile, ThatCannotBeOpenedIsReportedOnceWhileLoggingGoesOn) {
  // A directory of the same name makes opening the file fail.
  std::filesystem::create_directory("Recorded_runtime_log.xml");
  ::testing::internal::CaptureStderr();
  rte_log_comment(recorded.get(), logInfo, "first");
  rte_log_comment(recorded.get(), logInfo, "second");
  // The exact comparison after two comments shows that the second doesn't repeat the message. Both
  // still reach the importer.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Could not open runtime log file Recorded_runtime_log.xml");
  EXPECT_THAT(recorded.text(), EndsWith("first\nsecond\n"));
}

}  // namespace
}  // namespace tarnwick::test

// The README's Markdown as HTML.
#include "tools/markdown.h"

#include <gmock/gmock.h>

namespace tarnwick::tools {
namespace {

using testing::ElementsAre;
using testing::Field;

// A line break inside a paragraph or list item becomes a space, and the unindented line after a
// list ends it and starts a paragraph. An empty table cell still gives its td, the word after an
// opening fence is dropped, and a fence that is never closed runs to the end of the text.
TEST(Markdown, WritesEachKindOfBlock) {
  const struct {
    const char* markdown;
    const char* html;
  } cases[] = {
      {"One\nparagraph.\n\nAnother.", "<p>One paragraph.</p>\n<p>Another.</p>\n"},
      {"- first\n  line\n- second\nAfter.",
       "<ul>\n<li>first line</li>\n<li>second</li>\n</ul>\n<p>After.</p>\n"},
      {"| a | `b` |\n|---|---|\n| 1 | |\n",
       "<table>\n<tr><th>a</th><th><code>b</code></th></tr>\n<tr><td>1</td><td></td></tr>\n"
       "</table>\n"},
      {"```c\nif (a < b && c) {\n```\n### Next",
       "<pre><code>if (a &lt; b &amp;&amp; c) {\n</code></pre>\n<h3>Next</h3>\n"},
      {"```\nnever closed", "<pre><code>never closed\n</code></pre>\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_html(c.markdown), c.html) << c.markdown;
}

// Backticks win over asterisks, so the ** inside a code span stays literal, while code inside
// strong text is still marked. Unclosed strong text is closed at the end of its paragraph, but a
// lone backtick and an unfinished link stay as written. The link to the relative docs/map.md keeps
// only its text.
TEST(Markdown, EscapesTextAndReadsInlineMarkupOutsideCodeOnly) {
  const struct {
    const char* markdown;
    const char* html;
  } cases[] = {
      {R"(<b> & "q")", "<p>&lt;b&gt; &amp; &quot;q&quot;</p>\n"},
      {"`**<x>**` and **strong `code`**",
       "<p><code>**&lt;x&gt;**</code> and <strong>strong <code>code</code></strong></p>\n"},
      {"**never closed", "<p><strong>never closed</strong></p>\n"},
      {"a ` b", "<p>a ` b</p>\n"},
      {"[site](https://example.org/?a=1&b=\"2\") [map](docs/map.md) [x](",
       "<p><a href=\"https://example.org/?a=1&amp;b=&quot;2&quot;\">site</a> map [x](</p>\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_html(c.markdown), c.html) << c.markdown;
}

TEST(Markdown, SplitsAtTheTitleAndAtEachHeadingOfLevelTwo) {
  const auto sections = split_sections(
      "# Title\nIntro.\n```\n## not a heading\n```\n## One\nText.\n### Part\n## Two\n");
  EXPECT_THAT(sections,
              ElementsAre(Field(&Section::heading, "Title"), Field(&Section::heading, "One"),
                          Field(&Section::heading, "Two")));
  // The heading's own line is not part of the body.
  EXPECT_EQ(sections[0].body, "Intro.\n```\n## not a heading\n```\n");
  EXPECT_EQ(sections[1].body, "Text.\n### Part\n");
}

}  // namespace
}  // namespace tarnwick::tools

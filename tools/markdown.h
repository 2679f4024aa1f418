// The little Markdown that the README is written in, turned into HTML.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::tools {

// Text with its HTML specials escaped, fit for an element or a quoted attribute.
std::string escape_html(std::string_view text);

struct Section {
  std::string heading;  // Without its marks; the document's title for the first section.
  std::string body;     // Markdown.
};

// The document's title and what follows it up to the first heading of level two, then one section
// for each such heading.
std::vector<Section> split_sections(std::string_view markdown);

// Paragraphs, lists, pipe tables, fenced code and headings of level three, with inline code,
// strong emphasis and links. A link to a relative address keeps only its text, since the page may
// be read where that address leads nowhere.
std::string to_html(std::string_view markdown);

}  // namespace tarnwick::tools

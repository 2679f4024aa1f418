/*
 * Turns a small subset of Markdown into HTML. to_html cuts the text into lines and hands those
 * that remain to write_block, which picks a writer by the first line; the writer appends to the
 * shared string and returns how many lines it took, and to_html moves on by that count. Text
 * outside code blocks passes through inline_html, which escapes whatever it does not read as
 * markup. split_sections works apart from this and leaves its bodies as Markdown. The lines are
 * views, so the text passed in must outlive them.
 */
#include "tools/markdown.h"

#include <algorithm>
#include <span>

namespace tarnwick::tools {
namespace {

using Lines = std::span<const std::string_view>;

// A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    lines.push_back(text.substr(0, end));
    // The last line may lack a newline, so the step past it is capped at what is left.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// Strips spaces only; tabs stay, so a line holding just a tab is not blank.
std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

bool is_blank(std::string_view line) { return trimmed(line).empty(); }
bool is_fence(std::string_view line) { return line.starts_with("```"); }
bool is_table_row(std::string_view line) { return line.starts_with('|'); }
bool is_list_item(std::string_view line) { return line.starts_with("- "); }
bool is_heading(std::string_view line) { return line.starts_with("### "); }
bool is_continuation(std::string_view line) { return line.starts_with("  ") && !is_blank(line); }

bool starts_block(std::string_view line) {
  return is_fence(line) || is_table_row(line) || is_list_item(line) || is_heading(line);
}

// For example, "docs/a.md" is relative, while "#units" is not.
bool is_relative(std::string_view address) {
  return address.find("://") == std::string_view::npos && !address.starts_with("mailto:") &&
         !address.starts_with('#');
}

// Appends `[text](address)` at the front of `rest` and returns true, or returns false when `rest`
// holds no complete link.
bool append_link(std::string_view& rest, std::string& html);

// Code spans first, so that nothing inside them is read as markup.
std::string inline_html(std::string_view text) {
  std::string html;
  bool is_strong = false;
  while (!text.empty()) {
    if (text.front() == '`') {
      // A backtick without a partner falls through and is written as a plain character.
      const std::size_t end = text.find('`', 1);
      if (end != std::string_view::npos) {
        html += "<code>" + escape_html(text.substr(1, end - 1)) + "</code>";
        text.remove_prefix(end + 1);
        continue;
      }
    }
    if (text.starts_with("**")) {
      html += is_strong ? "</strong>" : "<strong>";
      is_strong = !is_strong;
      text.remove_prefix(2);
      continue;
    }
    if (text.front() == '[' && append_link(text, html)) continue;
    html += escape_html(text.substr(0, 1));
    text.remove_prefix(1);
  }
  // Closes a "**" left open, so the tags balance within each call: "**a" gives
  // "<strong>a</strong>".
  if (is_strong) html += "</strong>";
  return html;
}

// Expects `rest` to begin with '['. For "[ab](c)", middle is 3 and end is 6, which gives the text
// "ab" and the address "c". On failure both arguments are left untouched, so the caller can write
// the bracket as text.
bool append_link(std::string_view& rest, std::string& html) {
  const std::size_t middle = rest.find("](");
  const std::size_t end = rest.find(')', middle);
  // An earlier ']' means that the "](" belongs to a later link: in "[a] and [b](c)" the first
  // bracket stays text.
  if (middle == std::string_view::npos || end == std::string_view::npos ||
      rest.substr(0, middle).find(']') != std::string_view::npos) {
    return false;
  }
  const std::string text = inline_html(rest.substr(1, middle - 1));
  const std::string_view address = rest.substr(middle + 2, end - middle - 2);
  // A relative address is dropped and only its text is kept.
  html += is_relative(address) ? text : "<a href=\"" + escape_html(address) + "\">" + text + "</a>";
  rest.remove_prefix(end + 1);
  return true;
}

// The cells of `| a | b |`.
std::vector<std::string_view> cells_of(std::string_view row) {
  row = trimmed(row);
  // Without this the outer bars would yield an empty cell at either end.
  if (row.starts_with('|')) row.remove_prefix(1);
  if (row.ends_with('|')) row.remove_suffix(1);
  std::vector<std::string_view> cells;
  for (std::size_t bar; (bar = row.find('|')) != std::string_view::npos;
       row.remove_prefix(bar + 1)) {
    cells.push_back(trimmed(row.substr(0, bar)));
  }
  cells.push_back(trimmed(row));
  return cells;
}

// Each function below writes the block that begins at lines[0] and returns how many lines it took.

std::size_t write_code(Lines lines, std::string& html) {
  std::size_t n = 1;
  html += "<pre><code>";
  for (; n < lines.size() && !is_fence(lines[n]); ++n) html += escape_html(lines[n]) + '\n';
  html += "</code></pre>\n";
  // Counts the closing fence too. An unclosed block runs to the last line, and the cap keeps the
  // count within the span.
  return std::min(n + 1, lines.size());
}

// The second row only sets the columns apart from the header.
std::size_t write_table(Lines lines, std::string& html) {
  std::size_t n = 0;
  html += "<table>\n";
  for (; n < lines.size() && is_table_row(lines[n]); ++n) {
    if (n == 1) continue;
    const char* cell = n == 0 ? "th" : "td";
    html += "<tr>";
    for (const std::string_view text : cells_of(lines[n])) {
      html += std::string("<") + cell + '>' + inline_html(text) + "</" + cell + '>';
    }
    html += "</tr>\n";
  }
  html += "</table>\n";
  return n;
}

std::size_t write_list(Lines lines, std::string& html) {
  std::size_t n = 0;
  html += "<ul>\n";
  while (n < lines.size() && is_list_item(lines[n])) {
    // Continuation lines are joined before inline_html runs, so markup may span them.
    std::string item(lines[n].substr(2));
    for (++n; n < lines.size() && is_continuation(lines[n]); ++n) {
      item += ' ';
      item += trimmed(lines[n]);
    }
    html += "<li>" + inline_html(item) + "</li>\n";
  }
  html += "</ul>\n";
  return n;
}

// Ends at a blank line or where another block starts, so a list needs no blank line before it.
std::size_t write_paragraph(Lines lines, std::string& html) {
  std::size_t n = 0;
  std::string text;
  for (; n < lines.size() && !is_blank(lines[n]) && (n == 0 || !starts_block(lines[n])); ++n) {
    if (n > 0) text += ' ';
    text += trimmed(lines[n]);
  }
  html += "<p>" + inline_html(text) + "</p>\n";
  return n;
}

// Needs at least one line. Blank lines are taken first because write_paragraph would take none of
// them, and to_html would never advance.
std::size_t write_block(Lines lines, std::string& html) {
  if (is_blank(lines[0])) return 1;
  if (is_fence(lines[0])) return write_code(lines, html);
  if (is_table_row(lines[0])) return write_table(lines, html);
  if (is_list_item(lines[0])) return write_list(lines, html);
  if (is_heading(lines[0])) {
    html += "<h3>" + inline_html(lines[0].substr(4)) + "</h3>\n";
    return 1;
  }
  return write_paragraph(lines, html);
}

}  // namespace

// Works character by character, so the '&' of an entity just written is not escaped again. Quotes
// are escaped because append_link puts addresses inside an attribute.
std::string escape_html(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::vector<Section> split_sections(std::string_view markdown) {
  // The first section always exists and holds what precedes the first "## ", even if that is
  // nothing.
  std::vector<Section> sections(1);
  bool is_in_code = false;
  for (const std::string_view line : lines_of(markdown)) {
    // Heading marks between fences are code and stay in the body.
    if (is_fence(line)) is_in_code = !is_in_code;
    // Only the first "# " line before any "## " becomes the title; later ones stay in the body.
    if (!is_in_code && sections.size() == 1 && sections[0].heading.empty() &&
        line.starts_with("# ")) {
      sections[0].heading = line.substr(2);
    } else if (!is_in_code && line.starts_with("## ")) {
      sections.push_back({std::string(line.substr(3)), {}});
    } else {
      sections.back().body.append(line).push_back('\n');
    }
  }
  return sections;
}

std::string to_html(std::string_view markdown) {
  const std::vector<std::string_view> lines = lines_of(markdown);
  std::string html;
  for (Lines rest(lines); !rest.empty();) rest = rest.subspan(write_block(rest, html));
  return html;
}

}  // namespace tarnwick::tools

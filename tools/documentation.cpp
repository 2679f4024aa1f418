// Writes the archive's documentation/index.html from the README and the model's variable table, so
// that the page says what they say and no more.
//
//   write_documentation README FILE
#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <iostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

#include "model/variable_table.h"
#include "tools/descriptions.h"
#include "tools/markdown.h"

namespace tarnwick::model {
namespace {

using tools::escape_html;

// The archive holds no sources, so the sections about working on them stay out.
constexpr std::array<std::string_view, 2> kSourceTreeSections = {"Try it", "Working on it"};

// Enough for every start value, and few enough that 5.29 does not read 5.289999999999999.
constexpr int kSignificantDigits = 15;

constexpr const char* kStyle = R"(
body { font-family: sans-serif; max-width: 60em; margin: 2em auto; padding: 0 1em; line-height: 1.4; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #bbb; padding: 0.2em 0.5em; text-align: left; vertical-align: top; }
pre { background: #f4f4f4; padding: 0.5em; overflow-x: auto; }
code { background: #f4f4f4; font-family: monospace, monospace; font-size: 0.9em; }
)";

// The result does not depend on the locale. Fifteen digits with sign, point and exponent fit
// easily into 32 characters, so the error code is not looked at.
std::string number_text(double value) {
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value,
                                 std::chars_format::general, kSignificantDigits);
  return {text.data(), end.ptr};
}

// Start values are kept as doubles whatever the type. For an enumeration the number is the index
// of its literal, counted from 0; a string has one text for all tanks.
std::string default_text(const Variable& variable, TankId tank) {
  const double value = variable.start.of[tank];
  switch (variable.type.base) {
    case RTE_INTEGER:
      if (!variable.type.literals.empty()) return variable.type.literals[to_int(value)];
      return std::to_string(to_int(value));
    case RTE_BOOLEAN:
      return value == RTE_TRUE ? "true" : "false";
    case RTE_STRING:
      return variable.start.text;
    default:
      return number_text(value);
  }
}

// Escaping happens here and in code_cell, so callers pass plain text; text escaped beforehand
// would show its entities on the page.
std::string cell(std::string_view text) { return "<td>" + escape_html(text) + "</td>"; }
std::string code_cell(std::string_view text) {
  return "<td><code>" + escape_html(text) + "</code></td>";
}

bool is_option(const Variable& variable) { return variable.name[0] == '_'; }

// The index is tested first, so the kind is asked only for a tank that has the variable.
bool is_parameter_in(const Variable& variable, TankId tank) {
  return variable.index.of[tank] != kAbsent && variable.kind(tank) == Kind::kParameter;
}

bool is_result_in(const Variable& variable, TankId tank) {
  return variable.attributes.is_result && variable.index.of[tank] != kAbsent &&
         variable.kind(tank) == Kind::kAlgebraic;
}

// One default for all four tanks when they agree.
std::string default_cells(const Variable& variable) {
  std::array<std::string, 4> defaults;
  for (const TankId tank : kTankIds) {
    // A tank in which this is no parameter gets an empty cell, which keeps the columns in line
    // with the headings.
    defaults[tank] = is_parameter_in(variable, tank) ? default_text(variable, tank) : "";
  }
  // Compares the texts as printed, not the values, so defaults that differ only beyond the
  // fifteenth digit share one cell. It spans the four tank columns of the heading.
  if (std::ranges::count(defaults, defaults[0]) == 4) {
    return "<td colspan=\"4\">" + escape_html(defaults[0]) + "</td>";
  }
  std::string cells;
  for (const std::string& text : defaults) cells += cell(text);
  return cells;
}

void write_parameters(std::ostream& page) {
  page << "<h2>Every parameter</h2>\n<table>\n<tr><th>Name</th><th>Unit</th>";
  for (const char* tank : kTankNames) page << "<th>" << tank << "</th>";
  page << "<th>Meaning</th></tr>\n";
  for (const Variable& variable : kVariables) {
    const auto is_parameter = [&](TankId tank) { return is_parameter_in(variable, tank); };
    // Shared variables are left out of this table, as are those that are a parameter in no tank.
    if (variable.index.is_shared || std::ranges::none_of(kTankIds, is_parameter)) continue;
    // No tank is passed to description_of, because the row stands for all of them; a remark about
    // a single tank cannot appear here.
    page << "<tr>" << code_cell(variable.name) << cell(variable.unit) << default_cells(variable)
         << cell(description_of(variable)) << "</tr>\n";
  }
  page << "</table>\n";
}

void write_options(std::ostream& page) {
  page << "<h2>Runtime options</h2>\n<table>\n"
       << "<tr><th>Name</th><th>Unit</th><th>Default</th><th>Meaning</th></tr>\n";
  for (const Variable& variable : kVariables) {
    if (!is_option(variable)) continue;
    // The table has one column for the default, and the start value for kTankVl fills it.
    page << "<tr>" << code_cell(variable.name) << cell(variable.unit)
         << cell(default_text(variable, kTankVl)) << cell(description_of(variable)) << "</tr>\n";
  }
  page << "</table>\n";
}

// An empty result means that no tank has the variable as a result, and write_results skips it on
// that ground.
std::string tanks_with_result(const Variable& variable) {
  std::string tanks;
  for (const TankId tank : kTankIds) {
    if (!is_result_in(variable, tank)) continue;
    if (!tanks.empty()) tanks += ", ";
    tanks += kTankNames[tank];
  }
  return tanks;
}

void write_results(std::ostream& page) {
  page << "<h2>Every result</h2>\n<table>\n"
       << "<tr><th>Name</th><th>Unit</th><th>Meaning</th><th>Tanks</th></tr>\n";
  for (const Variable& variable : kVariables) {
    const std::string tanks = tanks_with_result(variable);
    if (tanks.empty()) continue;
    page << "<tr>" << code_cell(variable.name) << cell(variable.unit)
         << cell(description_of(variable)) << cell(tanks) << "</tr>\n";
  }
  page << "</table>\n";
}

void write_readme(std::ostream& page, std::string_view readme) {
  const std::vector<tools::Section> sections = tools::split_sections(readme);
  // The first section gives the page its title, so split_sections has to return at least one.
  // Headings are escaped here, while bodies go to to_html as they are.
  page << "<h1>" << escape_html(sections[0].heading) << "</h1>\n"
       << tools::to_html(sections[0].body);
  for (const tools::Section& section : std::span(sections).subspan(1)) {
    // The heading must match exactly: a section renamed in the README appears on the page until
    // the list is changed too.
    if (std::ranges::find(kSourceTreeSections, section.heading) != kSourceTreeSections.end()) {
      continue;
    }
    page << "<h2>" << escape_html(section.heading) << "</h2>\n" << tools::to_html(section.body);
  }
}

bool write_page(const char* readme_path, const char* path) {
  std::ifstream readme_file(readme_path);
  std::ostringstream readme;
  readme << readme_file.rdbuf();
  // A README that cannot be opened shows in the stream's state, an empty one only in the text.
  // Both are checked before the page is opened, so a page that already exists is not emptied for
  // nothing.
  if (!readme_file || readme.str().empty()) return false;

  std::ofstream page(path);
  page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n<title>"
       << kModelIdentifier << "</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n";
  write_readme(page, readme.str());
  write_parameters(page);
  write_options(page);
  write_results(page);
  page << "</body>\n</html>\n";
  // Output is buffered, so an error may show only when it is flushed. A failed stream stays
  // failed, so this one test also covers the opening and every write before it.
  return static_cast<bool>(page.flush());
}

}  // namespace
}  // namespace tarnwick::model

// Exits with 2 for a wrong number of arguments and with 1 if the page was not written, so a build
// can tell them apart.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "Usage: write_documentation README FILE\n";
    return 2;
  }
  if (!tarnwick::model::write_page(argv[1], argv[2])) {
    std::cerr << "Cannot write " << argv[2] << " from " << argv[1] << '\n';
    return 1;
  }
  return 0;
}

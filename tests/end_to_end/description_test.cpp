// What the archive tells an importer about the unit, held against what the unit does.
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "host/instance.h"

namespace tarnwick::test {
namespace {

using testing::HasSubstr;

pugi::xml_document read_document(const std::filesystem::path& file,
                                 unsigned int options = pugi::parse_default) {
  pugi::xml_document document;
  EXPECT_TRUE(document.load_file(file.c_str(), options)) << file;
  return document;
}

void record(fmi2ComponentEnvironment log, fmi2String, fmi2Status, fmi2String, fmi2String format,
            ...) {
  static_cast<std::string*>(log)->append(format).push_back('\n');
}

// Every capability flag of a model-exchange unit, and whether this unit has the capability. An
// absent flag is false. The tests of saved states show the two that it has.
TEST(Description, ClaimsEachCapabilityThatTheUnitHasAndNoOther) {
  const host::Unit unit(TARNWICK_ARCHIVE);
  const pugi::xml_document document = read_document(unit.directory() / "modelDescription.xml");
  const pugi::xml_node interface = document.child("fmiModelDescription").child("ModelExchange");
  const std::map<std::string, bool> capabilities = {
      {"needsExecutionTool", false},
      {"completedIntegratorStepNotNeeded", false},
      {"canBeInstantiatedOnlyOncePerProcess", false},
      {"canNotUseMemoryManagementFunctions", false},
      {"canGetAndSetFMUstate", true},
      {"canSerializeFMUstate", true},
      {"providesDirectionalDerivative", false},
  };
  for (const auto& [flag, expected] : capabilities) {
    EXPECT_EQ(interface.attribute(flag.c_str()).as_bool(false), expected) << flag;
  }
  for (const pugi::xml_attribute attribute : interface.attributes()) {
    const std::string name = attribute.name();
    EXPECT_TRUE(name == "modelIdentifier" || capabilities.contains(name)) << name;
  }
}

// An importer that is told the unit can do without them may pass null.
TEST(Description, TheUnitCannotDoWithoutTheImportersMemoryFunctions) {
  const host::Unit unit(TARNWICK_ARCHIVE);
  const std::string resources = "file://" + unit.resources().string();
  std::string log;
  for (const bool has_allocate : {false, true}) {
    const fmi2CallbackFunctions callbacks{record, has_allocate ? std::calloc : nullptr,
                                          has_allocate ? nullptr : std::free, nullptr, &log};
    EXPECT_EQ(unit.fmi().Instantiate("tanks", fmi2ModelExchange, unit.description().guid().c_str(),
                                     resources.c_str(), &callbacks, fmi2False, fmi2True),
              nullptr);
  }
  EXPECT_THAT(log,
              HasSubstr("Memory management functions allocateMemory/freeMemory are required."));
}

// Where a tank reads a parameter, the description gives the parameter's limits; where not, it says
// so.
TEST(Description, GivesTheLimitsOfAParameterInTheTanksThatReadIt) {
  const host::Unit unit(TARNWICK_ARCHIVE);
  const pugi::xml_document document = read_document(unit.directory() / "modelDescription.xml");
  const pugi::xml_node variables = document.child("fmiModelDescription").child("ModelVariables");
  const std::pair<const char*, const char*> cases[] = {
      {"tank_vl.p_filling",
       ". It must be at least 7902.541 Pa and below 1283787.8 Pa, the critical pressure of the "
       "equation of state"},
      {"tank_mr.V_i", "Vapour volume fraction at filling. It must be at least 0 and at most 1"},
      {"tank_vr.p_max", ". It must be at least p_filling"},
      {"tank_ml.T", ". It must be above 0 K and below T_ambient"},
      {"tank_vr.V", ". It must be above 0 m3"},
      {"tank_vl.massHyd", "; tank_vl does not read it"},
      {"tank_ml.radius", "; tank_ml does not read it"},
      {"tank_mr.layer3.material.rho", "Density. It must be at least 0 kg/m3"},
      {"tank_vl.p_amb", "Ambient pressure; no result depends on it"},
  };
  for (const auto& [name, text] : cases) {
    const pugi::xml_node variable = variables.find_child_by_attribute("name", name);
    EXPECT_THAT(variable.attribute("description").value(), HasSubstr(text)) << name;
  }
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream stream(file);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

// With every run of white space as one blank.
std::string collapsed(std::string_view text) {
  std::string result;
  for (const char c : text) {
    const bool is_space = c == ' ' || c == '\n' || c == '\t';
    if (!is_space) {
      result += c;
    } else if (!result.empty() && result.back() != ' ') {
      result += ' ';
    }
  }
  if (!result.empty() && result.back() == ' ') result.pop_back();
  return result;
}

// Inline elements run on in the text, and blocks and cells are set apart.
std::string text_of(pugi::xml_node node) {
  constexpr std::array<std::string_view, 4> kInline = {"code", "strong", "a", "em"};
  std::string text;
  for (const pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata) {
      text += child.value();
    } else {
      text += text_of(child);
      if (std::ranges::find(kInline, child.name()) == kInline.end()) text += ' ';
    }
  }
  return text;
}

// The archive's documentation/index.html, read as the XML that it is written as.
class Page {
 public:
  // Blanks between elements are kept, since they separate words.
  explicit Page(const std::filesystem::path& file)
      : document_(read_document(file, pugi::parse_default | pugi::parse_ws_pcdata)) {}

  std::string text() const { return collapsed(text_of(body())); }

  // The title's, then those of the sections.
  std::vector<std::string> headings() const {
    std::vector<std::string> texts;
    for (const pugi::xml_node node : body().children()) {
      if (is_heading(node)) texts.emplace_back(node.text().get());
    }
    return texts;
  }

  // Everything between the heading and the next one.
  std::string text_under(std::string_view heading) const {
    std::string text;
    for (pugi::xml_node node = find(heading).next_sibling(); node && !is_heading(node);
         node = node.next_sibling()) {
      text += text_of(node) + ' ';
    }
    return collapsed(text);
  }

  // The table under the heading, by the text of each row's first cell. A cell that spans columns
  // fills each of them.
  std::map<std::string, std::vector<std::string>> rows_under(std::string_view heading) const {
    std::map<std::string, std::vector<std::string>> rows;
    for (const pugi::xml_node row : find(heading).next_sibling("table").children("tr")) {
      std::vector<std::string> cells;
      for (const pugi::xml_node cell : row.children()) {
        cells.insert(cells.end(), cell.attribute("colspan").as_int(1), collapsed(text_of(cell)));
      }
      rows[cells.at(0)] = cells;
    }
    return rows;
  }

 private:
  pugi::xml_node body() const { return document_.child("html").child("body"); }

  static bool is_heading(pugi::xml_node node) {
    const std::string_view name = node.name();
    return name == "h1" || name == "h2";
  }

  pugi::xml_node find(std::string_view heading) const {
    const pugi::xml_node found = body().find_child(
        [&](pugi::xml_node node) { return is_heading(node) && node.text().get() == heading; });
    EXPECT_TRUE(found) << heading;
    return found;
  }

  pugi::xml_document document_;
};

// Whether the page's text for a default is the described start value. The page gives reals to 15
// significant digits and enumerations by the names of their items.
bool is_shown_as(const std::string& shown, pugi::xml_node type, pugi::xml_node types) {
  const std::string start = type.attribute("start").value();
  if (std::string_view(type.name()) == "Real") {
    const double value = std::stod(start);
    return std::abs(std::stod(shown) - value) <= 1e-14 * std::abs(value);
  }
  if (std::string_view(type.name()) == "Enumeration") {
    const pugi::xml_node items =
        types.find_child_by_attribute("SimpleType", "name", type.attribute("declaredType").value());
    return items.child("Enumeration")
               .find_child_by_attribute("Item", "value", start.c_str())
               .attribute("name")
               .value() == shown;
  }
  return shown == start;
}

// Each line of a section, without its markup, is somewhere in the text of the page's section.
void expect_carried(std::string_view body, const std::string& page_text) {
  std::istringstream lines{std::string(body)};
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("```") || line.find_first_not_of("|-: ") == std::string::npos) continue;
    std::erase(line, '`');
    for (std::size_t at; (at = line.find("**")) != std::string::npos;) line.erase(at, 2);
    if (line.starts_with("- ")) line.erase(0, 2);
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '|');) {
      EXPECT_THAT(page_text, HasSubstr(collapsed(cell)));
    }
  }
}

class Documentation : public testing::Test {
 protected:
  const host::Unit unit{TARNWICK_ARCHIVE};
  const std::filesystem::path directory = unit.directory() / "documentation";
  const Page page{directory / "index.html"};
  const pugi::xml_document description = read_document(unit.directory() / "modelDescription.xml");
};

// The sections about the source tree stay out, since the archive holds none.
TEST_F(Documentation, CarriesEverySectionOfTheReadmeForTheUnitsUsers) {
  // The title, then each heading of level two, each with the text that follows it.
  std::vector<std::pair<std::string, std::string>> sections;
  std::istringstream readme(read_file(TARNWICK_README));
  for (std::string line; std::getline(readme, line);) {
    if (sections.empty() && line.starts_with("# ")) {
      sections.emplace_back(line.substr(2), "");
    } else if (line.starts_with("## ")) {
      sections.emplace_back(line.substr(3), "");
    } else if (!sections.empty()) {
      sections.back().second += line + '\n';
    }
  }
  std::vector<std::string> expected;
  for (const auto& [heading, body] : sections) {
    if (heading == "Try it" || heading == "Working on it") continue;
    SCOPED_TRACE(heading);
    expect_carried(body, page.text_under(heading));
    expected.push_back(heading);
  }
  EXPECT_GT(expected.size(), 4U);
  expected.insert(expected.end(), {"Every parameter", "Runtime options", "Every result"});
  EXPECT_EQ(page.headings(), expected);
}

// The archive holds neither the sources nor what building them makes.
TEST_F(Documentation, SpeaksOnlyOfWhatTheArchiveHolds) {
  const std::string text = page.text();
  for (const char* source_tree :
       {"build/", "benchmarks/", "scripts/", "tests/", "tools/", "docs/", "end-to-end", ".ci/"}) {
    EXPECT_THAT(text, testing::Not(HasSubstr(source_tree)));
  }
  EXPECT_THAT(text, HasSubstr("Import Tarnwick.fmu as a model-exchange unit"));
}

// Every parameter with its unit and its default in each tank, and every output with its tanks.
TEST_F(Documentation, ListsTheDescribedParametersAndResults) {
  const auto parameters = page.rows_under("Every parameter");
  const auto options = page.rows_under("Runtime options");
  const auto results = page.rows_under("Every result");
  const std::vector<std::string>& tanks = parameters.at("Name");
  const pugi::xml_node root = description.child("fmiModelDescription");
  int parameters_shown = 0;
  for (const pugi::xml_node variable : root.child("ModelVariables").children()) {
    const std::string name = variable.attribute("name").value();
    const std::string causality = variable.attribute("causality").value();
    const pugi::xml_node type = variable.first_child();
    SCOPED_TRACE(name);
    const std::size_t dot = name.find('.');
    const std::string tank = name.substr(0, dot);
    const std::string member = name.substr(dot + 1);
    if (causality == "parameter" && name.starts_with('_')) {
      const std::vector<std::string>& row = options.at(name);
      EXPECT_EQ(row.at(1), type.attribute("unit").value());
      EXPECT_TRUE(is_shown_as(row.at(2), type, root.child("TypeDefinitions"))) << row.at(2);
    } else if (causality == "parameter") {
      const std::vector<std::string>& row = parameters.at(member);
      const auto column = std::ranges::find(tanks, tank) - tanks.begin();
      EXPECT_EQ(row.at(1), type.attribute("unit").value());
      EXPECT_TRUE(is_shown_as(row.at(column), type, root.child("TypeDefinitions")))
          << row.at(column);
      ++parameters_shown;
    } else if (causality == "output") {
      EXPECT_THAT(results.at(member).back(), HasSubstr(tank));
      EXPECT_EQ(results.at(member).at(1), type.attribute("unit").value());
    }
  }
  EXPECT_GT(parameters_shown, 200);
}

TEST_F(Documentation, NamesTheComponentOfEveryLicenceFile) {
  const std::string licenses = read_file(directory / "licenses/license.txt");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory / "licenses")) {
    const std::string file = entry.path().filename();
    if (file == "license.txt") continue;
    ++files;
    EXPECT_THAT(licenses, testing::ContainsRegex("\n" + file + " +[A-Za-z]")) << file;
  }
  EXPECT_EQ(std::ranges::count(licenses, '\n'), files + 4);
}

}  // namespace
}  // namespace tarnwick::test

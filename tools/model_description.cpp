// Writes modelDescription.xml from the model's variable table.
//
//   write_model_description FILE
#include <algorithm>
#include <array>
#include <charconv>
#include <iostream>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "model/variable_table.h"
#include "tools/descriptions.h"

namespace tarnwick::model {
namespace {

// Builds the whole XML tree in memory and saves it as the last step, so a wrong command line
// touches no file. Each add_ function appends below the node it is handed; a pugi::xml_node is a
// light handle, so passing it by value still edits the one document. Units, enumerations and
// variables come from constant tables, and a compile-time check ties the unit names that variables
// use to the units written here. One walk over the variables fills both their list and the
// structure that points back into it by position.
constexpr int kLogLevels = 6;

// A unit is factor * kg^a m^b s^c K^d.
struct Unit {
  const char* name;
  // In the order of kBaseUnits, which add_units pairs with these by index.
  std::array<int, 4> exponents;
  int factor = 1;
};

constexpr std::array kBaseUnits{"kg", "m", "s", "K"};

// Every row is written, whether or not a variable uses it. The exponents follow from the unit's
// definition: W is kg m^2 s^-3, so W/(m.K) is kg m s^-3 K^-1, or {1, 1, -3, -1}. A watt-hour is
// 3600 J and J/m3 is kg m^-1 s^-2, hence the factor of Wh/m3.
constexpr Unit kUnits[] = {
    {"1", {0, 0, 0, 0}},          {"m", {0, 1, 0, 0}},
    {"m2", {0, 2, 0, 0}},         {"m3", {0, 3, 0, 0}},
    {"1/m3", {0, -3, 0, 0}},      {"s", {0, 0, 1, 0}},
    {"m2/s", {0, 2, -1, 0}},      {"kg", {1, 0, 0, 0}},
    {"kg/m3", {1, -3, 0, 0}},     {"kg/s", {1, 0, -1, 0}},
    {"K", {0, 0, 0, 1}},          {"1/K", {0, 0, 0, -1}},
    {"Pa", {1, -1, -2, 0}},       {"J/kg", {0, 2, -2, 0}},
    {"J/(kg.K)", {0, 2, -2, -1}}, {"W", {1, 2, -3, 0}},
    {"W/(m.K)", {1, 1, -3, -1}},  {"W/(m2.K)", {1, 0, -3, -1}},
    {"K/W", {-1, -2, 3, 1}},      {"Wh/m3", {1, -1, -2, 0}, 3600},
};

// Counting to exactly one refuses a unit listed twice as well as a missing one. An empty unit
// passes because add_type then writes no unit attribute.
constexpr bool has_defined_unit(const Variable& variable) {
  const std::string_view name = variable.unit;
  return name.empty() || std::ranges::count(kUnits, name, &Unit::name) == 1;
}

// A variable with a new unit stops the build here until kUnits has a row for it.
static_assert(std::ranges::all_of(kVariables, has_defined_unit));

// Takes every value but a double, for which the plain overload below is the better match.
template <class T>
void set(pugi::xml_node node, const char* attribute, const T& value) {
  node.append_attribute(attribute) = value;
}

// The shortest text that reads back as the same number.
void set(pugi::xml_node node, const char* attribute, double value) {
  // to_chars writes no terminator. The array starts zeroed and its last byte is withheld, so the
  // text always ends in a null; the longest shortest form of a double has 24 characters.
  std::array<char, 32> text{};
  std::to_chars(text.data(), text.data() + text.size() - 1, value);
  node.append_attribute(attribute) = text.data();
}

// Shared by add_causality and the structure, so that a variable declared an output is also listed
// as one.
bool is_output(const Variable& variable, TankId tank) {
  return variable.attributes.is_result && variable.kind(tank) == Kind::kAlgebraic;
}

void add_identity(pugi::xml_node root) {
  set(root, "fmiVersion", "2.0");
  set(root, "modelName", kModelIdentifier);
  set(root, "guid", kGuid);
  set(root, "description", "Static sizing of four cryogenic hydrogen tanks");
  set(root, "version", TARNWICK_VERSION);
  set(root, "variableNamingConvention", "structured");
  set(root, "numberOfEventIndicators", N_relations);

  pugi::xml_node interface = root.append_child("ModelExchange");
  set(interface, "modelIdentifier", kModelIdentifier);
  // The component and a few strings come from the importer's allocator, so it may not leave out
  // allocateMemory and freeMemory: canNotUseMemoryManagementFunctions stays false.
  set(interface, "canGetAndSetFMUstate", true);
  set(interface, "canSerializeFMUstate", true);
}

void add_units(pugi::xml_node list) {
  for (const Unit& unit : kUnits) {
    pugi::xml_node node = list.append_child("Unit");
    set(node, "name", unit.name);
    pugi::xml_node base = node.append_child("BaseUnit");
    for (std::size_t i = 0; i < kBaseUnits.size(); ++i) {
      // An absent exponent means 0 and an absent factor 1, so the unit "1" gets a BaseUnit without
      // attributes.
      if (unit.exponents[i] != 0) set(base, kBaseUnits[i], unit.exponents[i]);
    }
    if (unit.factor != 1) set(base, "factor", unit.factor);
  }
}

void add_enumerations(pugi::xml_node list) {
  for (const Type& type : kEnumerations) {
    pugi::xml_node node = list.append_child("SimpleType");
    set(node, "name", type.enumeration);
    pugi::xml_node items = node.append_child("Enumeration");
    // Items count from 1, and the literal at index 0 is never written. Starting at 1 also makes an
    // empty list give no items.
    for (std::size_t value = 1; value < type.literals.size(); ++value) {
      pugi::xml_node item = items.append_child("Item");
      set(item, "name", type.literals[value]);
      set(item, "value", value);
    }
  }
}

void add_log_categories(pugi::xml_node list) {
  for (int level = 1; level <= kLogLevels; ++level) {
    set(list.append_child("Category"), "name", ("logLevel" + std::to_string(level)).c_str());
  }
}

void add_causality(pugi::xml_node node, const Variable& variable, TankId tank) {
  const auto add = [node](const char* causality, const char* variability) {
    set(node, "causality", causality);
    set(node, "variability", variability);
  };
  switch (variable.kind(tank)) {
    case Kind::kConstant:
      return add("local", "constant");
    case Kind::kParameter:
      return add("parameter", "fixed");
    case Kind::kDependent:
      return add("calculatedParameter", "fixed");
    case Kind::kAlgebraic:
      // An algebraic variable that is not marked as a result stays local, and so is left out of
      // the structure.
      return add(is_output(variable, tank) ? "output" : "local", "continuous");
  }
}

void add_start(pugi::xml_node node, const Variable& variable, TankId tank) {
  // Numbers of every type are held as double and converted below to the form their element needs;
  // a string has its own field instead.
  const double value = variable.start.of[tank];
  switch (variable.type.base) {
    case RTE_INTEGER:
      return set(node, "start", to_int(value));
    case RTE_BOOLEAN:
      // The comparison yields a bool, which pugixml writes as true or false rather than as a
      // number.
      return set(node, "start", value == RTE_TRUE);
    case RTE_STRING:
      return set(node, "start", variable.start.text);
    default:
      return set(node, "start", value);
  }
}

// The first guess of an unknown is the solver's business, and not a start value in the standard's
// sense.
void add_type(pugi::xml_node parent, const Variable& variable, TankId tank) {
  // Indexed by the base type, so the order must match the values of the RTE_ constants.
  constexpr std::array kElements{"Real", "Integer", "Boolean", "String"};
  const bool is_enumeration = !variable.type.literals.empty();
  pugi::xml_node node =
      parent.append_child(is_enumeration ? "Enumeration" : kElements[variable.type.base]);
  // Must equal the name that add_enumerations gives the SimpleType.
  if (is_enumeration) set(node, "declaredType", variable.type.enumeration);
  if (*variable.unit != '\0') set(node, "unit", variable.unit);

  const Kind kind = variable.kind(tank);
  // Dependent and algebraic variables are calculated, so they carry no start.
  if (kind == Kind::kConstant || kind == Kind::kParameter) add_start(node, variable, tank);
  if (kind == Kind::kAlgebraic) {
    // Tests whether a minimum is present, not its value, so a minimum of 0 is still written.
    if (const auto min = variable.attributes.min) set(node, "min", *min);
    if (const auto nominal = variable.attributes.nominal) set(node, "nominal", *nominal);
  }
}

void add_variable(pugi::xml_node node, const Variable& variable, TankId tank) {
  set(node, "name", variable.full_name(tank).c_str());
  set(node, "valueReference", variable.value_reference(tank));
  set(node, "description", description_of(variable, tank).c_str());
  add_causality(node, variable, tank);
  add_type(node, variable, tank);
}

// The structure refers to variables by their position in the list, counted from 1.
void add_variables_and_structure(pugi::xml_node root) {
  // Both parents are made before the walk, which keeps the complete variable list ahead of the
  // structure while one pass fills them.
  pugi::xml_node variables = root.append_child("ModelVariables");
  pugi::xml_node structure = root.append_child("ModelStructure");
  pugi::xml_node outputs = structure.append_child("Outputs");
  pugi::xml_node initial_unknowns = structure.append_child("InitialUnknowns");
  int position = 0;
  for_each_variable([&](const Variable& variable, TankId tank) {
    // Counts every variable, constants included, before its use. If the third and fifth variables
    // are outputs, Outputs lists 3 and 5; skipping any variable here would shift all later
    // indices.
    ++position;
    add_variable(variables.append_child("ScalarVariable"), variable, tank);
    if (is_output(variable, tank)) set(outputs.append_child("Unknown"), "index", position);
    if (is_output(variable, tank) || variable.kind(tank) == Kind::kDependent) {
      set(initial_unknowns.append_child("Unknown"), "index", position);
    }
  });
}

bool write_description(const char* path) {
  pugi::xml_document document;
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  set(declaration, "version", "1.0");
  set(declaration, "encoding", "UTF-8");

  // The standard's schema fixes the order of the root's children, so the calls below must keep
  // theirs.
  pugi::xml_node root = document.append_child("fmiModelDescription");
  add_identity(root);
  add_units(root.append_child("UnitDefinitions"));
  add_enumerations(root.append_child("TypeDefinitions"));
  add_log_categories(root.append_child("LogCategories"));
  pugi::xml_node experiment = root.append_child("DefaultExperiment");
  set(experiment, "startTime", 0);
  set(experiment, "stopTime", 1);
  add_variables_and_structure(root);
  // False when the file cannot be written, which main turns into exit status 1; wrong usage gives
  // 2.
  return document.save_file(path, "  ");
}

}  // namespace
}  // namespace tarnwick::model

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: write_model_description FILE\n";
    return 2;
  }
  if (!tarnwick::model::write_description(argv[1])) {
    std::cerr << "Cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}

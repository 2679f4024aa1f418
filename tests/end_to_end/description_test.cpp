// What the archive tells an importer about the unit, held against what the unit does.
#include <gmock/gmock.h>

#include <map>
#include <pugixml.hpp>
#include <string>

#include "host/instance.h"

namespace tarnwick::test {
namespace {

using testing::HasSubstr;

pugi::xml_document read_document(const std::filesystem::path& file) {
  pugi::xml_document document;
  EXPECT_TRUE(document.load_file(file.c_str())) << file;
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

}  // namespace
}  // namespace tarnwick::test

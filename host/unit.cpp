// Unpacks a unit's archive and loads its library.
#include "host/unit.h"

namespace tarnwick::host {
namespace {

// RTLD_NOW resolves the library's functions at once, so an unresolved one fails here and not in a
// later call.
void* load_library(const std::filesystem::path& file) {
  if (void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
  throw std::runtime_error(std::string("Cannot load the unit's library: ") + dlerror());
}

}  // namespace

// The members are initialized in the order of their declaration, and each step uses the ones
// before it.
Unit::Unit(const std::filesystem::path& archive)
    : archive_(archive),
      description_(directory() / "modelDescription.xml"),
      library_(load_library(library_file())),
      fmi_(library_.get()) {}

std::filesystem::path Unit::library_file() const {
  return directory() / ("binaries/linux64/" + description_.model_identifier() + ".so");
}

}  // namespace tarnwick::host

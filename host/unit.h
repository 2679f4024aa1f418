// A unit's archive, unpacked and loaded. Any number of instances can share it, on any threads.
#pragma once

#include <filesystem>

#include "host/archive.h"
#include "host/description.h"
#include "host/fmi_functions.h"
#include "rte/support/handle.h"

namespace tarnwick::host {

// Each Unit loads a fresh copy of the library, and unloads it when it is destroyed.
class Unit {
 public:
  // Throws std::runtime_error with the reason when the archive cannot be used.
  explicit Unit(const std::filesystem::path& archive);

  const Description& description() const { return description_; }
  const FmiFunctions& fmi() const { return fmi_; }

  const std::filesystem::path& directory() const { return archive_.directory(); }
  std::filesystem::path resources() const { return directory() / "resources"; }
  std::filesystem::path library_file() const;

 private:
  UnpackedArchive archive_;
  Description description_;
  Handle<void, dlclose> library_;
  FmiFunctions fmi_;
};

}  // namespace tarnwick::host

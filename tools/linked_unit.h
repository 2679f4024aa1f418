// An instance of the unit that a measuring tool links in: silent, with the resources that the
// build lays out, and freed with its scope.
#pragma once

#include <cstdlib>
#include <span>
#include <stdexcept>
#include <string>

#include "model/Tarnwick.h"

namespace tarnwick {

class LinkedInstance {
 public:
  explicit LinkedInstance(const char* name) {
    const std::string resources = std::string("file://") + TARNWICK_RESOURCES;
    component_ = fmi2Instantiate(name, fmi2ModelExchange, model::kGuid, resources.c_str(),
                                 &kCallbacks, fmi2False, fmi2False);
    if (component_ == nullptr) throw std::runtime_error("the unit cannot be instantiated");
  }
  LinkedInstance(const LinkedInstance&) = delete;
  LinkedInstance& operator=(const LinkedInstance&) = delete;
  ~LinkedInstance() { fmi2FreeInstance(component_); }

  fmi2Component component() const { return component_; }

  // Sets the given reals, initializes, and reads the wanted ones. False where the unit refuses.
  bool size(std::span<const fmi2ValueReference> given, std::span<const double> values,
            std::span<const fmi2ValueReference> wanted, std::span<double> results) const {
    return fmi2SetReal(component_, given.data(), given.size(), values.data()) == fmi2OK &&
           fmi2SetupExperiment(component_, fmi2False, 0, 0, fmi2False, 0) == fmi2OK &&
           fmi2EnterInitializationMode(component_) == fmi2OK &&
           fmi2GetReal(component_, wanted.data(), wanted.size(), results.data()) == fmi2OK;
  }

 private:
  static void log_nothing(fmi2ComponentEnvironment, fmi2String, fmi2Status, fmi2String, fmi2String,
                          ...) {}
  static constexpr fmi2CallbackFunctions kCallbacks{log_nothing, std::calloc, std::free, nullptr,
                                                    nullptr};

  fmi2Component component_ = nullptr;
};

}  // namespace tarnwick

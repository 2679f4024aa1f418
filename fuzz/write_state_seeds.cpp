// Writes the seeds of the state fuzzer into the directory that it is given: images that the unit
// serialized itself in each mode, since their layout is the model's.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/loaded_unit.h"

namespace {

using namespace tarnwick;

// Takes one instance through its FMI modes in order and saves its serialized state at five points,
// each in a file named after the mode. Every image comes from the same instance, so the order of
// the calls in main decides what each one holds. write_image treats an empty image as a failure
// and throws. main turns a std::exception into a message and exit status 1, and files already
// written stay in the directory.
void write_image(const std::filesystem::path& directory, const std::string& name,
                 const host::Unit& unit, fmi2Component c) {
  const std::vector<fmi2Byte> image = fuzz::serialize_state(unit, c);
  if (image.empty()) throw std::runtime_error("The unit cannot serialize its state " + name + ".");
  std::ofstream(directory / name, std::ios::binary).write(image.data(), std::ssize(image));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  try {
    const std::filesystem::path directory = argv[1];
    std::filesystem::create_directories(directory);
    const host::Unit& unit = fuzz::loaded_unit();
    const host::FmiFunctions& fmi = unit.fmi();
    const fuzz::QuietInstance instance(unit);
    const fmi2Component c = instance.component();
    write_image(directory, "instantiated", unit, c);
    if (fmi.SetupExperiment(c, fmi2False, 0, 0, fmi2False, 0) != fmi2OK ||
        fmi.EnterInitializationMode(c) != fmi2OK) {
      throw std::runtime_error("The unit cannot be initialized.");
    }
    write_image(directory, "initializing", unit, c);
    // Leaving initialization puts the instance into event mode, where discrete states must settle
    // before continuous time may begin. The flag starts as true so that the loop below calls
    // NewDiscreteStates at least once.
    fmi2EventInfo event{.newDiscreteStatesNeeded = fmi2True};
    if (fmi.ExitInitializationMode(c) > fmi2Warning) {
      throw std::runtime_error("The unit cannot be initialized.");
    }
    while (event.newDiscreteStatesNeeded != fmi2False) fmi.NewDiscreteStates(c, &event);
    fmi.EnterContinuousTimeMode(c);
    write_image(directory, "continuous_time", unit, c);
    fmi.EnterEventMode(c);
    write_image(directory, "event", unit, c);
    fmi.Terminate(c);
    write_image(directory, "terminated", unit, c);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}

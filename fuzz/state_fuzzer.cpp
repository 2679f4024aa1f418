// FMU-state images. Each input is deserialized into a fresh instance; an image that is accepted
// must serialize to the same bytes, and the instance must survive being set to it and driven on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/loaded_unit.h"
#include "rte/support/value_reference.h"

namespace tarnwick::fuzz {
namespace {

constexpr std::size_t kEventIndicators = 4;
// An image starts with the mode, n_z and n_v, four bytes each, and goes on with the store z, where
// an option lies at the index that its value reference holds.
constexpr std::size_t kStoreStart = 12;

// The image with the held options at their start values (see is_held_option).
std::vector<fmi2Byte> with_held_options(const host::Unit& unit, const std::uint8_t* data,
                                        std::size_t size) {
  std::vector<fmi2Byte> image(data, data + size);
  for (const host::Variable& variable : unit.description().variables()) {
    const std::size_t index = rte_get_index_from_value_ref(variable.reference);
    const std::size_t offset = kStoreStart + sizeof(double) * index;
    if (!is_held_option(variable) || !variable.start || offset + sizeof(double) > size) continue;
    const double start = *host::parse_value(variable.type, *variable.start);
    std::memcpy(image.data() + offset, &start, sizeof start);
  }
  return image;
}

// The calls that may follow a restored state, in whichever mode it was saved.
void drive(const host::FmiFunctions& fmi, fmi2Component c) {
  std::vector<fmi2Real> indicators(kEventIndicators);
  fmi2EventInfo event{};
  fmi2Boolean enter_event_mode = fmi2False;
  fmi2Boolean terminate = fmi2False;
  fmi.GetEventIndicators(c, indicators.data(), indicators.size());
  fmi.ExitInitializationMode(c);
  fmi.NewDiscreteStates(c, &event);
  fmi.EnterContinuousTimeMode(c);
  fmi.SetTime(c, 1);
  fmi.GetDerivatives(c, nullptr, 0);
  fmi.GetEventIndicators(c, indicators.data(), indicators.size());
  fmi.CompletedIntegratorStep(c, fmi2True, &enter_event_mode, &terminate);
  fmi.EnterEventMode(c);
  fmi.NewDiscreteStates(c, &event);
  fmi.Terminate(c);
}

}  // namespace
}  // namespace tarnwick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwick;
  using namespace tarnwick::fuzz;
  const host::Unit& unit = loaded_unit();
  const host::FmiFunctions& fmi = unit.fmi();
  const QuietInstance instance(unit);
  const fmi2Component c = instance.component();
  const std::vector<fmi2Byte> image = with_held_options(unit, data, size);

  fmi2FMUstate state = nullptr;
  if (fmi.DeSerializeFMUstate(c, image.data(), image.size(), &state) != fmi2OK) return 0;
  std::size_t size_again = 0;
  std::vector<fmi2Byte> again(image.size());
  if (fmi.SerializedFMUstateSize(c, state, &size_again) != fmi2OK || size_again != image.size() ||
      fmi.SerializeFMUstate(c, state, again.data(), again.size()) != fmi2OK || again != image) {
    __builtin_trap();  // The reader accepted what the writer would not have written.
  }
  if (fmi.SetFMUstate(c, state) == fmi2OK) {
    read_all_variables(unit, c);
    drive(fmi, c);
    read_all_variables(unit, c);
  }
  fmi.FreeFMUstate(c, &state);
  return 0;
}

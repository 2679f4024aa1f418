// The property functions that dominate an evaluation of the model's parameters.
//
// The budgets are in instructions per call, which do not depend on the machine's load: 1,500 for
// helmholtz_energy and 15,000 for two_phase_state. To count them, divide the inclusive cost of the
// function by its calls:
//
//   valgrind --tool=callgrind build/benchmarks/property_benchmarks --benchmark_filter=two_phase
//   callgrind_annotate --inclusive=yes --tree=caller callgrind.out.<pid>

#include <benchmark/benchmark.h>

#include "model/functions/air/transport.h"
#include "model/functions/hydrogen/equation_of_state.h"
#include "model/functions/hydrogen/properties.h"

namespace tarnwick {
namespace {

template <class Call>
void measure(benchmark::State& state, const Call& call) {
  for (auto _ : state) benchmark::DoNotOptimize(call());
}

void helmholtz_energy(benchmark::State& state) {
  measure(state, [] { return hydrogen::aMBWR_dT(kMbwrCoefficients, 70.0, 20.0); });
}
BENCHMARK(helmholtz_energy);

void two_phase_state(benchmark::State& state) {
  measure(state, [] { return hydrogen::props_phX(kHydrogen, 200e3, 200e3); });
}
BENCHMARK(two_phase_state);

void one_phase_state(benchmark::State& state) {
  measure(state, [] { return hydrogen::props_phX(kHydrogen, 100e3, 3.86e6); });
}
BENCHMARK(one_phase_state);

void state_from_density(benchmark::State& state) {
  measure(state, [] { return hydrogen::props_dTX(kHydrogen, 30.0, 25.0); });
}
BENCHMARK(state_from_density);

void air_conductivity(benchmark::State& state) {
  measure(state, [] { return air::thermal_conductivity(kAir, 288.15, {0, 0.232, 0.755, 0.013}); });
}
BENCHMARK(air_conductivity);

}  // namespace
}  // namespace tarnwick

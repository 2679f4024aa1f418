// Saves, restores and serializes the state of the built archive, as an importer does.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include "host/instance.h"
#include "tests/end_to_end/reference_tank.h"
#include "tests/harness/temporary_directory.h"

namespace tarnwick::test {
namespace {

using Image = std::vector<fmi2Byte>;
using Values = std::map<std::string, double>;

// Its first tank is mostly vapour, which only the workbook that is not the default covers.
const Values kDesign = {
    {"tank_vl.useRange40to75", 0}, {"tank_vl.V_i", 0.8},      {"tank_vl.V", 40},
    {"tank_vr.radius", 1.5},       {"tank_ml.massHyd", 3000}, {"tank_mr.t_hold", 172800}};

// An instance with its own copy of the unit and of the resources.
class Importer {
 public:
  void set(const Values& design) {
    for (const auto& [name, value] : design) EXPECT_EQ(instance.set(name, value), fmi2OK) << name;
  }

  // Initializing is possible once per state, so a caller that sizes the same instance again
  // restores an image from before initialization first. With an empty design nothing is set, and
  // the values the instance already holds are the ones that get sized.
  void size(const Values& design) {
    set(design);
    EXPECT_EQ(instance.initialize(), fmi2OK);
  }

  // Every output, evaluated anew at that time.
  Values results_at(double time) {
    EXPECT_EQ(fmi.SetTime(c, time), fmi2OK);
    Values results;
    for (const host::Variable& variable : unit.description().variables()) {
      if (variable.causality == "output") results[variable.name] = instance.get(variable.name);
    }
    return results;
  }

  // Works in any mode the tests reach, including after termination. The size is asked for first
  // because the caller provides the buffer; the state itself is freed here, so only the bytes
  // outlive the call.
  Image save() {
    fmi2FMUstate state = nullptr;
    std::size_t size = 0;
    EXPECT_EQ(fmi.GetFMUstate(c, &state), fmi2OK);
    EXPECT_EQ(fmi.SerializedFMUstateSize(c, state, &size), fmi2OK);
    Image image(size);
    EXPECT_EQ(fmi.SerializeFMUstate(c, state, image.data(), size), fmi2OK);
    EXPECT_EQ(fmi.FreeFMUstate(c, &state), fmi2OK);
    return image;
  }

  // Returns the first status that is not OK, so callers can expect either outcome. SetFMUstate is
  // skipped when the bytes are refused, and the free runs on both paths.
  fmi2Status restore(const Image& image) {
    fmi2FMUstate state = nullptr;
    fmi2Status status = fmi.DeSerializeFMUstate(c, image.data(), image.size(), &state);
    if (status == fmi2OK) status = fmi.SetFMUstate(c, state);
    EXPECT_EQ(fmi.FreeFMUstate(c, &state), fmi2OK);
    return status;
  }

  // Declaration order matters: the instance is built from the unit, and the two members after it
  // are taken from these. Destruction runs in reverse, so the instance goes before the unit it
  // uses.
  host::Unit unit{TARNWICK_ARCHIVE};
  host::Instance instance{unit};
  const host::FmiFunctions& fmi = unit.fmi();
  fmi2Component c = instance.component();
};

// The reference for the other tests: a new instance that never saves or restores. Comparing with
// it by EXPECT_EQ demands equal doubles, not close ones.
Values results_of(const Values& design) {
  Importer importer;
  importer.size(design);
  return importer.results_at(1.0);
}

TEST(SavedState, Takes24101BytesAfterInstantiationAndNeverMoreThanItIsGiven) {
  constexpr std::size_t kSize = 24101;
  constexpr fmi2Byte kUntouched = 0x5A;
  Importer importer;
  EXPECT_EQ(importer.save().size(), kSize);

  fmi2FMUstate state = nullptr;
  ASSERT_EQ(importer.fmi.GetFMUstate(importer.c, &state), fmi2OK);
  // The braces need a single element type, hence the UL suffixes beside kSize. Only the last size
  // is large enough.
  for (const std::size_t size : {0UL, 3UL, 100UL, kSize - 1000, kSize - 1, kSize}) {
    Image buffer(kSize + 8, kUntouched);
    EXPECT_EQ(importer.fmi.SerializeFMUstate(importer.c, state, buffer.data(), size),
              size == kSize ? fmi2OK : fmi2Error);
    // The last byte is outside the counted range, hence 7 and not 8. For size 100 that leaves
    // 24108 - 100 = 24008 untouched bytes, and for the full size the 7 after the image.
    EXPECT_EQ(std::count(&buffer[size], &buffer.back(), kUntouched), kSize + 7 - size) << size;
  }
  EXPECT_EQ(importer.fmi.FreeFMUstate(importer.c, &state), fmi2OK);
}

TEST(SavedState, GoesOnWithTheSameResultsAfterTheInstanceHasSizedAnotherDesign) {
  Importer importer;
  const Image instantiated = importer.save();
  importer.size(kDesign);
  // Kept as a state in memory, not as an image, so it has to survive both the restore and the
  // second sizing below.
  fmi2FMUstate sized = nullptr;
  ASSERT_EQ(importer.fmi.GetFMUstate(importer.c, &sized), fmi2OK);
  const Values expected = importer.results_at(1.0);

  ASSERT_EQ(importer.restore(instantiated), fmi2OK);
  importer.size({});
  EXPECT_EQ(importer.results_at(1.0), results_of({}));

  EXPECT_EQ(importer.fmi.SetFMUstate(importer.c, sized), fmi2OK);
  EXPECT_EQ(importer.results_at(1.0), expected);
  EXPECT_EQ(importer.fmi.FreeFMUstate(importer.c, &sized), fmi2OK);
}

TEST(SavedState, GoesOnWithTheSameResultsInAnotherProcess) {
  const TemporaryDirectory directory;
  const std::filesystem::path file = directory.path() / "state";
  const auto size_and_save = [&file] {
    Importer importer;
    importer.size(kDesign);
    const Image image = importer.save();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // _Exit, which flushes nothing.
    std::ofstream(file, std::ios::binary).write(image.data(), std::ssize(image));
  };
  // The child process does the sizing, so nothing but the file reaches the parent. _Exit also
  // leaves the directory in place for the parent to read.
  ASSERT_EXIT((size_and_save(), std::_Exit(0)), testing::ExitedWithCode(0), "");

  std::ifstream stream(file, std::ios::binary);
  Importer fresh;
  ASSERT_EQ(fresh.restore(Image(std::istreambuf_iterator(stream), {})), fmi2OK);
  EXPECT_EQ(fresh.results_at(1.0), results_of(kDesign));
}

TEST(SavedState, SetAfterTerminationGoesOnWithTheSameResults) {
  Importer importer;
  importer.size(kDesign);
  const Image running = importer.save();
  ASSERT_EQ(importer.fmi.Terminate(importer.c), fmi2OK);
  const Image terminated = importer.save();

  ASSERT_EQ(importer.restore(running), fmi2OK);
  EXPECT_EQ(importer.results_at(1.0), results_of(kDesign));
  EXPECT_EQ(importer.instance.set("tank_mr.t_hold", 100000), fmi2OK);
  EXPECT_EQ(importer.fmi.EnterEventMode(importer.c), fmi2OK);
  // The instance is now in event mode with another t_hold. The refused SetTime shows that the
  // image brings back the mode too, as the same call succeeded in the running state.
  ASSERT_EQ(importer.restore(terminated), fmi2OK);
  EXPECT_EQ(importer.fmi.SetTime(importer.c, 2.0), fmi2Error);
}

// Reading a value evaluates the dependent parameters, and initializing does not do so again.
TEST(SavedState, FromBetweenReadingAValueAndInitializingGoesOnInAFreshInstance) {
  Importer first;
  first.set(kDesign);
  EXPECT_EQ(first.instance.get("tank_vl.V"), 40);
  Importer fresh;
  ASSERT_EQ(fresh.restore(first.save()), fmi2OK);
  // Sets nothing, so the design can only have come from the image.
  fresh.size({});
  EXPECT_EQ(fresh.results_at(1.0), results_of(kDesign));
}

TEST(SavedState, RollingBackAndChangingParametersSatisfiesTheEquations) {
  Importer importer;
  const Image instantiated = importer.save();
  // The negative volume comes before the last one on purpose: 250 then shows that a restore
  // recovers an instance whose initialization failed.
  for (const double V : {100.0, 60.0, -1.0, 250.0}) {
    ASSERT_EQ(importer.restore(instantiated), fmi2OK);
    for (const std::string tank : {"tank_vl.", "tank_vr.", "tank_ml.", "tank_mr."}) {
      // The other two inputs scale with the volume: 100 gives a massHyd of 5500 and a p_filling of
      // 1e5.
      importer.set({{tank + "V", V}, {tank + "massHyd", 55 * V}, {tank + "p_filling", 1e3 * V}});
    }
    ASSERT_EQ(importer.instance.initialize(), V > 0 ? fmi2OK : fmi2Error) << V;
    if (V < 0) continue;
    for (const std::string tank : {"tank_vl", "tank_vr", "tank_ml", "tank_mr"}) {
      const auto get = [&](const std::string& name) {
        return importer.instance.get(tank + '.' + name);
      };
      for (const auto& [name, expected] : reference_results(tank, get)) {
        // The tolerance is relative, so an expected 60 allows 6e-6, and an expected zero must be
        // met exactly.
        EXPECT_NEAR(get(name), expected, 1e-7 * std::abs(expected)) << tank << name << V;
      }
    }
  }
}

TEST(SavedState, EveryTruncatedImageIsRefusedAndLeavesTheInstanceAsItWas) {
  Importer importer;
  // Taken before sizing, so it differs from the state the instance is in later, and a partly
  // applied image would show in the final comparisons.
  Image image = importer.save();
  importer.size(kDesign);
  const Image before = importer.save();
  // The loop provokes one refusal for each length from 24100 down to 0, so logging is turned off
  // first.
  ASSERT_EQ(importer.fmi.SetDebugLogging(importer.c, fmi2False, 0, nullptr), fmi2OK);
  while (!image.empty()) {
    image = Image(image.begin(), image.end() - 1);  // A sanitizer sees the end of a new vector.
    ASSERT_EQ(importer.restore(image), fmi2Error) << image.size();
  }
  EXPECT_EQ(importer.save(), before);
  EXPECT_EQ(importer.results_at(1.0), results_of(kDesign));
}

}  // namespace
}  // namespace tarnwick::test

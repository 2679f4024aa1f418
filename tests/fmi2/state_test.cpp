// FMU states of a model-exchange instance.
#include "tests/fmi2/state.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "rte/instance/chattering.h"
#include "rte/instance/switches.h"
#include "tests/harness/allocation_counter.h"

namespace tarnwick::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Adds the bytes of each field in argument order, without padding. The type of an argument sets
// its width: an int takes 4 bytes, a double or std::uint64_t 8 and a char 1, so a literal of
// another type shifts everything after it.
template <class... Fields>
void append(Image& image, Fields... fields) {
  const auto append_one = [&image](auto field) {
    image.resize(image.size() + sizeof field);
    std::memcpy(&image[image.size() - sizeof field], &field, sizeof field);
  };
  (append_one(fields), ...);
}

// Works on its own copy of the image and overwrites as many bytes as the type of the field has.
// The position plus that size must lie within the image, which is not checked.
template <class Field>
Image patched(Image image, std::size_t position, Field field) {
  std::memcpy(&image[position], &field, sizeof field);
  return image;
}

// One parameter p, the variable p * t, and the strings "tank", "" and "".
TestModel small_model() {
  TestModel model{.n_parameters = 1, .n_algebraics = 1, .n_string_parameters = 1, .n_strings = 1};
  model.start_values = [](rte_t* rte) {
    parameters(rte)[0] = 2.0;
    rte->z_t.strings.values[0] = "tank";
    return 0;
  };
  model.equations = [](rte_t* rte) {
    rte->z[rte->offs_real_w] = parameters(rte)[0] * model_time(rte);
    return 0;
  };
  return model;
}

// Where the parts of the small model's image begin.
std::size_t partition_position(const TestUnit& unit) { return 12 + 3 * 8 * unit.rte()->n_z; }
// Nine offsets and ten counts of 8 bytes each make up the partition. Before it come three 4-byte
// integers and three arrays of n_z doubles, which give the 12 and the 3 * 8 * n_z above.
std::size_t strings_position(const TestUnit& unit) { return partition_position(unit) + 19 * 8; }
// Three 8-byte lengths and the four characters of "tank" lie between. The strings have no
// terminators in the image.
std::size_t flags_position(const TestUnit& unit) { return strings_position(unit) + 3 * 8 + 4; }

TEST(FmuState, HasTheDocumentedLayoutInBothDirections) {
  TestModel model = small_model();
  model.options["_cs_solver"] = 2;
  TestUnit unit(model);
  ASSERT_EQ(unit.initialize(3.0), fmi2OK);
  rte_t& rte = *unit.rte();
  rte.z_last.back() = 0.25;
  // Negative zero equals 0.0 as a number, so only a comparison of bytes shows whether its sign was
  // kept.
  rte.dz_storage.front() = -0.0;
  rte.eventPhase = 7;
  rte.options.block_solver_options.res_tol = 1e-1;
  rte.options.block_solver_options.events_epsilon = 1e-2;
  rte.events_epsilon = 1e-3;
  rte.tmp_events_epsilon = 1e-4;
  rte.newton_tolerance = 1e-5;
  rte.recomputeVariables = 1;
  rte.nextTimeEvent = {.defined = 1, .phase = 0, .time = 4.5};
  rte.atTimeEvent = RTE_TRUE;

  const auto image_with = [&](double res_tol, double events_epsilon) {
    Image image;
    append<std::int32_t>(image, 2, rte.n_z, rte.n_z);  // Continuous-time mode.
    for (const auto* values : {&rte.z, &rte.z_last, &rte.dz_storage}) {
      for (const double value : *values) append(image, value);
    }
    for (const std::uint64_t offset : {0, 0, 0, 0, 0, 0, 0, 1, 2}) append(image, offset);
    for (const std::uint64_t count : {0, 0, 1, 0, 0, 0, 0, 1, 1, 3}) append(image, count);
    // A string is its length followed by its characters, so an empty one is just a zero length.
    append(image, std::uint64_t{4}, 't', 'a', 'n', 'k', std::uint64_t{0}, std::uint64_t{0});
    // The mix of 1 and 1.0 matters: the first writes 4 bytes, the second 8.
    append(image, 7, 1, 1, res_tol, events_epsilon, 1e-3, 1e-4, 1e-5, 1, 0, 1, 0, 4.5, 1.0, 2);
    append(image, 0);  // No blocks.
    return image;
  };
  const Image image = State(unit).image();
  EXPECT_EQ(image, image_with(1e-1, 1e-2));

  // A restore takes the tolerances of the solvers from those of the instance.
  const TestUnit fresh(small_model());
  ASSERT_EQ(State(fresh, image).set(fresh), fmi2OK);
  // The restored res_tol is the newton_tolerance of 1e-5 instead of 1e-1, and the events_epsilon
  // of the solvers is the instance's 1e-3 instead of 1e-2. All other bytes are those of the first
  // unit.
  EXPECT_EQ(State(fresh).image(), image_with(1e-5, 1e-3));
}

TEST(FmuState, IsRefreshedWithoutAllocatingAndCanBeSetRepeatedly) {
  TestUnit unit(small_model());
  State state(unit);
  ASSERT_EQ(unit.initialize(3.0), fmi2OK);
  EXPECT_EQ(allocations_in([&] { state.refresh(); }), 0U);
  for (const double time : {5.0, 7.0}) {
    ASSERT_EQ(fmi2_set_time(unit.c(), time), fmi2OK);
    EXPECT_EQ(unit.get(unit.rte()->offs_real_w), 2 * time);
    // Each pass has moved on from time 3, to results of 10 and then 14, and must come back to 2 *
    // 3 = 6 from the same state.
    ASSERT_EQ(state.set(unit), fmi2OK);
    EXPECT_EQ(unit.get(unit.rte()->offs_real_w), 6.0);
  }
}

// As an importer does that keeps one state for all its images. A refused image leaves the state.
TEST(FmuState, IsReadIntoTheStateThatItIsGiven) {
  TestUnit unit(small_model());
  const Image instantiated = State(unit).image();
  ASSERT_EQ(unit.initialize(3.0), fmi2OK);
  State state(unit);
  const Image initialized = state.image();
  // Were the two images equal, the comparisons below would hold even if nothing was read.
  ASSERT_NE(instantiated, initialized);

  const fmi2FMUstate given = state.handle();
  for (const Image* image : {&instantiated, &initialized, &instantiated}) {
    ASSERT_EQ(state.read(*image), fmi2OK);
    EXPECT_EQ(state.handle(), given);
    EXPECT_EQ(state.image(), *image);
  }
  EXPECT_EQ(state.read(patched(initialized, 0, -1)), fmi2Error);
  EXPECT_EQ(state.handle(), given);
  // The last image read was the instantiated one, so that is what the state must still hold after
  // the refusal.
  EXPECT_EQ(state.image(), instantiated);
}

TEST(FmuState, AnImageWithAnImpossibleFieldIsRefused) {
  TestUnit unit(small_model());
  const Image image = State(unit).image();
  // Counted from the flags, is_initialized follows two ints (8 bytes). Before
  // recompute_init_dependent there are three ints, five doubles and an int (12 + 40 + 4 = 56), and
  // from there to the number of blocks three ints, two doubles and an int (56 + 12 + 16 + 4 = 88).
  const std::size_t flags = flags_position(unit);
  Image too_long = image;
  too_long.push_back(0);
  // Each case changes one thing. In the string partition, entry 7 is an offset, 1 in the valid
  // image, and entry 11 is the third count, also 1. The last count, just before the strings, is
  // their total of 3. The terminator replaces the second letter of "tank", which 8 bytes of length
  // and one character precede.
  const std::pair<const char*, Image> cases[] = {
      {"negative mode", patched(image, 0, -1)},
      {"mode that is never entered", patched(image, 0, 4)},
      {"n_z", patched(image, 4, unit.rte()->n_z + 1)},
      {"n_v", patched(image, 8, -1)},
      {"string offset", patched(image, partition_position(unit) + 7 * 8, 2)},
      {"string count", patched(image, partition_position(unit) + 11 * 8, 2)},
      {"number of strings", patched(image, strings_position(unit) - 8, 4)},
      {"string length", patched(image, strings_position(unit), UINT64_MAX)},
      {"terminator within a string", patched(image, strings_position(unit) + 9, '\0')},
      {"is_initialized", patched(image, flags + 8, 2)},
      {"recompute_init_dependent", patched(image, flags + 56, -1)},
      {"number of blocks", patched(image, flags + 88, 1)},
      {"trailing byte", too_long},
  };
  ASSERT_TRUE(State(unit, image).exists());
  for (const auto& [name, corrupt] : cases) {
    unit.log.clear();
    EXPECT_FALSE(State(unit, corrupt).exists()) << name;
    EXPECT_THAT(unit.log, HasSubstr("State is corrupt, cannot be set!")) << name;
  }
}

TEST(FmuState, OfAnotherModelIsRefusedBeforeAnythingChanges) {
  TestUnit unit(small_model());
  const Image before = State(unit).image();
  // Each pass raises one of the two counts, so the other model differs once in its reals and once
  // in its strings.
  for (const auto count : {&TestModel::n_algebraics, &TestModel::n_strings}) {
    TestModel model = small_model();
    ++(model.*count);
    TestUnit other(model);
    ASSERT_EQ(other.initialize(), fmi2OK);
    EXPECT_EQ(State(other).set(unit), fmi2Error);
    EXPECT_FALSE(State(unit, State(other).image()).exists());
    EXPECT_EQ(State(unit).image(), before);
  }
}

TEST(FmuState, NullArgumentsAreRefusedAndFreeingClearsTheHandle) {
  const TestUnit unit(small_model());
  fmi2FMUstate handle = nullptr;
  std::size_t size = 0;
  EXPECT_EQ(fmi2_get_fmu_state(nullptr, &handle), fmi2Fatal);
  EXPECT_EQ(fmi2_free_fmu_state(nullptr, &handle), fmi2Fatal);
  EXPECT_EQ(fmi2_free_fmu_state(unit.c(), &handle), fmi2OK);
  EXPECT_EQ(fmi2_set_fmu_state(unit.c(), handle), fmi2Error);
  EXPECT_EQ(fmi2_serialized_fmu_state_size(unit.c(), handle, &size), fmi2Error);
  EXPECT_EQ(unit.log, "");

  EXPECT_EQ(fmi2_get_fmu_state(unit.c(), nullptr), fmi2Error);
  EXPECT_EQ(fmi2_de_serialize_fmu_state(unit.c(), nullptr, 100, &handle), fmi2Error);
  // The failed read left the handle null, so this makes a new state.
  ASSERT_EQ(fmi2_get_fmu_state(unit.c(), &handle), fmi2OK);
  EXPECT_EQ(fmi2_serialize_fmu_state(unit.c(), handle, nullptr, 100), fmi2Error);
  EXPECT_EQ(fmi2_free_fmu_state(unit.c(), &handle), fmi2OK);
  EXPECT_EQ(handle, nullptr);
}

TEST(FmuState, ExternalObjectsAreMadeFromTheSavedParametersAndOnlyWhenNeeded) {
  std::vector<double> made_from;
  TestModel model = small_model();
  model.n_external_objects = 1;
  model.dependent_parameters = [&](rte_t* rte) {
    made_from.push_back(parameters(rte)[0]);
    return 0;
  };
  TestUnit unit(model);
  ASSERT_EQ(unit.set(kFirstParameter, 5.0), fmi2OK);
  const State unevaluated(unit);
  // Reading a parameter evaluates the dependent parameters. That adds the one 5, which
  // initialization then does not repeat.
  EXPECT_EQ(unit.get(kFirstParameter), 5.0);
  const State evaluated(unit);
  ASSERT_EQ(unit.initialize(), fmi2OK);
  const State initialized(unit);
  // The unit has objects made from 5 during these calls, so none of the three makes them again.
  // The order counts: the unevaluated state comes last and leaves the evaluation outstanding,
  // which is why setting the evaluated one next adds a second 5.
  for (const State* state : {&initialized, &evaluated, &unevaluated}) {
    ASSERT_EQ(state->set(unit), fmi2OK);
  }
  EXPECT_THAT(made_from, ElementsAre(5));
  ASSERT_EQ(evaluated.set(unit), fmi2OK);
  EXPECT_THAT(made_from, ElementsAre(5, 5));

  TestUnit fresh(model);
  // The parameter starts at 2 here, so a 5 shows that the saved parameters are in place before the
  // objects are made.
  ASSERT_EQ(State(fresh, initialized.image()).set(fresh), fmi2OK);
  EXPECT_THAT(made_from, ElementsAre(5, 5, 5));
  for (const char* node : {"GetState", "SerializeState"}) EXPECT_THAT(unit.log, HasSubstr(node));
  for (const char* node : {"DeserializeState", "SetState", "may lead to unexpected result."}) {
    EXPECT_THAT(fresh.log, HasSubstr(node));
  }
}

TEST(FmuState, GivesAFreshInstanceWhatInitializationWouldHaveDerived) {
  TestModel model{.relations = {RTE_REL_GT}};
  // Built before the option changes, so 1e-3 can reach this instance only through the state.
  const TestUnit fresh(model);
  model.options["_time_events_default_tol"] = 1e-3;
  TestUnit unit(model);
  ASSERT_EQ(unit.initialize(), fmi2OK);
  rte_get_sw(unit.rte())[0] = RTE_TRUE;

  ASSERT_EQ(State(fresh, State(unit).image()).set(fresh), fmi2OK);
  EXPECT_EQ(fresh.rte()->time_events_epsilon, 1e-3);
  EXPECT_THAT(fresh.rte()->chattering->pre_switches, ElementsAre(RTE_TRUE));
}

// The small model, whose equations read p through an external object made from it.
TestModel tabulated_model() {
  TestModel model = small_model();
  model.n_external_objects = 1;
  model.dependent_parameters = [](rte_t* rte) {
    // One evaluation can follow another, so the old object goes first. Deleting null does nothing.
    delete static_cast<double*>(rte->ext_objs[0]);
    rte->ext_objs[0] = new double(parameters(rte)[0]);
    return 0;
  };
  model.destruct_external_objects = [](rte_t* rte) {
    // Clearing the slot keeps a second call from deleting the object twice and lets the equations
    // see that it is gone.
    delete static_cast<double*>(std::exchange(rte->ext_objs[0], nullptr));
    return 0;
  };
  model.equations = [](rte_t* rte) {
    const auto* p = static_cast<const double*>(rte->ext_objs[0]);
    if (p == nullptr) return -1;
    rte->z[rte->offs_real_w] = *p * model_time(rte);
    return 0;
  };
  return model;
}

TEST(FmuState, TerminationFollowsTheStateThatIsSet) {
  TestUnit unit(tabulated_model());
  ASSERT_EQ(unit.initialize(), fmi2OK);
  const State running(unit);
  ASSERT_EQ(fmi2_terminate(unit.c()), fmi2OK);
  const State terminated(unit);
  // These two are read while the unit is terminated, so reading cannot rely on its external
  // object.
  const State running_image(unit, running.image());
  const State terminated_image(unit, terminated.image());

  for (const State* state : {&running, &running_image}) {
    ASSERT_EQ(fmi2_terminate(unit.c()), fmi2OK);
    ASSERT_EQ(state->set(unit), fmi2OK);
    EXPECT_EQ(fmi2_set_time(unit.c(), 1.5), fmi2OK);
    EXPECT_EQ(unit.get(unit.rte()->offs_real_w), 2.0 * 1.5);
    // The next pass must undo this, or it would get 4 * 1.5 = 6 instead of 3.
    EXPECT_EQ(unit.set(kFirstParameter, 4.0), fmi2OK);
    EXPECT_EQ(unit.handle_event(), fmi2OK);
  }
  for (const State* state : {&terminated, &terminated_image}) {
    // Going back to the running state first makes the object again, so the null slot below is the
    // work of the terminated state.
    ASSERT_EQ(running.set(unit), fmi2OK);
    ASSERT_EQ(state->set(unit), fmi2OK);
    EXPECT_EQ(unit.rte()->ext_objs[0], nullptr);
    EXPECT_EQ(fmi2_set_time(unit.c(), 1.5), fmi2Error);
    EXPECT_EQ(unit.set(kFirstParameter, 4.0), fmi2Error);
    EXPECT_EQ(fmi2_enter_event_mode(unit.c()), fmi2Error);
  }
}

TEST(FmuState, IsRefusedWhenItsExternalObjectsCannotBeMadeAgain) {
  TestUnit unit(tabulated_model());
  ASSERT_EQ(unit.initialize(), fmi2OK);
  const State running(unit);
  // Without this the unit would still have its object and would not need the evaluation that is
  // made to fail next.
  ASSERT_EQ(fmi2_terminate(unit.c()), fmi2OK);
  unit.model.dependent_parameters = [](rte_t*) { return 1; };
  TestUnit fresh(unit.model);
  for (TestUnit* without_them : {&unit, &fresh}) {
    EXPECT_EQ(State(*without_them, running.image()).set(*without_them), fmi2Error);
    EXPECT_THAT(without_them->log,
                HasSubstr("The external objects of the state could not be made"));
  }
  // The refused state does not revive the unit, which stays terminated.
  EXPECT_EQ(fmi2_set_time(unit.c(), 1.5), fmi2Error);
}

TEST(FmuState, CarriesTheStopTimeOfItsExperiment) {
  TestUnit unit(small_model());
  fmi2Component c = unit.c();
  ASSERT_EQ(fmi2_setup_experiment(c, fmi2False, 0.0, 0.0, fmi2True, 0.5), fmi2OK);
  const State limited(unit);
  ASSERT_EQ(fmi2_setup_experiment(c, fmi2False, 0.0, 0.0, fmi2False, 0.0), fmi2OK);
  const State unlimited(unit);
  for (const auto& [state, status] : {std::pair{&limited, fmi2Error}, {&unlimited, fmi2OK}}) {
    ASSERT_EQ(state->set(unit), fmi2OK);
    ASSERT_EQ(fmi2_enter_initialization_mode(c), fmi2OK);
    ASSERT_EQ(fmi2_exit_initialization_mode(c), fmi2OK);
    // Time 1 lies beyond the stop time of 0.5 that only the first state carries.
    EXPECT_EQ(fmi2_set_time(c, 1.0), status);
  }
}

}  // namespace
}  // namespace tarnwick::test

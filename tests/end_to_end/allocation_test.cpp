// Whichever of the process's allocations fails in the life of an instance, the unit reports it with
// a status and never crashes, hangs or hands out wrong values.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "host/instance.h"

#ifdef TARNWICK_FAILING_ALLOCATIONS
#include "tests/end_to_end/failing_allocations.h"
#endif

namespace tarnwick::test {
namespace {

// What a life cycle in a child process comes to, as its exit status.
enum Ending : int { kSucceeded = 0, kRefused = 1, kWrongValues = 2 };

// A run takes milliseconds; one that lasts this long hangs, and ends with SIGALRM.
constexpr unsigned kSecondsPerRun = 20;
constexpr int kConcurrentRuns = 4;

// The default design, and after a reset another one.
constexpr std::array<std::pair<const char*, double>, 2> kDesigns = {
    {{"tank_vl.V", 100}, {"tank_vr.radius", 2}}};

void ignore(fmi2ComponentEnvironment, fmi2String, fmi2Status, fmi2String, fmi2String, ...) {}

// Everything that a life cycle needs is made before it starts, so that the cycle allocates nothing
// but what the unit allocates.
class LifeCycle {
 public:
  explicit LifeCycle(const host::Unit& unit)
      : fmi_(unit.fmi()),
        guid_(unit.description().guid()),
        location_("file://" + unit.resources().string()) {
    for (const host::Variable& variable : unit.description().variables()) {
      if (variable.type == host::VariableType::kReal) reals_.push_back(variable.reference);
    }
    for (std::size_t k = 0; k < kDesigns.size(); ++k) {
      parameters_[k] = unit.description().variable(kDesigns[k].first).reference;
      expected_[k].resize(reals_.size());
    }
    values_.resize(reals_.size());
  }

  // Runs a cycle and keeps its values as those that every later cycle must give.
  Ending run_as_reference() {
    recording_ = true;
    const Ending ending = run();
    recording_ = false;
    return ending;
  }

  // Takes the values of a reference, and room for its serialized state.
  void expect_as(const LifeCycle& reference) {
    expected_ = reference.expected_;
    serialized_ = reference.serialized_;
  }

  // Instantiate, size, get, save, serialize, deserialize, restore, get, reset, size again, get,
  // free. The first call that does not succeed ends the cycle; what exists is then freed.
  Ending run() {
    component_ = fmi_.Instantiate("tanks", fmi2ModelExchange, guid_.c_str(), location_.c_str(),
                                  &callbacks_, fmi2False, fmi2True);
    if (component_ == nullptr) return kRefused;
    const Ending ending = run_on_instance();
    for (fmi2FMUstate* state : {&saved_, &restored_}) {
      if (*state != nullptr) fmi_.FreeFMUstate(component_, state);
    }
    fmi_.FreeInstance(component_);
    return ending;
  }

 private:
  Ending run_on_instance() {
    if (!sized(0)) return kRefused;
    if (const Ending got = get(0); got != kSucceeded) return got;
    std::size_t size = 0;
    if (fmi_.GetFMUstate(component_, &saved_) != fmi2OK ||
        fmi_.SerializedFMUstateSize(component_, saved_, &size) != fmi2OK) {
      return kRefused;
    }
    serialized_.resize(size);  // Only the reference allocates here; later cycles find the room.
    if (fmi_.SerializeFMUstate(component_, saved_, serialized_.data(), size) != fmi2OK ||
        fmi_.DeSerializeFMUstate(component_, serialized_.data(), size, &restored_) != fmi2OK ||
        fmi_.SetFMUstate(component_, restored_) != fmi2OK) {
      return kRefused;
    }
    if (const Ending got = get(0); got != kSucceeded) return got;
    if (fmi_.Reset(component_) != fmi2OK || !sized(1)) return kRefused;
    return get(1);
  }

  bool sized(std::size_t k) {
    fmi2EventInfo event{};
    if (fmi_.SetReal(component_, &parameters_[k], 1, &kDesigns[k].second) != fmi2OK ||
        fmi_.SetupExperiment(component_, fmi2False, 0, 0, fmi2False, 0) != fmi2OK ||
        fmi_.EnterInitializationMode(component_) != fmi2OK ||
        fmi_.ExitInitializationMode(component_) != fmi2OK ||
        fmi_.NewDiscreteStates(component_, &event) != fmi2OK) {
      return false;
    }
    return !event.newDiscreteStatesNeeded;
  }

  Ending get(std::size_t k) {
    if (fmi_.GetReal(component_, reals_.data(), reals_.size(), values_.data()) != fmi2OK) {
      return kRefused;
    }
    if (recording_) expected_[k] = values_;
    const std::size_t bytes = values_.size() * sizeof(double);
    return std::memcmp(values_.data(), expected_[k].data(), bytes) == 0 ? kSucceeded : kWrongValues;
  }

  const host::FmiFunctions& fmi_;
  const std::string guid_;
  const std::string location_;
  const fmi2CallbackFunctions callbacks_{ignore, std::calloc, std::free, nullptr, nullptr};
  std::vector<fmi2ValueReference> reals_;
  std::array<fmi2ValueReference, kDesigns.size()> parameters_{};
  std::array<std::vector<double>, kDesigns.size()> expected_;
  std::vector<double> values_;
  std::vector<fmi2Byte> serialized_;
  bool recording_ = false;
  fmi2Component component_ = nullptr;
  fmi2FMUstate saved_ = nullptr;
  fmi2FMUstate restored_ = nullptr;
};

#ifdef TARNWICK_FAILING_ALLOCATIONS

struct Outcomes {
  std::size_t succeeded = 0;
  std::size_t refused = 0;
  std::vector<std::size_t> wrong_values;       // The numbers of the failed calls.
  std::map<std::size_t, int> ended_by_signal;  // Signal by number of the failed call.
};

// In a child process: limits its time and, from now on, fails the allocation call `call` (none for
// 0). SUNDIALS tells the standard error stream of each failure, which says nothing new here.
void start_child(std::size_t call) {
  alarm(kSecondsPerRun);
  if (const int nowhere = open("/dev/null", O_WRONLY); nowhere >= 0) dup2(nowhere, STDERR_FILENO);
  fail_allocation(call);
}

// Runs a life cycle in a child process for each of the calls, failing that call.
Outcomes fail_each(LifeCycle& cycle, std::size_t calls) {
  Outcomes outcomes;
  std::map<pid_t, std::size_t> running;
  const auto wait_for_one = [&] {
    int status = 0;
    const pid_t child = waitpid(-1, &status, 0);
    if (child <= 0) return;
    const std::size_t call = running.extract(child).mapped();
    if (WIFSIGNALED(status)) {
      outcomes.ended_by_signal[call] = WTERMSIG(status);
    } else if (WEXITSTATUS(status) == kWrongValues) {
      outcomes.wrong_values.push_back(call);
    } else {
      ++(WEXITSTATUS(status) == kSucceeded ? outcomes.succeeded : outcomes.refused);
    }
  };
  for (std::size_t call = 1; call <= calls; ++call) {
    if (std::ssize(running) == kConcurrentRuns) wait_for_one();
    const pid_t child = fork();
    if (child == 0) {
      start_child(call);
      _exit(cycle.run());
    }
    running[child] = call;
  }
  while (!running.empty()) wait_for_one();
  return outcomes;
}

// The workbook files of a fresh copy of the unit are read and inflated in the first design, and
// then kept, so that the design after the reset takes another path.
TEST(FailingAllocation, AtAnyCallOfALifeCycleGivesAStatusAndNeverACrashAHangOrWrongValues) {
  const host::Unit unit(TARNWICK_ARCHIVE);
  const host::Unit reference_unit(TARNWICK_ARCHIVE);
  LifeCycle reference(reference_unit);
  ASSERT_EQ(reference.run_as_reference(), kSucceeded);
  ASSERT_EQ(reference.run(), kSucceeded);  // With the workbook files kept from the first.
  LifeCycle cycle(unit);
  cycle.expect_as(reference);

  // In a child, so that the copy under test reaches the first reading of its workbooks fresh.
  std::size_t calls = 0;
  std::array<int, 2> pipe_ends{};
  ASSERT_EQ(pipe(pipe_ends.data()), 0);
  if (fork() == 0) {
    start_child(0);
    const Ending ending = cycle.run();
    const std::size_t counted = allocations_counted();
    if (ending != kSucceeded || write(pipe_ends[1], &counted, sizeof counted) < 0) _exit(ending);
    _exit(0);
  }
  close(pipe_ends[1]);
  ASSERT_EQ(read(pipe_ends[0], &calls, sizeof calls), sizeof calls);
  close(pipe_ends[0]);
  wait(nullptr);
  ASSERT_GT(calls, 0U);

  const Outcomes outcomes = fail_each(cycle, calls);
  std::printf("Failing each of %zu allocations: %zu succeeded, %zu refused\n", calls,
              outcomes.succeeded, outcomes.refused);
  EXPECT_THAT(outcomes.ended_by_signal, testing::IsEmpty()) << "the failed call, and the signal";
  EXPECT_THAT(outcomes.wrong_values, testing::IsEmpty()) << "the failed calls";
  EXPECT_EQ(outcomes.succeeded + outcomes.refused, calls);
}

#else

TEST(FailingAllocation, AtAnyCallOfALifeCycleGivesAStatusAndNeverACrashAHangOrWrongValues) {
  GTEST_SKIP() << "A sanitizer replaces malloc itself, so this program cannot make it fail.";
}

#endif

}  // namespace
}  // namespace tarnwick::test

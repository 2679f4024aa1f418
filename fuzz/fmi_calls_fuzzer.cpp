// Sequences of FMI calls with hostile arguments on the built unit. An input is a script: its first
// bytes say how the instance is made, and then each byte picks a call, whose arguments come from
// the bytes after it. Arguments are hostile in value, never in memory: an array holds the number of
// elements that the call is told, or is null.
#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/loaded_unit.h"
#include "rte/support/value_reference.h"

namespace tarnwick::fuzz {
namespace {

constexpr std::size_t kMaxCalls = 64;
constexpr std::size_t kMaxElements = 6;
constexpr std::size_t kMaxTextLength = 64;
constexpr int kStateSlots = 2;
// A byte below this picks from a table of values; one above it takes raw bytes.
constexpr std::uint8_t kRawFrom = 0xC0;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr std::array kReals = {0.0,       -0.0,       1.0,     -1.0,     0.5,     kNaN,
                               kInfinity, -kInfinity, DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN,
                               1e-300,    1e300,      273.15,  1e5,      -1e5,    3600.0};
constexpr std::array kIntegers = {0, 1, -1, 2, 3, 4, 7, 100, INT_MAX, INT_MIN};
constexpr std::array kCategories = {"logLevel1", "logLevel2", "logLevel3", "logLevel4",
                                    "logLevel5", "logLevel6", "logAll",    ""};

enum class Call : std::uint8_t {
  kSetupExperiment,
  kEnterInitializationMode,
  kExitInitializationMode,
  kEnterEventMode,
  kNewDiscreteStates,
  kEnterContinuousTimeMode,
  kCompletedIntegratorStep,
  kSetTime,
  kSetContinuousStates,
  kGetDerivatives,
  kGetEventIndicators,
  kGetContinuousStates,
  kGetNominals,
  kSetReal,
  kSetInteger,
  kSetBoolean,
  kSetString,
  kGetReal,
  kGetInteger,
  kGetBoolean,
  kGetString,
  kGetState,
  kSetState,
  kFreeState,
  kSerializeState,
  kDeserializeState,
  kGetDirectionalDerivative,
  kSetDebugLogging,
  kTerminate,
  kReset,
  kCount
};

// The bytes of the input, taken from the front; zeros once they run out.
class Script {
 public:
  explicit Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool done() const { return position_ >= size_; }

  std::uint8_t byte() { return done() ? 0 : data_[position_++]; }

  template <class T>
  T raw() {
    T value{};
    const std::size_t count = std::min(sizeof value, size_ - std::min(position_, size_));
    std::memcpy(&value, data_ + position_, count);
    position_ += count;
    return value;
  }

  template <class T, std::size_t N>
  T pick_or_raw(const std::array<T, N>& table) {
    const std::uint8_t choice = byte();
    return choice < kRawFrom ? table[choice % N] : raw<T>();
  }

  std::size_t count() { return byte() % (kMaxElements + 1); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

struct VariablePool {
  std::array<std::vector<fmi2ValueReference>, 4> by_type;  // Indexed by host::VariableType order.
  std::vector<int> held_indices;                           // Store indices of the held options.
  std::vector<std::string> texts;
};

std::size_t type_slot(host::VariableType type) {
  switch (type) {
    case host::VariableType::kReal:
      return 0;
    case host::VariableType::kInteger:
      return 1;
    case host::VariableType::kBoolean:
      return 2;
    case host::VariableType::kString:
      return 3;
  }
  return 0;
}

VariablePool make_pool(const host::Unit& unit) {
  VariablePool pool;
  for (const host::Variable& variable : unit.description().variables()) {
    if (is_held_option(variable)) {
      pool.held_indices.push_back(rte_get_index_from_value_ref(variable.reference));
    } else {
      pool.by_type[type_slot(variable.type)].push_back(variable.reference);
    }
  }
  const std::filesystem::path resources = staged_resources();
  pool.texts = {"",
                "NoName",
                "tab",
                std::string(1000, 'x'),
                (resources / "0/UnitDormancy-40to75.xlsx").string(),
                (resources / "1/UnitDormancy-5to70.xlsx").string(),
                (resources / "missing.xlsx").string(),
                resources.string(),
                "modelica://Tarnwick/0/UnitDormancy-40to75.xlsx",
                "file:///nonexistent%20directory/book.mat"};
  return pool;
}

// Everything that one input works on.
class Session {
 public:
  Session(const host::Unit& unit, const VariablePool& pool, Script& script)
      : unit_(unit), fmi_(unit.fmi()), pool_(pool), script_(script) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    if (c_ == nullptr) return;
    for (fmi2FMUstate& state : states_) fmi_.FreeFMUstate(c_, &state);
    fmi_.FreeInstance(c_);
  }

  bool instantiate();
  void call(Call call);

 private:
  double real() { return script_.pick_or_raw(kReals); }
  int integer() { return script_.pick_or_raw(kIntegers); }
  fmi2Boolean boolean() { return script_.byte() % 4 == 3 ? integer() : script_.byte() % 2; }
  std::string text();
  fmi2FMUstate& slot() { return states_[script_.byte() % kStateSlots]; }
  bool null_array() { return script_.byte() == 0xFF; }

  std::vector<fmi2ValueReference> references(host::VariableType type, std::size_t n);

  template <class Value, class Setter, class Make>
  void set(host::VariableType type, Setter setter, const Make& make);
  template <class Value, class Getter>
  void get(host::VariableType type, Getter getter);
  template <class Function>
  void with_reals(Function function);

  void serialize_state();
  void deserialize_state();
  void set_debug_logging();
  void directional_derivative();

  const host::Unit& unit_;
  const host::FmiFunctions& fmi_;
  const VariablePool& pool_;
  Script& script_;
  fmi2CallbackFunctions callbacks_{};
  int allocations_left_ = 0;
  fmi2Component c_ = nullptr;
  std::array<fmi2FMUstate, kStateSlots> states_{};
  std::vector<fmi2Byte> image_;
};

std::string Session::text() {
  const std::uint8_t choice = script_.byte();
  if (choice < kRawFrom) return pool_.texts[choice % pool_.texts.size()];
  // No slashes, so that raw text names no file beyond the working directory.
  std::string raw;
  for (std::size_t length = script_.byte() % kMaxTextLength; raw.size() < length;) {
    const auto c = static_cast<char>(script_.byte());
    raw += c == '/' || c == '\0' ? '_' : c;
  }
  return raw;
}

// Known variables of the type, or references that no variable of it has.
std::vector<fmi2ValueReference> Session::references(host::VariableType type, std::size_t n) {
  const std::vector<fmi2ValueReference>& known = pool_.by_type[type_slot(type)];
  std::vector<fmi2ValueReference> chosen;
  while (chosen.size() < n) {
    const std::uint8_t choice = script_.byte();
    fmi2ValueReference reference = 0;
    if (choice < kRawFrom && !known.empty()) {
      reference = known[(choice << 8 | script_.byte()) % known.size()];
    } else {
      reference = script_.raw<fmi2ValueReference>();
      if (std::ranges::count(pool_.held_indices, rte_get_index_from_value_ref(reference)) != 0) {
        continue;
      }
    }
    chosen.push_back(reference);
  }
  return chosen;
}

template <class Value, class Setter, class Make>
void Session::set(host::VariableType type, Setter setter, const Make& make) {
  const std::vector<fmi2ValueReference> refs = references(type, script_.count());
  std::vector<Value> values(refs.size());
  for (Value& value : values) value = make();
  const bool null = null_array();
  setter(c_, null ? nullptr : refs.data(), refs.size(), null ? nullptr : values.data());
}

template <class Value, class Getter>
void Session::get(host::VariableType type, Getter getter) {
  const std::vector<fmi2ValueReference> refs = references(type, script_.count());
  std::vector<Value> values(refs.size());
  const bool null = null_array();
  getter(c_, refs.data(), refs.size(), null ? nullptr : values.data());
}

// Calls function(values, n) with n hostile reals, which it may read or overwrite.
template <class Function>
void Session::with_reals(Function function) {
  std::vector<fmi2Real> values(script_.count());
  for (fmi2Real& value : values) value = real();
  function(null_array() ? nullptr : values.data(), values.size());
}

bool Session::instantiate() {
  const std::uint8_t how = script_.byte();
  allocations_left_ = (how & 1) != 0 ? script_.byte() : INT_MAX;
  callbacks_ = quiet_callbacks(&allocations_left_);
  if ((how & 2) != 0) callbacks_.logger = nullptr;
  const std::string guid = (how & 4) != 0 ? text() : unit_.description().guid();
  std::string resources = resource_uri();
  if ((how & 8) != 0) resources = (how & 16) != 0 ? resources + "/" : text();
  const auto type = static_cast<fmi2Type>((how & 32) != 0 ? integer() : fmi2ModelExchange);
  c_ = fmi_.Instantiate((how & 64) != 0 ? nullptr : "fuzz", type, guid.c_str(), resources.c_str(),
                        (how & 128) != 0 && script_.byte() == 0 ? nullptr : &callbacks_, boolean(),
                        boolean());
  return c_ != nullptr;
}

void Session::serialize_state() {
  fmi2FMUstate state = slot();
  std::size_t size = 0;
  if (fmi_.SerializedFMUstateSize(c_, state, &size) != fmi2OK) return;
  // Sometimes too little room, never a buffer shorter than the size given.
  const std::size_t given = script_.byte() == 0xFF ? size / 2 : size;
  image_.assign(given, 0);
  fmi_.SerializeFMUstate(c_, state, image_.data(), given);
}

// The image saved last, cut short or with a byte changed.
void Session::deserialize_state() {
  std::vector<fmi2Byte> image = image_;
  const std::uint8_t how = script_.byte();
  if (how == 0xFF) image.resize(image.size() / 2);
  if (how == 0xFE && !image.empty()) {
    image[script_.raw<std::uint16_t>() % image.size()] = static_cast<fmi2Byte>(script_.byte());
  }
  fmi2FMUstate& state = slot();
  fmi_.FreeFMUstate(c_, &state);
  fmi_.DeSerializeFMUstate(c_, image.empty() ? nullptr : image.data(), image.size(), &state);
}

void Session::set_debug_logging() {
  std::vector<fmi2String> categories(script_.count());
  for (fmi2String& category : categories)
    category = kCategories[script_.byte() % kCategories.size()];
  fmi_.SetDebugLogging(c_, boolean(), categories.size(),
                       null_array() ? nullptr : categories.data());
}

void Session::directional_derivative() {
  const std::vector<fmi2ValueReference> unknowns =
      references(host::VariableType::kReal, script_.count());
  const std::vector<fmi2ValueReference> knowns =
      references(host::VariableType::kReal, script_.count());
  std::vector<fmi2Real> seeds(knowns.size());
  for (fmi2Real& seed : seeds) seed = real();
  std::vector<fmi2Real> derivatives(unknowns.size());
  fmi_.GetDirectionalDerivative(c_, unknowns.data(), unknowns.size(), knowns.data(), knowns.size(),
                                seeds.data(), derivatives.data());
}

void Session::call(Call call) {
  using host::VariableType;
  switch (call) {
    case Call::kSetupExperiment: {
      const fmi2Boolean tolerance_defined = boolean();
      const double tolerance = real();
      const double start = real();
      const fmi2Boolean stop_defined = boolean();
      fmi_.SetupExperiment(c_, tolerance_defined, tolerance, start, stop_defined, real());
      break;
    }
    case Call::kEnterInitializationMode:
      fmi_.EnterInitializationMode(c_);
      break;
    case Call::kExitInitializationMode:
      fmi_.ExitInitializationMode(c_);
      break;
    case Call::kEnterEventMode:
      fmi_.EnterEventMode(c_);
      break;
    case Call::kNewDiscreteStates: {
      fmi2EventInfo event{};
      fmi_.NewDiscreteStates(c_, null_array() ? nullptr : &event);
      break;
    }
    case Call::kEnterContinuousTimeMode:
      fmi_.EnterContinuousTimeMode(c_);
      break;
    case Call::kCompletedIntegratorStep: {
      fmi2Boolean enter_event_mode = fmi2False;
      fmi2Boolean terminate = fmi2False;
      const bool null = null_array();
      fmi_.CompletedIntegratorStep(c_, boolean(), null ? nullptr : &enter_event_mode,
                                   null ? nullptr : &terminate);
      break;
    }
    case Call::kSetTime:
      fmi_.SetTime(c_, real());
      break;
    case Call::kSetContinuousStates:
      with_reals([&](const fmi2Real* x, std::size_t n) { fmi_.SetContinuousStates(c_, x, n); });
      break;
    case Call::kGetDerivatives:
      with_reals([&](fmi2Real* dx, std::size_t n) { fmi_.GetDerivatives(c_, dx, n); });
      break;
    case Call::kGetEventIndicators:
      with_reals([&](fmi2Real* z, std::size_t n) { fmi_.GetEventIndicators(c_, z, n); });
      break;
    case Call::kGetContinuousStates:
      with_reals([&](fmi2Real* x, std::size_t n) { fmi_.GetContinuousStates(c_, x, n); });
      break;
    case Call::kGetNominals:
      with_reals([&](fmi2Real* x, std::size_t n) { fmi_.GetNominalsOfContinuousStates(c_, x, n); });
      break;
    case Call::kSetReal:
      set<fmi2Real>(VariableType::kReal, fmi_.SetReal, [&] { return real(); });
      break;
    case Call::kSetInteger:
      set<fmi2Integer>(VariableType::kInteger, fmi_.SetInteger, [&] { return integer(); });
      break;
    case Call::kSetBoolean:
      set<fmi2Boolean>(VariableType::kBoolean, fmi_.SetBoolean, [&] { return boolean(); });
      break;
    case Call::kSetString: {
      std::vector<std::string> texts;
      texts.reserve(kMaxElements);  // So that the texts handed out stay where they are.
      set<fmi2String>(VariableType::kString, fmi_.SetString, [&]() -> fmi2String {
        return script_.byte() == 0xFF ? nullptr : texts.emplace_back(text()).c_str();
      });
      break;
    }
    case Call::kGetReal:
      get<fmi2Real>(VariableType::kReal, fmi_.GetReal);
      break;
    case Call::kGetInteger:
      get<fmi2Integer>(VariableType::kInteger, fmi_.GetInteger);
      break;
    case Call::kGetBoolean:
      get<fmi2Boolean>(VariableType::kBoolean, fmi_.GetBoolean);
      break;
    case Call::kGetString:
      get<fmi2String>(VariableType::kString, fmi_.GetString);
      break;
    case Call::kGetState: {
      fmi2FMUstate& state = slot();
      fmi_.GetFMUstate(c_, null_array() ? nullptr : &state);
      break;
    }
    case Call::kSetState:
      fmi_.SetFMUstate(c_, slot());
      break;
    case Call::kFreeState:
      fmi_.FreeFMUstate(c_, &slot());
      break;
    case Call::kSerializeState:
      serialize_state();
      break;
    case Call::kDeserializeState:
      deserialize_state();
      break;
    case Call::kGetDirectionalDerivative:
      directional_derivative();
      break;
    case Call::kSetDebugLogging:
      set_debug_logging();
      break;
    case Call::kTerminate:
      fmi_.Terminate(c_);
      break;
    case Call::kReset:
      fmi_.Reset(c_);
      break;
    case Call::kCount:
      break;
  }
}

}  // namespace
}  // namespace tarnwick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwick::fuzz;
  const tarnwick::host::Unit& unit = loaded_unit();
  static const VariablePool pool = make_pool(unit);
  Script script(data, size);
  Session session(unit, pool, script);
  if (!session.instantiate()) return 0;
  for (std::size_t calls = 0; calls < kMaxCalls && !script.done(); ++calls) {
    session.call(static_cast<Call>(script.byte() % static_cast<int>(Call::kCount)));
  }
  return 0;
}

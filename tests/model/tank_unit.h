// An importer with one instance of the tank model, linked statically, and small workbooks whose
// lookups have a closed form.
#pragma once

#include <string>
#include <string_view>

#include "model/Tarnwick.h"
#include "model/variable.h"
#include "tests/harness/temporary_directory.h"

namespace tarnwick::test {

inline constexpr const char* kDenseWorkbook = "0/UnitDormancy-40to75.xlsx";
inline constexpr const char* kWideWorkbook = "1/UnitDormancy-5to70.xlsx";

// What the dense workbook tabulates. The wide one holds twice that.
inline double unit_dormancy(double p, double rho) { return 0.002 * p + rho; }

class TankUnit {
 public:
  explicit TankUnit(fmi2Type type = fmi2ModelExchange);
  TankUnit(const TankUnit&) = delete;
  TankUnit& operator=(const TankUnit&) = delete;
  ~TankUnit();

  // Null when instantiation failed.
  fmi2Component c() const { return component_; }
  rte_t* rte() const { return &static_cast<fmi2_me_t*>(component_)->rte; }

  // A variable in the store, by its full name. Nothing is evaluated or marked as stale.
  double& operator[](std::string_view name) const;
  void set_in_all_tanks(const std::string& name, double value) const;

  // Each gives the result of the sequence, or -1 after an error.
  int run(rte_generic_func_t sequence) const;
  int evaluate_parameters() const;

  // Goes through initialization and the first event into continuous-time mode.
  fmi2Status initialize() const;

  TemporaryDirectory resources;
  std::string log;  // All that reached the logger, line by line.

 private:
  fmi2CallbackFunctions functions_;
  fmi2Component component_ = nullptr;
};

}  // namespace tarnwick::test

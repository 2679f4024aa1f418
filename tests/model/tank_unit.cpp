/*
 * Builds a complete FMI instance for tests, with made-up workbooks as its resources and its
 * messages gathered in a string. The constructor writes both workbooks before it instantiates the
 * model, which gets their folder as a file URI. Tests then change values by name directly in the
 * instance's storage and either run one evaluation sequence or go through the standard FMI
 * initialization. The destructor frees the instance.
 */
#include "tests/model/tank_unit.h"

#include <xlsxwriter.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "model/sequences.h"
#include "model/variable_table.h"
#include "rte/instance/try_point.h"

namespace tarnwick::test {
namespace {

// The environment is the last member of functions_, the address of the unit's log. Messages longer
// than 4095 characters are cut off, and each ends with a line break.
void record(fmi2ComponentEnvironment environment, fmi2String, fmi2Status, fmi2String,
            fmi2String format, ...) {
  std::array<char, 4096> line{};
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line.data(), line.size(), format, arguments);
  va_end(arguments);
  static_cast<std::string*>(environment)->append(line.data()).push_back('\n');
}

// Lays out pressures down column A and densities along row 1, so C3 holds factor *
// unit_dormancy(5e5, 80). The defined name spans exactly this 4 by 3 block and must change with
// the arrays; the note in A6 lies outside it.
void write_workbook(const std::filesystem::path& path, double factor) {
  constexpr std::array kPressures{1e4, 5e5, 2e6};
  constexpr std::array kDensities{5.0, 80.0};
  std::filesystem::create_directories(path.parent_path());
  lxw_workbook* workbook = workbook_new(path.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Data");
  worksheet_write_number(sheet, 0, 0, 0.0, nullptr);
  for (lxw_col_t column = 1; column <= kDensities.size(); ++column) {
    worksheet_write_number(sheet, 0, column, kDensities[column - 1], nullptr);
  }
  for (lxw_row_t row = 1; row <= kPressures.size(); ++row) {
    worksheet_write_number(sheet, row, 0, kPressures[row - 1], nullptr);
    for (lxw_col_t column = 1; column <= kDensities.size(); ++column) {
      const double value = unit_dormancy(kPressures[row - 1], kDensities[column - 1]);
      worksheet_write_number(sheet, row, column, factor * value, nullptr);
    }
  }
  worksheet_write_string(sheet, 5, 0, "Made up for a test", nullptr);
  workbook_define_name(workbook, "unitDormancy", "=Data!$A$1:$C$4");
  // libxlsxwriter writes the file and frees the workbook only here, so this is where a failure to
  // write shows.
  if (workbook_close(workbook) != LXW_NO_ERROR) throw std::runtime_error("cannot write a workbook");
}

}  // namespace

TankUnit::TankUnit(fmi2Type type) : functions_{record, std::calloc, std::free, nullptr, &log} {
  write_workbook(resources.path() / kDenseWorkbook, 1);
  write_workbook(resources.path() / kWideWorkbook, 2);
  const std::string location = "file://" + resources.path().string();
  component_ = fmi2Instantiate("tanks", type, model::kGuid, location.c_str(), &functions_,
                               fmi2False, fmi2True);
}

TankUnit::~TankUnit() { fmi2FreeInstance(component_); }

// Returns a reference into z, so assignments bypass the FMI setters and can reach constants and
// dependent values too. The name must be that of a numeric variable, because string variables are
// indexed separately. An unknown name throws.
double& TankUnit::operator[](std::string_view name) const {
  double* found = nullptr;
  model::for_each_variable([&](const model::Variable& variable, model::TankId tank) {
    // The cheap suffix test avoids building a full name for most mismatches.
    if (name.ends_with(variable.name) && variable.full_name(tank) == name) {
      found = &rte()->z[variable.index.of[tank]];
    }
  });
  if (found == nullptr) throw std::invalid_argument("no variable " + std::string(name));
  return *found;
}

void TankUnit::set_in_all_tanks(const std::string& name, double value) const {
  // The parentheses matter: tank is a plain character pointer, and adding '.' to it first would
  // move the pointer.
  for (const char* tank : model::kTankNames) (*this)[tank + ('.' + name)] = value;
}

int TankUnit::run(rte_generic_func_t sequence) const {
  return guarded(rte(), [&] { return sequence(rte()); });
}

int TankUnit::evaluate_parameters() const { return run(model::model_init_eval_dependent); }

fmi2Status TankUnit::initialize() const {
  fmi2Status status = fmi2SetupExperiment(c(), fmi2False, 0.0, 0.0, fmi2False, 0.0);
  if (status == fmi2OK) status = fmi2EnterInitializationMode(c());
  if (status == fmi2OK) status = fmi2ExitInitializationMode(c());
  // Starting with true makes the event iteration run at least once. A status other than fmi2OK,
  // even a warning, ends the sequence and is returned.
  fmi2EventInfo info{.newDiscreteStatesNeeded = fmi2True};
  while (status == fmi2OK && info.newDiscreteStatesNeeded) {
    status = fmi2NewDiscreteStates(c(), &info);
  }
  return status == fmi2OK ? fmi2EnterContinuousTimeMode(c()) : status;
}

}  // namespace tarnwick::test

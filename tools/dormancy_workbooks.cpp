// Writes the two workbooks of unit dormancy into the resource directory given as the argument.
//
// A closed tank keeps its density while it takes up heat, so the heat that raises its pressure from
// p1 to p2 is the difference of the internal energy per volume, rho h - p, between the two.
#include <xlsxwriter.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/functions/hydrogen/properties.h"

namespace tarnwick {
namespace {

constexpr double kPascalsPerKilopascal = 1000.0;
constexpr double kJoulesPerWattHour = 3600.0;

constexpr const char* kSheetName = "Dormancy";
constexpr const char* kRangeName = "unitDormancy";
constexpr const char* kExplanation =
    "Unit dormancy of hydrogen, (rho h - p) / 3600 in Wh/m3, by pressure p in Pa (first column) "
    "and mean density rho in kg/m3 (first row).";
constexpr lxw_row_t kTableRow = 2;  // Below the explanation and an empty row; counted from 0.

// Evenly spaced values, both ends included.
struct Steps {
  double first, last, step;
};

std::vector<double> grid(std::initializer_list<Steps> pieces) {
  std::vector<double> values;
  for (const auto [first, last, step] : pieces) {
    for (int i = 0; first + i * step <= last; ++i) values.push_back(first + i * step);
  }
  return values;
}

// In one phase the pressure is almost linear in the temperature at constant density, so Newton's
// method needs only a few steps from the saturation temperature.
double one_phase_enthalpy(double p, double rho, double T) {
  constexpr int kMaxSteps = 50;
  constexpr double kTolerance = 1e-10;  // K
  for (int i = 0; i < kMaxSteps; ++i) {
    const HydrogenMbwrProperties state = hydrogen::props_dTX(kHydrogen, rho, T, Phase::kOne);
    const double step = (p - state.p) / state.pt;
    if (std::abs(step) < kTolerance) return state.h;
    T += step;
  }
  throw std::runtime_error("No state at " + std::to_string(p) + " Pa and " + std::to_string(rho) +
                           " kg/m3.");
}

double enthalpy(double p, double rho) {
  // A state at any enthalpy carries the saturated states at its pressure. This one is a warm gas.
  constexpr double kGasEnthalpy = 3.0e6;
  const HydrogenMbwrProperties sat = hydrogen::props_phX(kHydrogen, p, kGasEnthalpy);
  if (rho <= sat.d_vap || rho >= sat.d_liq) return one_phase_enthalpy(p, rho, sat.Tbubble);
  const double quality = (1 / rho - 1 / sat.d_liq) / (1 / sat.d_vap - 1 / sat.d_liq);
  return sat.h_liq + quality * (sat.h_vap - sat.h_liq);
}

// Row by row, with the grids in the first row and column and a zero in the corner.
using Table = std::vector<std::vector<double>>;

Table dormancy_table(const std::vector<double>& densities) {
  Table table = {{0.0}};
  table[0].insert(table[0].end(), densities.begin(), densities.end());
  for (const double kilopascals :
       grid({{10, 25, 15}, {50, 75, 25}, {100, 480, 20}, {500, 1300, 50}, {1500, 2000, 250}})) {
    const double p = kilopascals * kPascalsPerKilopascal;
    std::vector<double>& row = table.emplace_back(1, p);
    for (const double rho : densities) {
      row.push_back((rho * enthalpy(p, rho) - p) / kJoulesPerWattHour);
    }
  }
  return table;
}

void check(lxw_error error) {
  if (error != LXW_NO_ERROR) throw std::runtime_error(lxw_strerror(error));
}

void write_workbook(const std::filesystem::path& file, const Table& table) {
  std::filesystem::create_directories(file.parent_path());
  lxw_workbook* workbook = workbook_new(file.c_str());
  lxw_doc_properties properties{};
  properties.created = 1'700'000'000;  // Any fixed time makes every build write the same bytes.
  check(workbook_set_properties(workbook, &properties));

  lxw_worksheet* sheet = workbook_add_worksheet(workbook, kSheetName);
  check(worksheet_write_string(sheet, 0, 0, kExplanation, nullptr));
  const auto rows = static_cast<lxw_row_t>(table.size());
  const auto columns = static_cast<lxw_col_t>(table[0].size());
  for (lxw_row_t i = 0; i < rows; ++i) {
    for (lxw_col_t j = 0; j < columns; ++j) {
      check(worksheet_write_number(sheet, kTableRow + i, j, table[i][j], nullptr));
    }
  }

  std::array<char, LXW_MAX_FORMULA_RANGE_LENGTH> range{};
  lxw_rowcol_to_formula_abs(range.data(), kSheetName, kTableRow, 0, kTableRow + rows - 1,
                            static_cast<lxw_col_t>(columns - 1));
  check(workbook_define_name(workbook, kRangeName, range.data()));
  check(workbook_close(workbook));
}

// The densities are closest where tanks are filled, because the table bends sharply where the
// liquid comes to fill the whole tank.
void write_workbooks(const std::filesystem::path& resources) {
  write_workbook(
      resources / "0/UnitDormancy-40to75.xlsx",
      dormancy_table(grid({{40, 50, 2.5}, {52, 52, 1}, {54, 70, 0.5}, {71, 73, 1}, {75, 75, 1}})));
  write_workbook(resources / "1/UnitDormancy-5to70.xlsx",
                 dormancy_table(grid(
                     {{5, 7.5, 2.5}, {10, 45, 5}, {47.5, 50, 2.5}, {52, 52, 1}, {54, 70, 0.5}})));
}

}  // namespace
}  // namespace tarnwick

int main(int argc, char** argv) {
  try {
    if (argc != 2) throw std::runtime_error("Usage: write_dormancy_workbooks RESOURCE_DIRECTORY");
    tarnwick::write_workbooks(argv[1]);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }
}

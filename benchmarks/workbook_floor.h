// The least that any reader of a workbook must do, as a yardstick for ours.
#pragma once

#include <string>

namespace tarnwick {

// Inflates and parses the parts that describe a workbook of one sheet, and converts the cells.
// Returns their sum. Throws std::runtime_error when a part is missing.
double sum_of_cells(const std::string& file);

}  // namespace tarnwick

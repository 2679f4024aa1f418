// Loads a table of a file in each way that model code can, and evaluates it on and around its grid.
#pragma once

#include <string>

namespace tarnwick::fuzz {

// Reads the table `name` as a data table and as tables of one, two and three inputs, with each
// method of interpolation, each both ways (see run_both_ways). The slices of the last are `name`_1,
// `name`_2 and so on.
void probe_file_tables(const std::string& file, const char* name);

}  // namespace tarnwick::fuzz

// matio, loaded when a MAT file is read: linking it would bring dozens of libraries to every load
// of the unit.
//
// Its log handler is deliberately left alone. There is one for the whole process, it cannot be read
// back and restored, and setting it replaces the error handler of HDF5 as well. So this keeps no
// state and leaves no pointer into the unit behind; see mat_integrity.h for how damage is found.
#pragma once

#include <matio.h>

#include <optional>

namespace tarnwick::corvane {

// The functions stay valid for the life of the process.
struct Matio {
  decltype(&Mat_Open) open;
  decltype(&Mat_Close) close;
  decltype(&Mat_VarReadInfo) read_info;
  decltype(&Mat_VarGetStructField) get_struct_field;
  decltype(&Mat_VarReadDataLinear) read_data_linear;
  decltype(&Mat_VarFree) free_variable;
};

// Reports the reason when the library cannot be loaded.
std::optional<Matio> load_matio(const char* library = "libmatio.so.11");

}  // namespace tarnwick::corvane

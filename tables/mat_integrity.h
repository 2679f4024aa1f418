// Finds the damage in MAT files that matio reads over. It delivers a variable that is cut short, or
// whose compressed stream is corrupt, as read, at best with a warning to the host's log handler.
#pragma once

#include "tables/input_file.h"

namespace tarnwick::corvane {

// Whether every variable lies within the file, and in version 5 every compressed one matches its
// checksum.
bool is_intact_mat4(InputFile& file);
bool is_intact_mat5(InputFile& file);

}  // namespace tarnwick::corvane

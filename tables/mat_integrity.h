// Finds the damage in MAT files before matio meets it. matio allocates whatever a header claims,
// and delivers a variable that is cut short, or whose compressed stream is corrupt, as read, at
// best with a warning to the host's log handler.
#pragma once

#include "tables/input_file.h"

namespace tarnwick::corvane {

enum class MatCondition { kIntact, kDamaged, kNoMatFile };

// In an intact file every variable lies within the file, every compressed one matches its checksum,
// and the dimensions of its matrices and structures agree with what they hold. Files of version 7.3
// are not examined.
MatCondition examine_mat_file(InputFile& file);

}  // namespace tarnwick::corvane

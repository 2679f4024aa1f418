// File names that begin with an environment variable: $NAME/..., ${NAME}/... or %NAME%/...
#pragma once

#include <string>

namespace tarnwick::corvane {

// A reference that cannot be expanded is reported as a message and the path comes back unchanged.
// Null stands for the empty path.
std::string expand_path(const char* path);

}  // namespace tarnwick::corvane

extern "C" {

// The expanded path in a string that the caller releases with free(); null when memory runs out.
char* getExpandedPath(const char* path);
char* getExpandedPathWin(const char* path);

// The expanded path, and the value of a variable (empty when it is not set), in strings that live
// until the calling model function returns.
const char* corvaneExpandPath(const char* path);
const char* corvaneGetEnv(const char* name);

}  // extern "C"

// Finds the unit's resource directory and the files in it.
#include "rte/instance/resources.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "rte/instance/instance.h"

namespace tarnwick {
namespace {

// An installed unit is <root>/binaries/<platform>/<library>.
constexpr int kComponentsBelowRoot = 3;

// Whether a path inside the resource directory can be formed for `name`. Logs the reason if not.
bool can_form_path(rte_t* rte, const char* name) {
  rte_log_t* const log = rte->log.get();
  const char* const location = rte->resource_location;
  if (location == nullptr) {
    rte_log_node(log, logError, "Error", "Resource location unavailable.");
    return false;
  }
  if (rte->resource_location_verified == 0 && rte_dir_exists(location) == 0) {
    rte_log_node(log, logError, "Error", "Resource location does not exist <Path:%s>", location);
    return false;
  }
  rte->resource_location_verified = 1;
  if (std::strlen(location) + std::strlen(name) >= kPathCapacity) {
    rte_log_node(log, logError, "Error", "File path too long: <Path:%s, f:%s>", location, name);
    return false;
  }
  return true;
}

// Writes the full path and returns true, or writes as much of the bare name as fits.
bool rte_load_resource_common(rte_t* rte, char* result, const char* name) {
  const bool formed = can_form_path(rte, name);
  const std::string path = std::string(formed ? rte->resource_location : "") + name;
  result[path.copy(result, kPathCapacity - 1)] = '\0';
  return formed;
}

bool is_regular_file(const char* path) {
  struct stat status {};
  return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

// Only a regular file holds data to read. A pipe, a device or a directory in the place of one is
// named here as an error, whatever its reader later makes of it.
void rte_load_resource_file(rte_t* rte, char* result, const char* name) {
  if (!rte_load_resource_common(rte, result, name)) return;
  if (rte_file_exists(result) == 0) {
    rte_log_node(rte->log.get(), logError, "Error", "Could not locate resource <File:%s>", result);
  } else if (!is_regular_file(result)) {
    rte_log_node(rte->log.get(), logError, "Error", "Resource is not a regular file <File:%s>",
                 result);
  }
}

void rte_load_resource_dir(rte_t* rte, char* result, const char* name) {
  if (rte_load_resource_common(rte, result, name) && rte_dir_exists(result) == 0) {
    rte_log_node(rte->log.get(), logError, "Error",
                 "Could not locate resource directory <Directory:%s>", result);
  }
}

// Without O_NONBLOCK, opening a pipe would wait for a writer, which may never come.
int rte_file_exists(const char* path) {
  const int file = path != nullptr ? ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (file < 0) return 0;
  ::close(file);
  return 1;
}

int rte_dir_exists(const char* path) {
  struct stat status {};
  return path != nullptr && stat(path, &status) == 0 && S_ISDIR(status.st_mode) ? 1 : 0;
}

int rte_find_parent_dir(char* path, const char* name) {
  for (int i = 0; i < kComponentsBelowRoot; ++i) {
    const std::string_view rest = path;
    const std::size_t separator = rest.find_last_of("/\\");
    if (separator == std::string_view::npos || separator == 0) return 0;
    path[separator] = '\0';
    if (rest.substr(separator + 1) == name) return 1;
  }
  return 0;
}

char* rte_locate_resources(rte_callback_allocate_memory_ft allocate) {
  Dl_info library{};
  const void* const address = rte_func_to_voidp(reinterpret_cast<void (*)()>(rte_func_to_voidp));
  std::array<char, PATH_MAX> root{};
  if (dladdr(address, &library) == 0 || realpath(library.dli_fname, root.data()) == nullptr ||
      rte_find_parent_dir(root.data(), "binaries") == 0) {
    return nullptr;
  }

  const std::string resources = std::string(root.data()) + "/resources";
  if (rte_dir_exists(resources.c_str()) == 0) return nullptr;
  auto* const copy = static_cast<char*>(allocate(resources.size() + 1, 1));
  if (copy != nullptr) std::memcpy(copy, resources.c_str(), resources.size() + 1);
  return copy;
}

void* rte_func_to_voidp(void (*function)()) { return reinterpret_cast<void*>(function); }

}  // namespace tarnwick

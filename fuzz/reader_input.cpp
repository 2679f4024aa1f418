/*
 * Hands out paths and written files in one scratch directory that all callers in the process
 * share.
 */
#include "fuzz/reader_input.h"

#include "tests/harness/temporary_directory.h"

namespace tarnwick::fuzz {

namespace {

// The directory is made on the first call, not at start-up.
const test::TemporaryDirectory& scratch_directory() {
  static const test::TemporaryDirectory directory;
  return directory;
}

}  // namespace

std::string scratch_path(std::string_view name) { return scratch_directory().path_of(name); }

std::string as_file(std::string_view name, std::string_view bytes) {
  return scratch_directory().write(name, bytes);
}

}  // namespace tarnwick::fuzz

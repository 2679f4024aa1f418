/*
 * Replaces a leading environment variable reference in a path with the variable's value.
 * expand_path does the work on C++ strings, and variable_name reads the name from the part before
 * the first slash. The C functions at the end hand their results out as heap copies or as Modelica
 * strings.
 */
#include "tables/corvaneUtilities.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "ModelicaUtilities/ModelicaUtilities.h"
#include "tables/report.h"
#include "tables/text.h"

namespace tarnwick::corvane {
namespace {

// The name in `reference`, which is `path` up to its first slash.
std::optional<std::string> variable_name(std::string_view reference, const char* path) {
  const bool in_braces = reference.starts_with("${");
  const std::string_view name = reference.substr(in_braces ? 2 : 1);
  if (name.empty()) {
    warningMsg("corvaneExpandPath:: Empty variable name in: %s\n", path);
    return std::nullopt;
  }
  // The unbraced dollar form has no closing mark, so its name runs up to the slash: `$DIR/a.txt`
  // gives DIR.
  if (!in_braces && reference.starts_with('$')) return std::string(name);

  const std::size_t end = name.find(in_braces ? '}' : '%');
  if (end != std::string_view::npos) return std::string(name.substr(0, end));
  warningMsg(in_braces ? "corvaneExpandPath:: Missing closing '}' in: %s\n"
                       : "corvaneExpandPath:: Missing closing '%%' in: %s\n",
             path);
  return std::nullopt;
}

const char* as_modelica_string(std::string_view text) {
  char* copy = ModelicaAllocateString(text.size());
  if (copy == nullptr) return "";
  // string_view::copy writes no terminator but returns the number of characters copied, which is
  // the index where the terminator belongs.
  copy[text.copy(copy, text.size())] = '\0';
  return copy;
}

}  // namespace

std::string expand_path(const char* path) {
  if (path == nullptr) return {};
  const std::string_view whole = path;
  if (!whole.starts_with('$') && !whole.starts_with('%')) return path;

  const std::string_view reference = whole.substr(0, whole.find('/'));
  const std::optional<std::string> name = variable_name(reference, path);
  if (!name) return path;
  const char* value = std::getenv(name->c_str());
  if (value == nullptr) {
    warningMsg("corvaneExpandPath:: Unable to getenv() for: %s\n", path);
    return path;
  }
  // Any rest of the path begins with its own slash, so the value gives up its trailing ones:
  // `/data/` and `/a.txt` join to `/data/a.txt`.
  std::string_view directory = rtrim(value);
  while (directory.ends_with('/')) directory.remove_suffix(1);
  return std::string(directory).append(whole.substr(reference.size()));
}

}  // namespace tarnwick::corvane

using tarnwick::corvane::as_modelica_string;
using tarnwick::corvane::expand_path;
using tarnwick::corvane::text_or_empty;

char* getExpandedPath(const char* path) {
  try {
    // Building the strings may throw, which must not reach a C caller; strdup itself reports a
    // failure as null.
    return strdup(expand_path(path).c_str());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

char* getExpandedPathWin(const char* path) { return getExpandedPath(path); }

const char* corvaneExpandPath(const char* path) { return as_modelica_string(expand_path(path)); }

const char* corvaneGetEnv(const char* name) {
  return as_modelica_string(text_or_empty(std::getenv(text_or_empty(name))));
}

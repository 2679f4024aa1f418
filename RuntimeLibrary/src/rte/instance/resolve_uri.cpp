// Turns "modelica" and "file" URIs into plain paths.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "rte/instance/instance.h"
#include "rte/instance/resources.h"
#include "rte/support/c_locale.h"
#include "uriparse/file_uri.h"
#include "uriparse/percent_encoding.h"
#include "uriparse/uriparse.h"

namespace tarnwick {
namespace {

constexpr const char* kPathTooLong = "File path too long <URI:%s>";

// A path being written into the caller's buffer, which stays terminated. Writing stops at the first
// error.
struct string_result {
  std::size_t capacity = 0;
  std::size_t size = 0;
  char* string = nullptr;
  const char* error = nullptr;  // A log format that takes the URI.

  void append(char c) {
    if (error != nullptr) return;
    // One byte is kept for the terminator: a capacity of 4 takes three characters and the fourth
    // sets the error. At capacity 0 the first append already fails, so `string` is not written.
    if (size + 1 >= capacity) {
      error = kPathTooLong;
      return;
    }
    string[size++] = c;
    string[size] = '\0';
  }

  void append_decoded(std::string_view text) {
    for (std::size_t i = 0; i < text.size() && error == nullptr; ++i) {
      // In "a%4" the escape starts at 1 and 3 - 1 = 2 characters remain, too few for the sign and
      // two digits. "a%41" has 3 left and gives "aA".
      if (text[i] != '%') {
        append(text[i]);
      } else if (text.size() - i <= kPercentEscapeDigits) {
        error = "Invalid percent encoding at the end of URI <URI:%s>";
      } else if (const std::optional<char> byte = decode_percent_escape(text.substr(i + 1))) {
        append(*byte);
        // The loop's own increment accounts for the percent sign.
        i += kPercentEscapeDigits;
      } else {
        error = "Invalid percent encoding in URI <URI:%s>";
      }
    }
  }

  // Appends "first" or "first:second".
  void append_pair(const char* first, const char* second) {
    append_decoded(first);
    if (second == nullptr) return;
    append(':');
    append_decoded(second);
  }
};

// `name` is in lower case.
bool has_scheme(const uri& parts, std::string_view name) {
  return parts.scheme != nullptr && equals_ignoring_case(parts.scheme, name);
}

// modelica://Lib.Pkg.Sub/file is <directory of Lib>/Pkg/Sub/file.
void resolve_modelica_uri(rte_log_t* log, const char* uri_text, const uri& parts,
                          string_result& path) {
  const std::string package = parts.host != nullptr ? parts.host : "";
  const std::string library = package.substr(0, package.find('.'));
  // For "Lib.Pkg.Sub" the rest is ".Pkg.Sub", whose leading dot becomes the separator after the
  // directory. The URI's path is added after the replacement, so the dots in a file name stay. A
  // host without a dot is all library and leaves the rest empty.
  std::string package_path = package.substr(library.size());
  std::ranges::replace(package_path, '.', '/');
  if (parts.path != nullptr) package_path += parts.path;

  // Both lengths are taken before decoding. The directory is not counted here; append catches a
  // total that exceeds the caller's buffer.
  if (library.size() >= kPathCapacity || package_path.size() >= kPathCapacity) {
    path.error = kPathTooLong;
  } else if (const char* const directory = rte_get_library_location(library.c_str())) {
    path.append_decoded(directory);
    path.append_decoded(package_path);
  } else {
    // No path.error is set, so the path stays empty and rte_resolve_uri copies the URI text as it
    // is.
    rte_log_node(log, logError, "Error", "Modelica library not found <Library:%s> <URI:%s>",
                 library, uri_text);
  }
}

// "file://localhost/p" names the file that "file:///p" does.
bool is_local_host(const uri& parts) {
  return parts.user == nullptr && parts.port == nullptr && parts.host != nullptr &&
         names_this_machine(parts.host);
}

void resolve_file_uri(rte_log_t* log, const char* uri_text, const uri& parts, string_result& path) {
  if (parts.user != nullptr) {
    path.append_pair(parts.user, parts.passwd);
    path.append('@');
  }
  if (parts.host != nullptr && !is_local_host(parts)) path.append_pair(parts.host, parts.port);
  if (parts.path != nullptr) {
    path.append_decoded(parts.path);
  } else {
    rte_log_node(log, logError, "Error", "File URI is empty <URI:%s>", uri_text);
  }
}

// Leaves `path` empty when the text is not a URI of either scheme.
void resolve(rte_log_t* log, const char* uri_text, string_result& path) {
  uri parts;
  // Neither early return sets an error, which is how plain paths and other schemes reach the copy
  // in rte_resolve_uri.
  if (uriparse(uri_text, &parts) != 0) return;
  const bool is_modelica = has_scheme(parts, "modelica");
  if (!is_modelica && !has_scheme(parts, "file")) return;

  // Tested after the scheme, so a long text that is no such URI is not refused here.
  if (std::strlen(uri_text) > kMaxUriLength) {
    path.error = kPathTooLong;  // What the parser kept would name some other file.
  } else if (is_modelica) {
    resolve_modelica_uri(log, uri_text, parts, path);
  } else {
    resolve_file_uri(log, uri_text, parts, path);
  }
}

}  // namespace

void rte_resolve_uri(rte_t* rte, char* result, const char* uri_text, std::size_t size) {
  if (size > 0) result[0] = '\0';
  string_result path{.capacity = size, .string = result};
  resolve(rte->log.get(), uri_text, path);
  // If an error came before the first character, append does nothing and the result stays empty.
  // An error later on leaves the part already written, terminated.
  if (path.size == 0) {
    for (const char c : std::string_view(uri_text)) path.append(c);
  }
  if (path.error != nullptr) rte_log_node(rte->log.get(), logError, "Error", path.error, uri_text);
}

}  // namespace tarnwick

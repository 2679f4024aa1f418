// The local path of a file URI (RFC 8089).
#pragma once

#include <optional>
#include <string_view>

namespace tarnwick {

// Whether an authority names this machine: it is empty or "localhost", in any case.
bool names_this_machine(std::string_view authority);

// The absolute path, still percent-encoded, of a file URI on this machine: "file:/p",
// "file:///p" and "file://localhost/p", the scheme and the host in any case. The path begins
// with '/', or also with '\' after an authority; what follows is taken as it is, query and
// fragment too. Nothing for any other text.
std::optional<std::string_view> local_file_path(std::string_view uri);

}  // namespace tarnwick

// Turns the unit's XML-like log into sentences for a person.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/instance.h"

namespace tarnwick::host {

// One line without its markup, with variable names for value references and with short numbers.
std::string readable(std::string_view line, const Description& description);

// The warnings and errors of a log without the solvers' details, each once and in order.
std::vector<std::string> problems_in(const std::vector<LogLine>& log,
                                     const Description& description);

}  // namespace tarnwick::host

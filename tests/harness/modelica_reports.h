// Stands in for the Modelica utility functions, so that the table and workbook libraries are tested
// without a model instance.
#pragma once

#include <list>
#include <string>
#include <vector>

namespace tarnwick::test {

// Collects what is reported on this thread while it lives.
class ModelicaReports {
 public:
  ModelicaReports();
  ModelicaReports(const ModelicaReports&) = delete;
  ModelicaReports& operator=(const ModelicaReports&) = delete;
  ~ModelicaReports();

  // Runs `action` as inside a try point, where ModelicaError unwinds; elsewhere it returns. Gives
  // the text of the error, or "" when there was none.
  template <class Action>
  std::string fatal_error_of(const Action& action) {
    std::string error;
    in_try_point = true;
    try {
      action();
    } catch (const Unwind&) {
      error = errors.back();
    }
    in_try_point = false;
    return error;
  }

  struct Unwind {};

  std::vector<std::string> messages;  // Messages, warnings, and errors that do not unwind.
  std::vector<std::string> errors;
  std::list<std::string> strings;  // Handed out by ModelicaAllocateString.
  bool in_try_point = false;
};

}  // namespace tarnwick::test

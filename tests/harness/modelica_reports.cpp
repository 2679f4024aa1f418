/*
 * Appends each report to the ModelicaReports object that registered itself for the calling thread;
 * with none registered, reports are dropped and string requests give null.
 */
#include "tests/harness/modelica_reports.h"

#include "ModelicaUtilities/ModelicaUtilities.h"

namespace tarnwick::test {
namespace {

thread_local ModelicaReports* current = nullptr;

}  // namespace

ModelicaReports::ModelicaReports() { current = this; }

ModelicaReports::~ModelicaReports() { current = nullptr; }

}  // namespace tarnwick::test

using tarnwick::test::current;

void ModelicaMessage(const char* text) {
  if (current != nullptr) current->messages.emplace_back(text);
}

void ModelicaWarning(const char* text) { ModelicaMessage(text); }

void ModelicaMessageAsWarning(const char* text) { ModelicaMessage(text); }

void ModelicaMessageAsError(const char* text) { ModelicaMessage(text); }

void ModelicaError(const char* text) {
  if (current == nullptr) return;
  current->errors.emplace_back(text);
  // The text must be stored before the throw, since fatal_error_of reads errors.back() in its
  // handler.
  if (current->in_try_point) throw tarnwick::test::ModelicaReports::Unwind{};
}

char* ModelicaAllocateString(std::size_t length) {
  // Growing a std::list leaves its elements in place, so pointers handed out earlier stay valid.
  return current != nullptr ? current->strings.emplace_back(length, '\0').data() : nullptr;
}

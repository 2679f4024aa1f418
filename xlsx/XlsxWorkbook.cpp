/*
 * Connects a workbook's paths to the worksheets that answer them. delayLoad gets the content,
 * either shared from an equal file or read from this one, and adopt puts one XlsxSheet over each
 * worksheet in it. Requests then go through find, which resolves a leading '@' and picks the sheet
 * by name, and the sheet receives the resolved path. Loading has to come first: without sheets,
 * find gives an empty route and the request its default result.
 */
#include "xlsx/XlsxWorkbook.h"

#include <algorithm>
#include <new>

#include "tables/corvaneUtilities.h"
#include "tables/report.h"
#include "xlsx/XlsxArchive.h"
#include "xlsx/XlsxCache.h"
#include "xlsx/XlsxPath.h"

namespace tarnwick::xlsx {
namespace {

// Reads the first character, so the path must not be null; find checks that beforehand.
bool isNamedRange(const char* path) { return path[0] == '@'; }

}  // namespace

XlsxWorkbook::XlsxWorkbook(const char* fileName, int verbose)
    : file_name_(corvane::expand_path(fileName)), reporter_(verbose > 0) {}

bool XlsxWorkbook::delayLoad() {
  if (isLoaded()) return true;
  // Covers adopt as well as load. adopt changes the members last, so running out of memory leaves
  // the workbook unloaded.
  try {
    adopt(load());
  } catch (const std::bad_alloc&) {
    corvane::abortMsg("XlsxAccess :: Unable to allocate memory for %s in file \"%s\"!\n",
                      "the workbook", file_name_.c_str());
  }
  return isLoaded();
}

// A fatal error that does not return leaves nothing to adopt.
std::shared_ptr<const XlsxContent> XlsxWorkbook::load() const {
  XlsxFile file(file_name_);
  if (file.is_open()) {
    if (std::shared_ptr<const XlsxContent> shared = find_shared(file)) {
      // The content was read for another workbook, so its stored messages are given again with
      // this one's file name and reporter.
      shared->messages.replay(file_name_, reporter_);
      return shared;
    }
  }
  auto content =
      std::make_shared<const XlsxContent>(XlsxContent::load(file, file_name_, reporter_));
  // The content stays with this workbook alone when the reads do not join, when it has no
  // worksheet or when its messages rule out sharing. Otherwise the result of share is what counts,
  // as the content has been moved into that call.
  if (!file.reads.join() || content->sheets.empty() || !content->messages.may_be_shared()) {
    return content;
  }
  return share(file.size(), std::move(file.reads), std::move(content));
}

void XlsxWorkbook::adopt(std::shared_ptr<const XlsxContent> content) {
  if (content->sheets.empty()) return;
  std::vector<XlsxSheet> sheets;
  sheets.reserve(content->sheets.size());
  for (const XlsxSheetContent& sheet : content->sheets) {
    sheets.emplace_back(sheet, content->shared_strings, reporter_);
  }
  // The sheets point into the content. Moving the shared pointer leaves the content where it is,
  // so their pointers stay valid. sheets_ is set last because isLoaded goes by it.
  content_ = std::move(content);
  sheets_ = std::move(sheets);
}

XlsxWorkbook::Route XlsxWorkbook::find(const char* path, bool report) const {
  if (!isLoaded() || path == nullptr) return {};
  std::string resolved = getVariablePath(path, report);
  const XlsxSheet* sheet = getSheetFromVariablePath(resolved, report);
  return {sheet, std::move(resolved)};
}

std::string XlsxWorkbook::getNamedRange(const char* name, bool report) const {
  const std::vector<XlsxDefinedName>& names = content_->defined_names;
  const auto found = std::ranges::find(names, std::string_view(name), &XlsxDefinedName::name);
  // The reference is taken as it stands and not resolved again: @unitDormancy defined as Sheet1!B2
  // gives the path Sheet1!B2.
  if (found != names.end()) return found->reference;
  reporter_.only_if(report).errorMsg("XlsxAccess :: Unable to find named range: %s!\n", name);
  return {};
}

std::string XlsxWorkbook::getVariablePath(const char* path, bool report) const {
  return isNamedRange(path) ? getNamedRange(path + 1, report) : path;
}

const XlsxSheet* XlsxWorkbook::getSheetFromVariablePath(const std::string& path,
                                                        bool report) const {
  // An unknown defined name arrives here as an empty path, after getNamedRange has dealt with the
  // message.
  if (path.empty()) return nullptr;
  const XlsxReporter reporter = reporter_.only_if(report);
  const std::string name = XlsxPath(path).sheet;
  if (name.empty()) {
    reporter.errorMsg("XlsxAccess :: What to do?! No worksheet was defined in: %s!\n",
                      path.c_str());
    return nullptr;
  }
  const auto found = std::ranges::find(sheets_, name, &XlsxSheet::name);
  // Points into sheets_, which delayLoad does not replace once it is filled.
  if (found != sheets_.end()) return &*found;
  reporter.errorMsg("XlsxAccess :: Unable to find worksheet: %s!\n", name.c_str());
  return nullptr;
}

bool XlsxWorkbook::variableExists(const char* path) const {
  // Asks without reports, since a missing path is an ordinary answer here.
  const Route route = find(path, false);
  return route && route.sheet->variableExists(route.path);
}

double XlsxWorkbook::getDouble(const char* path) const {
  const Route route = find(path);
  return route ? route.sheet->getDouble(route.path) : 0;
}

int XlsxWorkbook::getInteger(const char* path) const {
  const Route route = find(path);
  return route ? route.sheet->getInteger(route.path) : 0;
}

bool XlsxWorkbook::getBoolean(const char* path) const {
  const Route route = find(path);
  return route && route.sheet->getBoolean(route.path);
}

std::string_view XlsxWorkbook::getString(const char* path) const {
  const Route route = find(path);
  return route ? route.sheet->getString(route.path) : "";
}

XlsxShape XlsxWorkbook::getArrayShape(const char* path) const {
  const Route route = find(path);
  return route ? route.sheet->getArrayShape(route.path) : XlsxShape{};
}

XlsxShape3 XlsxWorkbook::getArrayShape3(const char* path) const {
  const Route route = find(path);
  return route ? route.sheet->getArrayShape3(route.path) : XlsxShape3{};
}

bool XlsxWorkbook::combiTableFile(const char* path, const char* tableName, const char* fileName,
                                  const XlsxScaling& scaling) const {
  const Route route = find(path);
  return route && route.sheet->combiTableFile(route.path, tableName, fileName, scaling);
}

bool XlsxWorkbook::combiTableFile2(const char* path, const char* tableName, const char* fileName,
                                   const XlsxScaling& scaling) const {
  const Route route = find(path);
  return route && route.sheet->combiTableFile2(route.path, tableName, fileName, scaling);
}

void XlsxWorkbook::putArray(const char* path, XlsxShape3 /*shape*/,
                            const double* /*values*/) const {
  // The values are not used. put_slices looks the slices up, so that a missing first one is
  // reported.
  if (const Route route = find(path)) route.sheet->put_slices(route.path);
}

void XlsxWorkbook::put(const char* path) const {
  if (const Route route = find(path)) route.sheet->put(route.path);
}

}  // namespace tarnwick::xlsx

#include "xlsx/XlsxWorkbook.h"

#include <algorithm>
#include <map>
#include <new>
#include <set>

#include "tables/corvaneUtilities.h"
#include "tables/report.h"
#include "xlsx/XlsxPath.h"

namespace tarnwick::xlsx {
namespace {

constexpr const char* kWorkbookEntry = "xl/workbook.xml";
constexpr const char* kSharedStringsEntry = "xl/sharedStrings.xml";
constexpr const char* kRelationshipsEntry = "xl/_rels/workbook.xml.rels";

bool isNamedRange(const char* path) { return path[0] == '@'; }

// The attribute "r:id", under whichever prefix the file gives its namespace.
const char* relationship_id(pugi::xml_node sheet) {
  for (const pugi::xml_attribute attribute : sheet.attributes()) {
    if (std::string_view(attribute.name()).ends_with(":id")) return attribute.value();
  }
  return "";
}

// The archive entries of the worksheets by their relationship ids. Chart sheets are not among them.
std::map<std::string_view, std::string> worksheet_entries(pugi::xml_node relationships) {
  std::map<std::string_view, std::string> entries;
  for (const pugi::xml_node relationship : relationships.children("Relationship")) {
    if (!std::string_view(relationship.attribute("Type").value()).ends_with("/worksheet")) continue;
    const std::string target = relationship.attribute("Target").value();
    entries.try_emplace(relationship.attribute("Id").value(),
                        target.starts_with('/') ? target.substr(1) : "xl/" + target);
  }
  return entries;
}

struct ListedSheet {
  const char* name;
  std::string entry;
};

// No two sheets get the same entry, or a small file could have a large one loaded without end.
std::vector<ListedSheet> list_by_relationship(pugi::xml_node sheets, pugi::xml_node relationships) {
  const auto entries = worksheet_entries(relationships);
  std::set<std::string_view> taken;
  std::vector<ListedSheet> list;
  for (const pugi::xml_node sheet : sheets.children()) {
    const auto found = entries.find(relationship_id(sheet));
    if (found == entries.end() || !taken.insert(found->second).second) continue;
    list.push_back({sheet.attribute("name").value(), found->second});
  }
  return list;
}

std::vector<ListedSheet> list_by_position(pugi::xml_node sheets) {
  std::vector<ListedSheet> list;
  for (const pugi::xml_node sheet : sheets.children()) {
    list.push_back({sheet.attribute("name").value(),
                    "xl/worksheets/sheet" + std::to_string(list.size() + 1) + ".xml"});
  }
  return list;
}

}  // namespace

XlsxWorkbook::XlsxWorkbook(const char* fileName, int verbose)
    : file_name_(corvane::expand_path(fileName)), reporter_(verbose > 0) {}

bool XlsxWorkbook::delayLoad() {
  if (isLoaded()) return true;
  try {
    sheets_ = load_parts();
  } catch (const std::bad_alloc&) {
    corvane::abortMsg("XlsxAccess :: Unable to allocate memory for %s in file \"%s\"!\n",
                      "the workbook", file_name_.c_str());
  }
  return isLoaded();
}

// Where a fatal error returns, loading goes on with the next part.
std::vector<XlsxSheet> XlsxWorkbook::load_parts() {
  const std::optional<std::string> bytes = read_file(file_name_);
  XlsxArchive archive(bytes, file_name_, reporter_);
  XlsxPart workbook;
  const bool has_workbook = load_part(archive, kWorkbookEntry, workbook);
  const bool has_strings = load_shared_strings(archive);
  if (!has_workbook && !has_strings) return {};
  if (!workbook.checkRoot("workbook")) {
    corvane::abortMsg(
        "XlsxAccess :: Invalid Workbook file. Missing 'workbook' root in filename: %s!\n",
        kWorkbookEntry);
    return {};
  }
  read_defined_names(workbook.root());
  return load_sheets(archive, workbook.root());
}

bool XlsxWorkbook::load_part(XlsxArchive& archive, const char* entry, XlsxPart& part) const {
  std::optional<std::string> text = archive.unzipXML(entry);
  if (!text) return false;
  if (part.parse(std::move(*text))) return true;
  abort_unparsable(entry);
  return false;
}

bool XlsxWorkbook::load_shared_strings(XlsxArchive& archive) {
  shared_strings_ = {};
  std::optional<std::string> text = archive.unzipXML(kSharedStringsEntry);
  if (!text) return false;
  if (shared_strings_.load(std::move(*text))) return true;
  abort_unparsable(kSharedStringsEntry);
  return false;
}

void XlsxWorkbook::read_defined_names(pugi::xml_node workbook) {
  defined_names_.clear();
  for (const bool local : {false, true}) {
    for (const pugi::xml_node name : workbook.child("definedNames").children("definedName")) {
      if (name.attribute("localSheetId").empty() == local) continue;
      defined_names_.push_back({name.attribute("name").value(), name.child_value()});
    }
  }
}

// The relationship part tells which entry holds a sheet. Only an archive without that part is taken
// to number its entries in the order of the sheet list.
std::vector<XlsxSheet> XlsxWorkbook::load_sheets(XlsxArchive& archive,
                                                 pugi::xml_node workbook) const {
  XlsxPart relationships;
  const bool has_relationships = archive.contains(kRelationshipsEntry);
  if (has_relationships) load_part(archive, kRelationshipsEntry, relationships);

  const pugi::xml_node listed = workbook.child("sheets");
  const std::vector<ListedSheet> list = has_relationships
                                            ? list_by_relationship(listed, relationships.root())
                                            : list_by_position(listed);

  std::vector<XlsxSheet> sheets;
  for (const auto& [name, entry] : list) {
    std::optional<std::string> text = archive.unzipXML(entry.c_str());
    if (!text) continue;
    XlsxSheet sheet(entry, name, shared_strings_, reporter_);
    if (!sheet.load(std::move(*text))) {
      corvane::abortMsg("XlsxAccess :: Unable to parse worksheet %s in file \"%s\"!\n",
                        entry.c_str(), file_name_.c_str());
    }
    if (sheet.isLoaded()) sheets.push_back(std::move(sheet));
  }
  return sheets;
}

void XlsxWorkbook::abort_unparsable(const char* entry) const {
  corvane::abortMsg("XlsxAccess :: Unable to parse %s in file \"%s\"!\n", entry,
                    file_name_.c_str());
}

XlsxWorkbook::Route XlsxWorkbook::find(const char* path, bool report) const {
  if (!isLoaded() || path == nullptr) return {};
  std::string resolved = getVariablePath(path, report);
  const XlsxSheet* sheet = getSheetFromVariablePath(resolved, report);
  return {sheet, std::move(resolved)};
}

std::string XlsxWorkbook::getNamedRange(const char* name, bool report) const {
  const auto found = std::ranges::find(defined_names_, std::string_view(name), &DefinedName::name);
  if (found != defined_names_.end()) return found->reference;
  reporter_.only_if(report).errorMsg("XlsxAccess :: Unable to find named range: %s!\n", name);
  return {};
}

std::string XlsxWorkbook::getVariablePath(const char* path, bool report) const {
  return isNamedRange(path) ? getNamedRange(path + 1, report) : path;
}

const XlsxSheet* XlsxWorkbook::getSheetFromVariablePath(const std::string& path,
                                                        bool report) const {
  if (path.empty()) return nullptr;
  const XlsxReporter reporter = reporter_.only_if(report);
  const std::string name = XlsxPath(path).sheet;
  if (name.empty()) {
    reporter.errorMsg("XlsxAccess :: What to do?! No worksheet was defined in: %s!\n",
                      path.c_str());
    return nullptr;
  }
  const auto found = std::ranges::find(sheets_, name, &XlsxSheet::name);
  if (found != sheets_.end()) return &*found;
  reporter.errorMsg("XlsxAccess :: Unable to find worksheet: %s!\n", name.c_str());
  return nullptr;
}

bool XlsxWorkbook::variableExists(const char* path) const {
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
  if (const Route route = find(path)) route.sheet->put_slices(route.path);
}

void XlsxWorkbook::put(const char* path) const {
  if (const Route route = find(path)) route.sheet->put(route.path);
}

}  // namespace tarnwick::xlsx

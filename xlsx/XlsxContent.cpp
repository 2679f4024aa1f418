/*
 * Loads a workbook's archive into one content: shared strings first, then defined names, then the
 * cells of each worksheet. The workbook part lists the sheets, and the relationship part, where
 * there is one, leads from a sheet to its archive entry. Problems go to the load log, and a part
 * that fails leaves its share of the content empty or incomplete while loading goes on. The parsed
 * parts live only during the load, so what the content keeps from them is copied into strings of
 * its own.
 */
#include "xlsx/XlsxContent.h"

#include <map>
#include <set>

#include "xlsx/XlsxArchive.h"
#include "xlsx/XlsxFootprint.h"

namespace tarnwick::xlsx {
namespace {

constexpr const char* kWorkbookEntry = "xl/workbook.xml";
constexpr const char* kSharedStringsEntry = "xl/sharedStrings.xml";
constexpr const char* kRelationshipsEntry = "xl/_rels/workbook.xml.rels";

// The attribute "r:id", under whichever prefix the file gives its namespace.
const char* relationship_id(pugi::xml_node sheet) {
  for (const pugi::xml_attribute attribute : sheet.attributes()) {
    // The colon matters: it keeps the plain attribute "sheetId" from being taken for the
    // relationship.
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
    // The target "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", and
    // "/xl/worksheets/sheet1.xml" just loses its slash, as archive entries have none in front.
    // Where an id occurs twice, the first one stands. The keys point into the relationship part,
    // which must outlive the map.
    entries.try_emplace(relationship.attribute("Id").value(),
                        target.starts_with('/') ? target.substr(1) : "xl/" + target);
  }
  return entries;
}

struct ListedSheet {
  // Points into the workbook part's text, so the list must not outlive that part.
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
    // The size is read before the sheet is added, so the first sheet gets sheet1.xml.
    list.push_back({sheet.attribute("name").value(),
                    "xl/worksheets/sheet" + std::to_string(list.size() + 1) + ".xml"});
  }
  return list;
}

std::vector<XlsxDefinedName> read_defined_names(pugi::xml_node workbook) {
  std::vector<XlsxDefinedName> names;
  for (const bool local : {false, true}) {
    for (const pugi::xml_node name : workbook.child("definedNames").children("definedName")) {
      // The first pass skips names that have a localSheetId, the second those that have none. This
      // puts the workbook's own names in front of the local ones.
      if (name.attribute("localSheetId").empty() == local) continue;
      names.push_back({name.attribute("name").value(), name.child_value()});
    }
  }
  return names;
}

// Where a fatal error returns, loading goes on with the next part.
class Loader {
 public:
  Loader(XlsxFile& file, XlsxLoadLog& log) : log_(log), archive_(file, log) {}

  void load(XlsxContent& content);

 private:
  bool load_part(const char* entry, XlsxPart& part);
  bool load_shared_strings(XlsxSString& strings);
  std::vector<XlsxSheetContent> load_sheets(pugi::xml_node workbook);
  void abort_unparsable(const char* entry);

  XlsxLoadLog& log_;
  XlsxArchive archive_;
};

void Loader::load(XlsxContent& content) {
  XlsxPart workbook;
  const bool has_workbook = load_part(kWorkbookEntry, workbook);
  const bool has_strings = load_shared_strings(content.shared_strings);
  // With neither part there is nothing to go on with, and each has already been reported. With the
  // strings alone, the workbook has no root, so the check below ends in its fatal error.
  if (!has_workbook && !has_strings) return;
  if (!workbook.checkRoot("workbook")) {
    log_.fatal("XlsxAccess :: Invalid Workbook file. Missing 'workbook' root in filename: %s!\n",
               kWorkbookEntry);
    return;
  }
  content.defined_names = read_defined_names(workbook.root());
  content.sheets = load_sheets(workbook.root());
}

bool Loader::load_part(const char* entry, XlsxPart& part) {
  std::optional<std::string> text = archive_.unzipXML(entry);
  if (!text) return false;
  if (part.parse(std::move(*text))) return true;
  abort_unparsable(entry);
  return false;
}

bool Loader::load_shared_strings(XlsxSString& strings) {
  std::optional<std::string> text = archive_.unzipXML(kSharedStringsEntry);
  if (!text) return false;
  if (strings.load(std::move(*text), log_)) return true;
  abort_unparsable(kSharedStringsEntry);
  return false;
}

// The relationship part tells which entry holds a sheet. Only an archive without that part is taken
// to number its entries in the order of the sheet list.
std::vector<XlsxSheetContent> Loader::load_sheets(pugi::xml_node workbook) {
  XlsxPart relationships;
  const bool has_relationships = archive_.contains(kRelationshipsEntry);
  // The result can be ignored: a part that fails has no root, so no sheet finds an entry and the
  // list stays empty. It does not fall back to numbering by position.
  if (has_relationships) load_part(kRelationshipsEntry, relationships);

  const pugi::xml_node listed = workbook.child("sheets");
  const std::vector<ListedSheet> list = has_relationships
                                            ? list_by_relationship(listed, relationships.root())
                                            : list_by_position(listed);

  std::vector<XlsxSheetContent> sheets;
  for (const auto& [name, entry] : list) {
    std::optional<std::string> text = archive_.unzipXML(entry.c_str());
    // A sheet without text is left out, so an index into the result need not be the sheet's place
    // in the workbook's list.
    if (!text) continue;
    XlsxSheetContent sheet{.entry_name = entry, .sheet_name = name};
    if (!sheet.load(std::move(*text), log_)) {
      log_.fatal("XlsxAccess :: Unable to parse worksheet %s in file \"%s\"!\n", entry.c_str(),
                 log_.fileName().c_str());
    }
    // This also decides after a parse error whose fatal call returned: only a sheet that counts as
    // loaded is kept.
    if (sheet.is_loaded) sheets.push_back(std::move(sheet));
  }
  return sheets;
}

void Loader::abort_unparsable(const char* entry) {
  log_.fatal("XlsxAccess :: Unable to parse %s in file \"%s\"!\n", entry, log_.fileName().c_str());
}

}  // namespace

XlsxContent XlsxContent::load(XlsxFile& file, const std::string& fileName, XlsxReporter reporter) {
  XlsxContent content;
  // The log is given the content's own messages, so they stay with the content and are there for
  // every workbook that shares it.
  XlsxLoadLog log(content.messages, fileName, reporter);
  Loader(file, log).load(content);
  return content;
}

std::size_t XlsxContent::footprint() const {
  // The size of the struct covers the members themselves, and the sums below add what they hold on
  // the heap. The cache counts this total against kMaxSharedBytes, so a new member that owns heap
  // memory has to be added here, or the cache would keep more than its bound.
  std::size_t bytes = sizeof(XlsxContent) + shared_strings.footprint() + messages.footprint();
  bytes += heap_bytes(defined_names);
  for (const auto& [name, reference] : defined_names) {
    bytes += heap_bytes(name) + heap_bytes(reference);
  }
  bytes += heap_bytes(sheets);
  for (const XlsxSheetContent& sheet : sheets) {
    bytes += heap_bytes(sheet.entry_name) + heap_bytes(sheet.sheet_name) + heap_bytes(sheet.cells);
    bytes += heap_bytes_with_texts(sheet.inline_texts);
  }
  return bytes;
}

}  // namespace tarnwick::xlsx

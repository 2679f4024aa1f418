#include "xlsx/XlsxSString.h"

#include "xlsx/XlsxArchive.h"
#include "xlsx/XlsxFootprint.h"

namespace tarnwick::xlsx {
namespace {

// An item is either plain text or a sequence of runs, each with a format of its own.
std::string text_of(pugi::xml_node item) {
  std::string text = item.child_value("t");
  for (const pugi::xml_node run : item.children("r")) text += run.child_value("t");
  return text;
}

}  // namespace

bool XlsxSString::load(std::string text, XlsxLoadLog& log) {
  XlsxPart part;
  // A run may be a single blank, which the default options would drop.
  if (!part.parse(std::move(text), pugi::parse_default | pugi::parse_ws_pcdata_single)) {
    return false;
  }
  if (!part.checkRoot("sst")) {
    log.fatal("XlsxAccess :: Invalid sharedStrings file. Missing 'sst' root!\n");
    return true;
  }
  for (const pugi::xml_node item : part.root().children("si")) strings_.push_back(text_of(item));
  return true;
}

std::optional<std::string_view> XlsxSString::getString(const XlsxCell& cell) const {
  const int index = cell.getIndex();
  if (index < 0 || index >= std::ssize(strings_)) return std::nullopt;
  return strings_[index];
}

std::size_t XlsxSString::footprint() const {
  std::size_t bytes = heap_bytes(strings_);
  for (const std::string& text : strings_) bytes += heap_bytes(text);
  return bytes;
}

}  // namespace tarnwick::xlsx

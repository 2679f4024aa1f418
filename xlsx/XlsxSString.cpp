/*
 * Reads the shared strings into a list and finds a cell's text by its index there or among the
 * sheet's own texts. The views that lookups return point into these lists, so they hold only while
 * the lists live unchanged.
 */
#include "xlsx/XlsxSString.h"

#include "xlsx/XlsxArchive.h"
#include "xlsx/XlsxFootprint.h"

namespace tarnwick::xlsx {
namespace {

std::optional<std::string_view> text_at(std::span<const std::string> texts, int index) {
  if (index < 0 || index >= std::ssize(texts)) return std::nullopt;
  return texts[index];
}

}  // namespace

std::string item_text(pugi::xml_node item) {
  // child_value gives an empty text when there is no such child, so an item made only of runs
  // starts empty.
  std::string text = item.child_value("t");
  for (const pugi::xml_node run : item.children("r")) text += run.child_value("t");
  return text;
}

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
  // Items without text are added too, since cells refer to strings by position.
  for (const pugi::xml_node item : part.root().children("si")) strings_.push_back(item_text(item));
  return true;
}

std::optional<std::string_view> XlsxSString::getString(const XlsxCell& cell) const {
  if (!cell.is_shared_string()) return std::nullopt;
  return text_at(strings_, cell.getIndex());
}

std::optional<std::string_view> XlsxTexts::of(const XlsxCell& cell) const {
  // Numbers also go to getString, which gives nothing for them.
  return cell.is_inline_string() ? text_at(own_, cell.getIndex()) : shared_->getString(cell);
}

std::size_t XlsxSString::footprint() const { return heap_bytes_with_texts(strings_); }

}  // namespace tarnwick::xlsx

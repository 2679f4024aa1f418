/*
 * Turns the XML of one worksheet into a sorted list of cells and answers requests against it.
 * XlsxSheetContent::load gathers the cells in document order, compares their counts with the
 * declared dimension, then sorts them and drops duplicates. The XlsxSheet methods read that
 * content without changing it: getVariablePath turns a path into a range, and the range gives the
 * first cell, a shape or values. Three-dimensional requests repeat this for the paths that
 * slice_name builds, and table requests add scaling through read_table.
 */
#include "xlsx/XlsxSheet.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "xlsx/XlsxArchive.h"
#include "xlsx/XlsxPath.h"

namespace tarnwick::xlsx {
namespace {

// What read_cells gathers, with the cells still in document order. A cell carries the index of its
// inline text, so inline_texts must keep its order when the cells are sorted.
struct SheetData {
  std::vector<XlsxCell> cells;
  std::vector<std::string> inline_texts;
  int rowCount = 0;
  int maxCols = 0;  // The largest number of cells in one row.
};

// A row or a cell may omit its "r" attribute, and then follows the one before it. A cell whose
// address is not legal is left out.
SheetData read_cells(pugi::xml_node sheet_data) {
  SheetData data;
  int row_number = 0;
  for (const pugi::xml_node row : sheet_data.children("row")) {
    const pugi::xml_attribute row_reference = row.attribute("r");
    row_number = row_reference ? rowNumberFromAddress(row_reference.value()) : row_number + 1;
    XlsxAddress next{row_number, 1};
    int count = 0;
    for (pugi::xml_node cell = row.child("c"); cell; cell = cell.next_sibling("c")) {
      ++count;
      const pugi::xml_attribute reference = cell.attribute("r");
      const std::optional<XlsxAddress> address =
          reference ? parse_address(reference.value()) : next;
      // The skipped cell has been counted, but next has not moved. After B2 and a cell with an
      // illegal address, a cell without one is placed at C2.
      if (!address) continue;
      int inline_text = -1;
      if (cell.attribute("t").value() == kInlineStringType) {
        inline_text = static_cast<int>(data.inline_texts.size());
        data.inline_texts.push_back(item_text(cell.child("is")));
      }
      data.cells.emplace_back(*address, cell, inline_text);
      // Continues from the address just used, so a gap is kept: after D2 comes E2, even if D2 was
      // the first cell of its row.
      next = {address->row, address->col + 1};
    }
    ++data.rowCount;
    data.maxCols = std::max(data.maxCols, count);
  }
  return data;
}

// Files list their cells in order, but nothing enforces it. Of two at one address the first holds.
void put_in_order(std::vector<XlsxCell>& cells) {
  // Equal neighbours pass as sorted and are left to the erase below. The sort must be stable to
  // keep cells of one address in document order, since std::unique keeps the first of each run of
  // neighbours.
  if (!std::ranges::is_sorted(cells, {}, &XlsxCell::address)) {
    std::ranges::stable_sort(cells, {}, &XlsxCell::address);
  }
  const auto same_address = [](const XlsxCell& a, const XlsxCell& b) {
    return a.address() == b.address();
  };
  cells.erase(std::unique(cells.begin(), cells.end(), same_address), cells.end());
}

// The dimension is the range in use according to the file's writer, for example "A1:D20".
void check_dimension(const SheetData& data, const char* dimensionRef, const std::string& entry,
                     XlsxLoadLog& log) {
  const std::string_view dimension = dimensionRef;
  // Without a colon, find gives npos, and adding 1 wraps it to 0, so the whole text is taken:
  // A1:D20 gives D20, and B7 gives B7.
  const std::string_view last_cell = dimension.substr(dimension.find(':') + 1);
  // Counts are compared with the last row and column number, so gaps go unnoticed: with A1:D20, a
  // 21st row element or a fifth cell in one row gets the message. Loading goes on either way.
  if (data.rowCount > rowNumberFromAddress(last_cell) ||
      data.maxCols > colNumberFromAddress(last_cell)) {
    log.message(
        "XlsxAccess :: sheetData size(%d,%d) is inconsistent with sheet dimension(%s) in sheet: "
        "%s.\n",
        data.rowCount, data.maxCols, dimensionRef, entry.c_str());
  }
}

// The name of the slice with the 0-based `index`.
std::string slice_name(const std::string& name, int index) {
  return name + '_' + std::to_string(index + 1);
}

}  // namespace

bool XlsxSheetContent::load(std::string text, XlsxLoadLog& log) {
  XlsxPart part;
  // A run of a cell's own text may be a single blank, which the default options would drop.
  if (!part.parse(std::move(text), pugi::parse_default | pugi::parse_ws_pcdata_single)) {
    return false;
  }
  if (!part.checkRoot("worksheet")) {
    log.fatal("XlsxAccess :: Invalid worksheet file. Missing 'worksheet' root in sheet: %s!\n",
              entry_name.c_str());
    return true;
  }
  SheetData data = read_cells(part.root().child("sheetData"));
  check_dimension(data, part.root().child("dimension").attribute("ref").value(), entry_name, log);
  cells = std::move(data.cells);
  inline_texts = std::move(data.inline_texts);
  put_in_order(cells);
  is_loaded = true;
  return true;
}

// Finds the range for a path whose sheet is already chosen. A qualifier that differs from the
// sheet's name is reported, but the search still goes on in this sheet.
std::optional<XlsxRange> XlsxSheet::getVariablePath(const std::string& path, bool report) const {
  const XlsxReporter reporter = reporter_.only_if(report);
  const XlsxPath parts(path);
  if (parts.qualifier && parts.qualifier != name()) {
    reporter.errorMsg("XlsxAccess :: Worksheet name: %s does not match name in range: %s!\n",
                      name().c_str(), parts.qualifier->c_str());
  }
  if (parts.target.empty()) {
    reporter.errorMsg("XlsxAccess :: Unable to find variable: %s!\n", path.c_str());
    return std::nullopt;
  }
  if (parts.is_label) {
    // Labels come first, so a label that reads like an address wins over the cell there. This
    // search gets no reporter; setRange below does.
    if (auto block = XlsxRange::findRange(parts.target, content_->cells, texts())) return block;
  }
  // What is no label may still be an address, as in Sheet1.B2.
  return XlsxRange::setRange(parts.target, content_->cells, reporter);
}

bool XlsxSheet::variableExists(const std::string& path) const {
  return getVariablePath(path, false).has_value();
}

double XlsxSheet::getDouble(const std::string& path) const {
  const XlsxCell* cell = first_cell(path);
  return cell != nullptr ? cell->number().value_or(0) : 0;
}

int XlsxSheet::getInteger(const std::string& path) const {
  const double value = getDouble(path);
  // Converting NaN or a value outside the range of int is undefined, hence the test and the clamp
  // before the cast. 3e9 becomes 2147483647, and -2.7 becomes -2.
  return std::isnan(value) ? 0 : static_cast<int>(std::clamp<double>(value, INT_MIN, INT_MAX));
}

bool XlsxSheet::getBoolean(const std::string& path) const {
  const XlsxCell* cell = first_cell(path);
  return cell != nullptr && cell->is_true();
}

std::string_view XlsxSheet::getString(const std::string& path) const {
  const XlsxCell* cell = first_cell(path);
  return cell != nullptr ? texts().of(*cell).value_or("") : "";
}

XlsxShape XlsxSheet::getArrayShape(const std::string& path) const {
  const std::optional<XlsxRange> range = getVariablePath(path);
  return range ? range->getShape() : XlsxShape{};
}

XlsxShape3 XlsxSheet::getArrayShape3(const std::string& path) const {
  const std::optional<XlsxRange> first = getVariablePath(slice_name(path, 0));
  if (!first) return {};
  // The count doubles as the 0-based index of the next slice to try. With p_1, p_2 and p_4
  // present, it goes from 1 to 2, fails on p_3 and stays at 2. variableExists asks without
  // reports, so the end of the run gives no message.
  XlsxShape3 shape{.slices = 1, .slice = first->getShape()};
  while (variableExists(slice_name(path, shape.slices))) ++shape.slices;
  return shape;
}

void XlsxSheet::getArray(const std::string& path, std::span<double> out) const {
  const std::optional<XlsxRange> range = getVariablePath(path);
  if (range && range->getValues(out).is_mismatch()) {
    reporter_.errorMsg("XlsxAccess :: Variable size(%d) is inconsistent with file data for %s!\n",
                       static_cast<int>(out.size()), path.c_str());
  }
}

void XlsxSheet::getArray(const std::string& path, const XlsxArray& out) const {
  const std::optional<XlsxRange> range = getVariablePath(path);
  if (range && range->getValues(out).is_mismatch()) report_mismatch(path, out.shape);
}

void XlsxSheet::getArray(const std::string& path, const XlsxArray3& out) const {
  const int slices = static_cast<int>(out.slices.size());
  int complete = 0;
  for (int k = 0; k < slices; ++k) {
    const std::optional<XlsxRange> range = getVariablePath(slice_name(path, k));
    if (!range) continue;
    const XlsxCoverage coverage = range->getValues(out.slices[k]);
    // A nonzero outside count discards this slice alone: whatever getValues put there becomes
    // zero, and the other slices keep their values.
    if (coverage.outside > 0) std::ranges::fill(out.slices[k].values, 0.0);
    if (!coverage.is_mismatch()) ++complete;
  }
  // A missing slice also keeps complete below slices. With no slices at all both are 0, so front()
  // below is not reached on an empty list.
  if (complete == slices) return;
  const XlsxShape shape = out.slices.front().shape;
  reporter_.errorMsg(
      "XlsxAccess :: Variable size(%d,%d,%d) is inconsistent with file data for %s!\n", slices,
      shape.rows, shape.cols, path.c_str());
}

void XlsxSheet::combiTableArray(const std::string& path, const XlsxScaling& scaling,
                                const XlsxArray& out) const {
  if (const auto range = getVariablePath(path)) read_table(path, *range, scaling, out);
}

void XlsxSheet::combiTableArray(const std::string& path, const XlsxScaling& scaling,
                                const XlsxArray3& out) const {
  int k = 0;
  for (const XlsxArray& slice : out.slices) combiTableArray(slice_name(path, k++), scaling, slice);
}

bool XlsxSheet::combiTableFile(const std::string& path, const std::string& tableName,
                               const char* fileName, const XlsxScaling& scaling) const {
  XlsxTableText text;
  // The range must be found before save runs, so a path that names nothing writes no file.
  return append_table(text, path, tableName, scaling, std::nullopt) && text.save(fileName);
}

bool XlsxSheet::combiTableFile2(const std::string& path, const std::string& tableName,
                                const char* fileName, const XlsxScaling& scaling) const {
  // getArrayShape3 gives one slice even for a missing path, so this test is what prevents a file
  // without tables.
  if (!getVariablePath(slice_name(path, 0))) return false;
  const XlsxShape3 shape = getArrayShape3(path);
  XlsxTableText text;
  for (int k = 0; k < shape.slices; ++k) {
    // Each table takes the shape of the first slice, whatever the size of its own range.
    append_table(text, slice_name(path, k), slice_name(tableName, k), scaling, shape.slice);
  }
  return text.save(fileName);
}

void XlsxSheet::put(const std::string& path) const { getVariablePath(path); }

void XlsxSheet::put_slices(const std::string& path) const { getArrayShape3(path); }

const XlsxCell* XlsxSheet::first_cell(const std::string& path) const {
  const std::optional<XlsxRange> range = getVariablePath(path);
  return range ? range->firstCell() : nullptr;
}

// A table may be larger than its range, and a two-dimensional one needs no number in its corner.
// Any other blank is reported.
void XlsxSheet::read_table(const std::string& path, const XlsxRange& range,
                           const XlsxScaling& scaling, const XlsxArray& out) const {
  const XlsxCell* corner = range.firstCell();
  // The corner is excused when its cell is missing or holds no number. A two-dimensional table may
  // then have one blank, and a second is reported; with a number in the corner even one is.
  const bool corner_is_excused = scaling.is_two_dimensional() && !(corner && corner->number());
  if (range.getValues(out).blanks > (corner_is_excused ? 1 : 0)) report_mismatch(path, out.shape);
  // Scaling changes the values in place, so it must follow the reading. It also runs after a
  // reported mismatch.
  scaling.apply_to(out);
}

// Without a `shape` the table has that of its range. Tells whether the range was found.
bool XlsxSheet::append_table(XlsxTableText& text, const std::string& path, const std::string& name,
                             const XlsxScaling& scaling, std::optional<XlsxShape> shape) const {
  const std::optional<XlsxRange> range = getVariablePath(path);
  if (!range) return false;
  const XlsxShape table_shape = shape.value_or(range->getShape());
  // The vector starts as zeros, so places that the range does not fill have a defined value.
  std::vector<double> values(table_shape.size());
  const XlsxArray table(table_shape, values.data());
  read_table(path, *range, scaling, table);
  text.append(name, table, scaling);
  return true;
}

void XlsxSheet::report_mismatch(const std::string& path, XlsxShape shape) const {
  reporter_.errorMsg("XlsxAccess :: Variable size(%d,%d) is inconsistent with file data for %s!\n",
                     shape.rows, shape.cols, path.c_str());
}

}  // namespace tarnwick::xlsx

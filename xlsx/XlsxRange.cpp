/*
 * Turns an address or a label into a rectangle over a sheet's stored cells, and copies the numbers
 * in it to a caller's array. The cells are sparse and sorted by row and then column, and every
 * lookup but the search for a label is a binary search that relies on this order. Both ways of
 * making a range end in the same check of its shape, so that callers can size their arrays by it.
 * Cells that are not stored show up only as blanks in the coverage.
 */
#include "xlsx/XlsxRange.h"

#include <algorithm>

namespace tarnwick::xlsx {
namespace {

constexpr int kLabelColumn = 1;
constexpr int kFirstValueColumn = 2;

// Callers allocate by the shape of a range, and a tiny file can name billions of cells. So a range
// may exceed the number of stored cells by only this much.
constexpr std::size_t kMaxAbsentCells = std::size_t{1} << 24;

XlsxCells cells_from(XlsxCells cells, XlsxAddress address) {
  return {std::ranges::lower_bound(cells, address, {}, &XlsxCell::address), cells.end()};
}

const XlsxCell* find_cell(XlsxCells cells, XlsxAddress address) {
  const XlsxCells rest = cells_from(cells, address);
  return !rest.empty() && rest.front().address() == address ? rest.data() : nullptr;
}

// The cells that share the row of the first one.
XlsxCells first_row_of(XlsxCells cells) {
  // `cells` must not be empty, as its front is read. The row ends where the next row's column 1
  // would be inserted, whether or not that cell is stored.
  const XlsxCells later_rows = cells_from(cells, {cells.front().getRowNumber() + 1, 1});
  return cells.first(cells.size() - later_rows.size());
}

bool is_label(const XlsxCell& cell) {
  return cell.getColNumber() == kLabelColumn && cell.isString();
}

bool has_values(XlsxCells row) {
  return find_cell(row, {row.front().getRowNumber(), kFirstValueColumn}) != nullptr;
}

}  // namespace

std::optional<XlsxRange> XlsxRange::setRange(const std::string& address, XlsxCells cells,
                                             XlsxReporter reporter) {
  const std::string first_text = address.substr(0, address.find(':'));
  // "B2:D5" gives "B2" and then "D5", from position 3. Without a colon the position is held to the
  // address's length, which leaves the second text empty. "B2:" and "B2:B2" also count as a single
  // cell.
  const std::string last_text = address.substr(std::min(first_text.size() + 1, address.size()));
  const bool is_single_cell = last_text.empty() || last_text == first_text;

  const std::optional<XlsxAddress> first = parse_address(first_text);
  if (!first || (is_single_cell && find_cell(cells, *first) == nullptr)) {
    reporter.errorMsg("XlsxAccess :: Unable to find the first cell: %s in range: %s!\n",
                      first_text.c_str(), address.c_str());
    return std::nullopt;
  }
  if (const std::optional<XlsxAddress> last = is_single_cell ? first : parse_address(last_text)) {
    const XlsxRange range(*first, *last, cells);
    if (range.has_usable_shape()) return range;
  }
  reporter.errorMsg("XlsxAccess :: Unable to find the second cell: %s in range: %s!\n",
                    last_text.c_str(), address.c_str());
  return std::nullopt;
}

std::optional<XlsxRange> XlsxRange::findRange(std::string_view label, XlsxCells cells,
                                              const XlsxTexts& texts) {
  const auto label_cell = std::ranges::find_if(
      cells, [&](const XlsxCell& cell) { return is_label(cell) && texts.of(cell) == label; });
  XlsxCells rest(label_cell, cells.end());
  // The test for emptiness must come first, because first_row_of reads the front cell.
  if (rest.empty() || !has_values(first_row_of(rest))) return std::nullopt;

  const XlsxAddress first{label_cell->getRowNumber(), kFirstValueColumn};
  XlsxRange range(first, first, cells);
  while (!rest.empty()) {
    const XlsxCells row = first_row_of(rest);
    rest = rest.subspan(row.size());
    // Skipped before the test for a label, so a label with nothing beside it does not end the
    // block.
    if (!has_values(row)) continue;
    if (row.begin() != label_cell && is_label(row.front())) break;
    // Takes the column as well as the row, so a shorter last row narrows the block. With the label
    // in A3, values in B3:D3 and B4:C4, and a labelled row 5 with a value in B5, the range is
    // B3:C4.
    range.last_ = row.back().address();
  }
  return range.has_usable_shape() ? std::optional(range) : std::nullopt;
}

const XlsxCell* XlsxRange::firstCell() const { return find_cell(cells_, first_); }

XlsxCoverage XlsxRange::getValues(const XlsxArray& out) const {
  const XlsxShape shape = getShape();
  const XlsxShape common{std::min(shape.rows, out.shape.rows),
                         std::min(shape.cols, out.shape.cols)};
  // A range of 2 by 3 and an array of 3 by 2 have 2 by 2 in common, so 6 - 4 = 2 elements lie
  // outside.
  XlsxCoverage coverage{.outside = out.values.size() - common.size()};
  if (out.values.empty()) return coverage;
  for (int row = 0; row < common.rows; ++row) {
    const std::size_t start = static_cast<std::size_t>(row) * out.shape.cols;
    coverage.blanks += read_row(row, out.values.subspan(start, common.cols));
  }
  return coverage;
}

XlsxCoverage XlsxRange::getValues(std::span<double> out) const {
  const XlsxShape shape = getShape();
  XlsxCoverage coverage;
  for (int row = 0; row < shape.rows && !out.empty(); ++row) {
    const std::size_t count = std::min<std::size_t>(shape.cols, out.size());
    coverage.blanks += read_row(row, out.first(count));
    // What is left after the last row lies outside: 8 elements take 3 and 3 from a range of 2 by 3
    // and leave 2.
    out = out.subspan(count);
  }
  coverage.outside = out.size();
  return coverage;
}

bool XlsxRange::has_usable_shape() const {
  const std::size_t size = getShape().size();
  // A range of 20,000 rows by 1,000 columns has 20,000,000 cells, so the sheet must store at least
  // 3,222,784.
  return size > 0 && size <= cells_.size() + kMaxAbsentCells;
}

// Reads the first cells of a row of the range, counted from 0. Returns how many hold no number.
std::size_t XlsxRange::read_row(int row, std::span<double> out) const {
  const XlsxAddress start{first_.row + row, first_.col};
  const XlsxAddress end{start.row, start.col + static_cast<int>(out.size())};
  // Starts with all blank and takes one off for each number, so cells that are not stored need no
  // visit.
  std::size_t blanks = out.size();
  for (const XlsxCell& cell : cells_from(cells_, start)) {
    if (cell.address() >= end) break;
    if (const std::optional<double> number = cell.number()) {
      out[cell.getColNumber() - start.col] = *number;
      --blanks;
    }
  }
  return blanks;
}

}  // namespace tarnwick::xlsx
